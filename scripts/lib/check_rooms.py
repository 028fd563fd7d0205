#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The include style and the order of the rooms, for scripts/check.

Every `#include "..."` of a tracked C or C++ file names a tracked file by
its path from the top of the tree, or a public header as "wordmarc/...".
The rooms above the filter form one order, and a file includes only its
own room and the rooms before it:

    include/wordmarc  <-  convert  <-  host/files  <-  host/batch
                      <-  host/commands  <-  host/cli

revenge/ includes the public headers, convert/ and itself.  The one file
of convert/ that includes revenge/ may be one of the editable formats'
module (convert/editable/), which is built on libwordmarc-revenge's
collector and so comes after revenge/: such a file is included by no file
outside the module, and revenge/ includes nothing of convert/editable/.
None of these includes the filter's sources (src/) or the tests.  Prints a
summary and exits 0, or names each wrong include on standard error and
exits 1.
"""
import os
import re
import subprocess
import sys

ORDER = ["include/wordmarc", "convert", "host/files", "host/batch", "host/commands", "host/cli"]
# What revenge/ may include besides itself.
REVENGE_MAY = {"include/wordmarc", "convert"}
MODULE = "convert/editable"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def room_of(path):
    """The room a tracked file lies in, or None outside the ordered rooms."""
    for room in ORDER + ["revenge", "src", "tests"]:
        if path == room or path.startswith(room + "/"):
            return room
    return None


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    files = subprocess.run(["git", "-C", root, "ls-files", "*.c", "*.h", "*.cpp"], check=True,
                           capture_output=True, text=True).stdout.split()
    tracked = set(files)
    wrong = []
    checked = 0
    texts = {}
    for path in files:
        if path.startswith(("fuzz/corpus/", "fuzz/seeds/")):
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            texts[path] = f.read()
    # The editable module's files: those of convert/editable/ that include
    # revenge/, and whatever of convert/editable/ includes one of them.
    module = {p for p, t in texts.items() if p.startswith(MODULE + "/") and
              any(n.startswith("revenge/") for n in INCLUDE.findall(t))}
    grown = True
    while grown:
        more = {p for p, t in texts.items() if p.startswith(MODULE + "/") and
                p not in module and any(n in module for n in INCLUDE.findall(t))}
        module |= more
        grown = bool(more)
    for path in files:
        if path.startswith(("fuzz/corpus/", "fuzz/seeds/")):
            continue
        text = texts[path]
        here = room_of(path)
        for match in INCLUDE.finditer(text):
            name = match.group(1)
            line = text.count("\n", 0, match.start()) + 1
            checked += 1
            if name in tracked:
                target = name
            elif "include/" + name in tracked and name.startswith("wordmarc/"):
                target = "include/" + name
            else:
                wrong.append(f"{path}:{line}: \"{name}\" is not a path from the top of the tree")
                continue
            there = room_of(target)
            if target in module and path not in module:
                wrong.append(f"{path}:{line}: includes \"{name}\", a file of the editable "
                             "formats' module, from outside the module")
                continue
            if path in module and there == "revenge":
                continue
            if here == "revenge" and target.startswith(MODULE + "/"):
                wrong.append(f"{path}:{line}: revenge/ includes \"{name}\", of the editable "
                             "formats, which come after it")
                continue
            if here in ORDER:
                allowed = there in ORDER and ORDER.index(there) <= ORDER.index(here)
            elif here == "revenge":
                allowed = there in REVENGE_MAY or there == "revenge"
            else:
                continue
            if not allowed:
                wrong.append(f"{path}:{line}: {here}/ includes \"{name}\", of {there}/, "
                             "which comes after it")
    if checked == 0:
        print("check_rooms: no include read", file=sys.stderr)
        return 1
    for w in wrong:
        print("  " + w, file=sys.stderr)
    if wrong:
        return 1
    print(f"{checked} includes of {len(files)} files follow the include style and the rooms' order")
    return 0


if __name__ == "__main__":
    sys.exit(main())
