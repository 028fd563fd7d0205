#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Every test is named after the folder of tests/ that holds it (host.…,
# conversion.…), so that `ctest -R '^host\.'` runs one folder's tests and a
# failing test's name says where it lives.  The folder of a test is that of
# the CMake file that added it or, for the tests googletest discovers, that
# of its working directory in the build.
#
#   test_names.py SOURCE_DIR BUILD_DIR
import json
import subprocess
import sys
from pathlib import Path


def folder_of(path, base, is_file):
    """The first folder of path (a file's or a directory's) under base, or None."""
    try:
        parts = Path(path).resolve().relative_to(base.resolve()).parts
    except ValueError:
        return None
    return parts[0] if len(parts) > (1 if is_file else 0) else None


def main():
    source, build = Path(sys.argv[1]), Path(sys.argv[2])
    out = subprocess.run(["ctest", "--test-dir", str(build), "--show-only=json-v1"],
                         capture_output=True, text=True)
    if out.returncode != 0:
        print(f"ctest --show-only failed: {out.stderr.strip()}", file=sys.stderr)
        return 1
    listing = json.loads(out.stdout)
    files = listing["backtraceGraph"]["files"]
    nodes = listing["backtraceGraph"]["nodes"]
    errors, named = [], 0
    for test in listing["tests"]:
        folder = None
        if "backtrace" in test:
            folder = folder_of(files[nodes[test["backtrace"]]["file"]], source / "tests", True)
        if folder is None:
            directory = next((p["value"] for p in test.get("properties", [])
                              if p["name"] == "WORKING_DIRECTORY"), None)
            if directory:
                folder = folder_of(directory, build / "tests", False)
        if folder is None:
            errors.append(f"{test['name']}: cannot tell which folder of tests/ holds it")
            continue
        named += 1
        if not test["name"].startswith(folder + "."):
            errors.append(f"{test['name']}: lives in tests/{folder}, so its name starts "
                          f"with {folder}.")
    if named == 0:
        errors.append(f"ctest lists no test in {build}")
    for error in errors:
        print(error, file=sys.stderr)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
