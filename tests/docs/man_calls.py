#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# A library's manual page describes every call its header declares, as
# **name**, and names no call, type or constant the header lacks, so that the
# page follows the header when a call is added, renamed or dropped.
#
#   man_calls.py HEADER PAGE.md PREFIX...
# The names checked are those starting with one of the prefixes (wmc_ WMC_).
import re
import sys
from pathlib import Path


def without_comments(text):
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    return re.sub(r"//[^\n]*", " ", text)


def main():
    if len(sys.argv) < 4:
        sys.exit("usage: man_calls.py HEADER PAGE.md PREFIX...")
    header, page, prefixes = Path(sys.argv[1]), Path(sys.argv[2]), sys.argv[3:]
    names = "|".join(re.escape(p) for p in prefixes)
    word = re.compile(rf"\b(?:{names})\w+")
    code = without_comments(header.read_text())
    declared = set(word.findall(code))
    # A call is a prefixed name followed by its parameter list; a pointer
    # to a function type, (*wmc_write_fn)(...), is a type.
    calls = sorted(set(re.findall(rf"\b((?:{names})\w+)\s*\(", code)))
    if not calls:
        sys.exit(f"{header} declares no call starting with {' or '.join(prefixes)}")
    text = page.read_text()
    errors = [f"{page}: the call {call} of {header.name} is not described (as **{call}**)"
              for call in calls if f"**{call}**" not in text]
    named = set(word.findall(text.replace("\\_", "_")))
    errors += [f"{page}: {name} is no name of {header.name}" for name in sorted(named - declared)]
    for error in errors:
        print(error, file=sys.stderr)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
