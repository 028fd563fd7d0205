#!/bin/sh
# SPDX-License-Identifier: MIT
# Fails naming every tracked source, header, script and CMake file that does
# not carry the project's licence identifier in its first lines.  Outside a
# git checkout (a source package, say) there is no list of tracked files and
# the check is skipped with status 77.
#   check_spdx.sh SOURCE_DIR
set -eu
cd "$1"
git rev-parse --is-inside-work-tree >/dev/null 2>&1 || {
    echo "not a git checkout: nothing to check" >&2
    exit 77
}
tag="SPDX-License-Identifier: MIT"
missing=""
checked=0
for file in $(git ls-files); do
    [ -f "$file" ] || continue
    case $file in
        *.c | *.h | *.cpp | *.cmake | *.cmake.in | *.pc.in | CMakeLists.txt | */CMakeLists.txt | \
        *.sh | *.py | *.bash | completion/_*) ;;
        *) head -c 2 "$file" | grep -q '^#!' || continue ;;
    esac
    checked=$((checked + 1))
    head -n 3 "$file" | grep -q "$tag" || missing="$missing $file"
done
# A checkout whose file list came back empty has checked nothing.
if [ "$checked" -eq 0 ]; then
    echo "git lists no source, script or CMake file: nothing was checked" >&2
    exit 1
fi
if [ -n "$missing" ]; then
    echo "files without \"$tag\" in their first three lines:" >&2
    for file in $missing; do echo "  $file" >&2; done
    exit 1
fi
