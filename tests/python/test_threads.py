# SPDX-License-Identifier: MIT
"""Conversions on many threads at once: each gets its own document's bytes,
and, the interpreter's lock being let go while the library works, eight
threads get through eight threads' work in much less time than one."""
import threading
import time

import wordmarc

THREADS = 8


def convert_all(documents, to):
    return [wordmarc.convert(data, to, package_time=0) for data in documents]


def on_threads(documents, to):
    """(seconds, each thread's outputs) for THREADS threads at once."""
    results = [None] * THREADS
    failures = []

    def work(index):
        try:
            results[index] = convert_all(documents, to)
        except BaseException as failure:  # reported by the test, not lost in the thread
            failures.append(failure)

    threads = [threading.Thread(target=work, args=(i,)) for i in range(THREADS)]
    start = time.perf_counter()
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    seconds = time.perf_counter() - start
    assert not failures, failures[0]
    return seconds, results


def test_threads_get_their_own_outputs(generated):
    documents = [p.read_bytes() for p in generated[::5]]
    for to in ("text", "json", "odt"):
        expected = convert_all(documents, to)
        _, results = on_threads(documents, to)
        for result in results:
            assert result == expected, to


def test_eight_threads_are_faster_than_one(generated):
    # ODT: most of its time is the library's own work on the document (the
    # text and HTML of these small documents spend a larger share in what
    # every conversion sets up), so the lock's part shows most plainly.
    documents = [p.read_bytes() for p in generated]
    convert_all(documents, "odt")  # warm: the library's first calls load what it needs
    # The best ratio of a few alternating rounds: a loaded machine slows
    # some rounds, never speeds one up.  Held, the lock would give 1 or more.
    best = float("inf")
    for _ in range(5):
        start = time.perf_counter()
        for _ in range(THREADS):
            convert_all(documents, "odt")
        one = time.perf_counter() - start
        eight, _ = on_threads(documents, "odt")
        best = min(best, eight / one)
        if best < 0.6:
            break
    assert best < 0.6, f"{THREADS} threads took {best:.2f} times as long as one thread alone"
