#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks a batch report: every line is one JSON object with the fields a
report line has, and each INPUT=STATUS given has exactly one line with that
status.  An INPUT may be given as hex:<bytes in hexadecimal> for a name that
is not UTF-8.  Exits 1 with the reason when a check fails."""
import json
import sys

FIELDS = {"input", "output", "status", "bytes_in", "bytes_out", "undefined_bytes", "seconds", "error"}


def fail(message):
    print(f"check_report: {message}", file=sys.stderr)
    sys.exit(1)


def exact_input(entry):
    if "input_hex" in entry:
        return bytes.fromhex(entry["input_hex"])
    return entry["input"].encode("utf-8")


def main():
    path, wants = sys.argv[1], sys.argv[2:]
    with open(path, "rb") as f:
        lines = f.read().split(b"\n")
    if lines[-1] != b"":
        fail("the last line has no newline")
    entries = []
    for number, line in enumerate(lines[:-1], 1):
        try:
            entry = json.loads(line.decode("utf-8"))
        except (UnicodeDecodeError, json.JSONDecodeError) as e:
            fail(f"line {number} is not JSON in UTF-8: {e}: {line!r}")
        missing = FIELDS - entry.keys()
        if missing:
            fail(f"line {number} lacks {sorted(missing)}: {line!r}")
        if entry["status"] == "failed" and not entry["error"]:
            fail(f"line {number} failed without an error: {line!r}")
        if entry["status"] == "converted" and entry["bytes_out"] <= 0:
            fail(f"line {number} converted to nothing: {line!r}")
        entries.append(entry)
    for want in wants:
        name, status = want.rsplit("=", 1)
        key = bytes.fromhex(name[4:]) if name.startswith("hex:") else name.encode("utf-8")
        found = [e for e in entries if exact_input(e) == key]
        if len(found) != 1 or found[0]["status"] != status:
            fail(f"wanted one line for {name} with status {status}, got {found}")
    if len(entries) != len(wants):
        fail(f"{len(entries)} lines, expected {len(wants)}")


main()
