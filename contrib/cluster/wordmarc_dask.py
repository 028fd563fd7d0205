#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Converts a collection with Dask, one chunk per task.

    wordmarc_dask.py CHUNKS OUT REPORTS [SCHEDULER-ADDRESS]

Each chunk (a file of NUL-separated names in CHUNKS) is converted by
wordmarc-chunk in a subprocess, so that a fault in the filter ends that
process and never the worker.  A chunk whose worker is lost is run again
elsewhere and goes on from what was finished; the subprocess does not
outlive its worker or its task (it gets SIGTERM when the worker dies, and
its process group is ended when the task ends any other way, or is
cancelled: its client gone, or client.cancel), and a second attempt of
a chunk waits for the first (wordmarc-chunk's lock) and is retried later.
Without an address, a local cluster is started.  Exits 0 when every chunk
ran to its end; the files that failed are in the reports."""
import os
import signal
import subprocess
import sys

from dask.distributed import Client, LocalCluster

CHUNK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "wordmarc-chunk")
RETRIES = 3
# wordmarc-chunk's status when another attempt of the chunk still runs.
RETRY_LATER = 75
# Seconds between looks at whether the task was cancelled.
POLL = 1
# Seconds a chunk sent SIGTERM has to end (its tool removes its temporary
# files) before SIGKILL.
STOP_WAIT = 30


def cancelled():
    """Whether Dask has given up on the task this thread runs (cancelled,
    or its client gone): Dask cannot interrupt a running task, so the task
    asks."""
    try:
        from distributed.worker import get_worker, thread_state
        task = get_worker().state.tasks.get(thread_state.key)
    except (AttributeError, ImportError, ValueError):
        return False  # not run by a Dask worker of this kind: never cancelled
    return task is None or task.state == "cancelled"


def convert(chunk, out, reports):
    # SIGTERM when the worker thread that started it ends (a worker killed
    # outright), so that wordmarc-chunk ends its tool, which removes its
    # temporary files; and a process group of its own, ended whatever way
    # this task ends: at its end, or once Dask cancels it (looked at every
    # POLL seconds).
    child = subprocess.Popen(["setpriv", "--pdeathsig", "TERM", CHUNK, chunk, out, reports],
                             start_new_session=True)
    status = None
    try:
        while status is None:
            try:
                status = child.wait(timeout=POLL)
            except subprocess.TimeoutExpired:
                if cancelled():
                    break
    finally:
        if child.poll() is None:
            os.killpg(child.pid, signal.SIGTERM)
            try:
                child.wait(timeout=STOP_WAIT)
            except subprocess.TimeoutExpired:
                os.killpg(child.pid, signal.SIGKILL)
                child.wait()
    if status is None:
        raise RuntimeError(f"{chunk}: cancelled; the chunk was stopped")
    if status == RETRY_LATER:
        # An exception, not a status: Dask runs the task again.
        raise RuntimeError(f"{chunk}: an earlier attempt still runs; retry later")
    return status


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    chunks, out, reports = (os.path.abspath(a) for a in sys.argv[1:4])
    names = sorted(os.listdir(chunks))
    if len(sys.argv) == 5:
        client = Client(sys.argv[4])
    else:
        client = Client(LocalCluster(n_workers=2, threads_per_worker=1, processes=True))
    with client:
        futures = [client.submit(convert, os.path.join(chunks, n), out, reports,
                                 key=f"wordmarc-{n}", retries=RETRIES, pure=False)
                   for n in names]
        statuses = client.gather(futures)
    failed = [n for n, s in zip(names, statuses) if s != 0]
    for n in failed:
        print(f"wordmarc_dask: chunk {n} did not run to its end", file=sys.stderr)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
