#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs a batch with standard error on a pseudo-terminal and checks the
progress bar: on a terminal COLUMNS wide every redrawn line stays short of
the last column, and with TERM=dumb nothing but the summary is written.

    progress_check.py WORDMARC EXAMPLE.wmc SCRATCH_DIR
"""
import fcntl
import os
import pty
import re
import shutil
import struct
import subprocess
import sys
import termios

COPIES = 400
COLUMNS = 40


def fail(message):
    print(f"progress_check: {message}", file=sys.stderr)
    sys.exit(1)


def run_on_terminal(tool, inputs, out_dir, term):
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, COLUMNS, 0, 0))
    env = dict(os.environ, TERM=term)
    env.pop("COLUMNS", None)
    process = subprocess.Popen([tool, "text", *inputs, "--output-dir", out_dir, "-j", "1"],
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=slave, env=env)
    os.close(slave)
    written = b""
    while True:
        try:
            chunk = os.read(master, 65536)
        except OSError:  # the terminal closes when the tool ends
            break
        if not chunk:
            break
        written += chunk
    os.close(master)
    if process.wait(timeout=120) != 0:
        fail(f"TERM={term}: status {process.returncode}: {written!r}")
    return written.decode("utf-8", "replace")


def main():
    tool, example, scratch = sys.argv[1:4]
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(os.path.join(scratch, "in"))
    inputs = []
    for i in range(COPIES):
        path = os.path.join(scratch, "in", f"doc{i:04}.wmc")
        shutil.copyfile(example, path)
        inputs.append(path)

    shown = run_on_terminal(tool, inputs, os.path.join(scratch, "out1"), "xterm")
    bars = [re.sub(r"\x1b\[K", "", part) for part in shown.split("\r")]
    drawn = [b for b in bars if "files" in b and "converted" not in b]
    if not drawn:
        fail(f"no progress bar on a terminal: {shown!r}")
    for bar in drawn:
        if len(bar) >= COLUMNS:
            fail(f"a bar of {len(bar)} columns on a terminal of {COLUMNS}: {bar!r}")

    quiet = run_on_terminal(tool, inputs, os.path.join(scratch, "out2"), "dumb")
    want = f"wordmarc: {COPIES} of {COPIES} files converted, 0 failed\r\n"
    if quiet != want:
        fail(f"TERM=dumb wrote {quiet!r}, expected only the summary")


main()
