#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The minimal C host, which stops at every break, prints the text that
`wordmarc text -w 0` prints, which reads each document in one call: the same
characters and line ends, in the same order, once the blanks that the tool
lays out for tabs and indents are left aside.  Run over generated documents
whose records hold several paragraphs each.

  minimal_host_text.py --host MINIMAL_HOST --tool WORDMARC --dump CORPUS_DUMP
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
    for path in documents:
        host = without_blanks(run([args.host, path]))
        tool = without_blanks(run([args.tool, "text", "-w", "0", path]))
        if host != tool:
            at = next((i for i, (a, b) in enumerate(zip(host, tool)) if a != b),
                      min(len(host), len(tool)))
            differ.append(f"{os.path.basename(path)}: {len(host)} characters against "
                          f"{len(tool)}, first difference at {at}: "
                          f"{host[at:at + 20]!r} against {tool[at:at + 20]!r}")
        compared += len(tool.replace(b"\n", b""))
    if differ:
        print(f"{len(differ)} of {len(documents)} documents differ:", file=sys.stderr)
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
