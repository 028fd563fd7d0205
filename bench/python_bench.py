#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Many small documents to text: the Python package in one process against
the tool started once a document and against one batch run of the tool.

  python_bench.py [--build DIR] [--count N] [--size SIZE] [--rounds R] [--jobs J]

COUNT generated documents (default 10,000) of SIZE (default 4K, the plain
kind of bench/make_documents) are converted to text files in a new, empty
directory each time, by
  python     wordmarc.convert(path) and a write, one document after another
  python-J   the same on J threads (a ThreadPoolExecutor)
  spawn      `wordmarc text FILE -o OUT`, one process a document, in turn
  batch-1    `wordmarc text --output-dir DIR -j 1 FILE...`
  batch-J    `wordmarc text --output-dir DIR -j J FILE...`
in ROUNDS rounds (default 3), the methods taken in turn within each round,
so that a slower spell of the machine falls on all of them.  Prints each
method's median and best seconds and documents a second.  DIR (default
build/bench, as scripts/bench builds it) holds the tool, the document maker
and libwordmarc-convert (unless WORDMARC_CONVERT_LIBRARY names one); the
package is taken from python/ beside this file.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent


def find_one(build, name):
    found = sorted(build.rglob(name))
    if not found:
        sys.exit(f"python_bench: no {name} under {build}; build it first (scripts/bench)")
    return found[0]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=str(ROOT / "build/bench"))
    parser.add_argument("--count", type=int, default=10000)
    parser.add_argument("--size", default="4K")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--jobs", type=int, default=min(8, len(os.sched_getaffinity(0))))
    args = parser.parse_args()

    build = Path(args.build).resolve()
    tool = build / "host" / "wordmarc"
    make = build / "bench" / "wordmarc_make_documents"
    for program in (tool, make):
        if not os.access(program, os.X_OK):
            sys.exit(f"python_bench: {program} is missing; build with the benchmarks on "
                     "(scripts/bench)")
    if not os.environ.get("WORDMARC_CONVERT_LIBRARY"):
        os.environ["WORDMARC_CONVERT_LIBRARY"] = str(find_one(build, "libwordmarc-convert.so.1"))
    sys.path.insert(0, str(ROOT / "python"))
    import wordmarc  # noqa: E402 (after the library is named)

    work = Path(tempfile.mkdtemp(prefix="python-bench."))
    try:
        inputs = work / "in"
        inputs.mkdir()
        subprocess.run([make, "plain", args.size, inputs, str(args.count)], check=True)
        names = sorted(p.name for p in inputs.iterdir())
        if len(names) != args.count:
            sys.exit(f"python_bench: {len(names)} documents made, not {args.count}")
        total = sum((inputs / n).stat().st_size for n in names)
        runs = 0

        def fresh():
            nonlocal runs
            runs += 1
            out = work / f"out{runs}"
            out.mkdir()
            return out

        def one(name, out):
            text = wordmarc.convert(inputs / name)
            with open(out / (name + ".txt"), "w", encoding="utf-8") as f:
                f.write(text)

        def python(out):
            for name in names:
                one(name, out)

        def python_threads(out):
            with ThreadPoolExecutor(args.jobs) as pool:
                for _ in pool.map(lambda name: one(name, out), names):
                    pass

        def spawn(out):
            for name in names:
                subprocess.run([tool, "text", inputs / name, "-o", out / (name + ".txt")],
                               check=True)

        def batch(jobs):
            def run(out):
                done = subprocess.run([tool, "text", "--output-dir", out, "-j", str(jobs)] + names,
                                      cwd=inputs, capture_output=True, check=False)
                if done.returncode != 0:
                    sys.exit(f"python_bench: batch-{jobs} failed: {done.stderr.decode()}")
            return run

        methods = [("python", python), (f"python-{args.jobs}", python_threads),
                   ("spawn", spawn), ("batch-1", batch(1)), (f"batch-{args.jobs}", batch(args.jobs))]
        seconds = {name: [] for name, _ in methods}
        for round_number in range(args.rounds):
            for name, method in methods:
                out = fresh()
                subprocess.run(["sync"], check=False)
                start = time.perf_counter()
                method(out)
                seconds[name].append(time.perf_counter() - start)
                made = sum(1 for _ in out.rglob("*.txt"))
                if made != args.count:
                    sys.exit(f"python_bench: {name} made {made} of {args.count} texts")
                shutil.rmtree(out)
            print(f"round {round_number + 1}: " +
                  ", ".join(f"{n} {s[-1]:.2f} s" for n, s in seconds.items()), flush=True)

        print(f"\n{args.count} documents of {args.size} ({total / 2**20:.1f} MiB) to text, "
              f"{args.rounds} rounds, library {wordmarc.library_version}:")
        print(f"{'method':<12} {'median s':>9} {'best s':>8} {'docs/s':>9}")
        for name, values in seconds.items():
            median = statistics.median(values)
            print(f"{name:<12} {median:>9.2f} {min(values):>8.2f} {args.count / median:>9.0f}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
