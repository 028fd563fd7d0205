#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The minimal C host, which stops at every break, prints the text that
`wordmarc text -w 0` prints, which reads each document in one call: the same
characters and line ends, in the same order, once the blanks that the tool
lays out for tabs and indents are left aside.  And `wordmarc raw`, which
stops at every break unless told otherwise, with and without --resume,
traces the characters, special characters and breaks of a raw trace whose
answers let the whole document be read in one call.  Run over generated
documents whose records hold several paragraphs each.

  stopping_hosts.py --host MINIMAL_HOST --tool WORDMARC --dump CORPUS_DUMP
                       --scratch DIR [--count N]
"""
import argparse
import os
import shutil
import subprocess
import sys

BLANKS = b" \t\r"


def run(command):
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    if done.returncode != 0:
        sys.exit(f"{command[0]} exited with {done.returncode} on {command[-1]}: "
                 f"{done.stderr.decode(errors='replace').strip()}")
    return done.stdout


def without_blanks(text):
    # The tool ends a last paragraph that has no break of its own with a line
    # end; the minimal host prints none there.
    return text.translate(None, BLANKS).rstrip(b"\n")


TEXT_CALLS = (b"SoChar ", b"SoSpecial ", b"SoBreak ")


def text_calls(trace):
    """The trace's text calls, the answers to breaks left aside."""
    return [line.split(b" -> ")[0] for line in trace.splitlines() if line.startswith(TEXT_CALLS)]


def raw_differs(tool, path):
    """What differs between the raw traces that stop and the one that does not."""
    stopping = text_calls(run([tool, "raw", path]))
    paragraphs = stopping.count(b"SoBreak 1 0")
    # Answers are used in turn and from the start again: 0 to each paragraph
    # break and 1 to the end of the data reads the document in one call.
    one_call = text_calls(run([tool, "raw", "--answers", ",".join(["0"] * paragraphs + ["1"]),
                               path]))
    resumed = text_calls(run([tool, "raw", "--resume", path]))
    if len(one_call) < 1:
        return "no calls traced"
    if stopping != one_call:
        return "raw stopping at every break differs from raw reading in one call"
    if resumed != one_call:
        return "raw --resume differs from raw reading in one call"
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--tool", required=True)
    parser.add_argument("--dump", required=True)
    parser.add_argument("--scratch", required=True)
    parser.add_argument("--count", type=int, default=300)
    args = parser.parse_args()

    shutil.rmtree(args.scratch, ignore_errors=True)
    os.makedirs(args.scratch)
    run([args.dump, args.scratch, "1", str(args.count)])
    documents = sorted(os.path.join(args.scratch, name) for name in os.listdir(args.scratch))
    if len(documents) != args.count:
        sys.exit(f"expected {args.count} generated documents, found {len(documents)}")

    compared = 0
    differ = []
    differing = 0
    for path in documents:
        found = len(differ)
        host = without_blanks(run([args.host, path]))
        tool = without_blanks(run([args.tool, "text", "-w", "0", path]))
        if host != tool:
            at = next((i for i, (a, b) in enumerate(zip(host, tool)) if a != b),
                      min(len(host), len(tool)))
            differ.append(f"{os.path.basename(path)}: {len(host)} characters against "
                          f"{len(tool)}, first difference at {at}: "
                          f"{host[at:at + 20]!r} against {tool[at:at + 20]!r}")
        raw = raw_differs(args.tool, path)
        if raw:
            differ.append(f"{os.path.basename(path)}: {raw}")
        differing += len(differ) > found
        compared += len(tool.replace(b"\n", b""))
    if differ:
        print(f"{differing} of {len(documents)} documents differ:", file=sys.stderr)
        for line in differ[:10]:
            print("  " + line, file=sys.stderr)
        return 1
    if compared == 0:
        sys.exit("no characters compared: the documents gave no text")
    print(f"{len(documents)} documents, {compared} characters alike")
    shutil.rmtree(args.scratch)
    return 0


if __name__ == "__main__":
    sys.exit(main())
