#!/bin/sh
# SPDX-License-Identifier: MIT
# Each input is opened once, whatever the command needs of it: strace lists
# the opens of the input's path for every converting command, meta, and a
# batch with a report.
#   one_open.sh TOOL EXAMPLES SCRATCH
set -u
WM=$1 EX=$2 OUT=$3
fail() { echo "FAIL (one_open): $*" >&2; exit 1; }
command -v strace >/dev/null || fail "strace is not installed (scripts/install-deps lists it)"
rm -rf "$OUT" && mkdir -p "$OUT" || fail "cannot make $OUT"
cp "$EX/report.wmc" "$OUT/input-doc.wmc" || fail "no example"
cd "$OUT" || exit 1
# LeakSanitizer cannot run under ptrace; the other sanitizers still do.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export ASAN_OPTIONS
# How often the command opened the input ("failed" when it failed).
opens() {
    if strace -f -qq -e trace=openat,open,openat2 -o trace "$@" >/dev/null 2>errors; then
        grep -c 'input-doc\.wmc"' trace
    else
        echo "failed: $(head -c 300 errors)"
    fi
}
checked=0
for command in "text" "html" "json" "json --tika" "meta" "odt -o x.odt" "epub -o x.epub"; do
    set -- $command
    # The editable formats are left out of a build without them.
    "$WM" "$1" --help >/dev/null 2>&1 || continue
    n=$(opens "$WM" "$@" input-doc.wmc)
    [ "$n" = 1 ] || fail "$command opened its input $n times"
    checked=$((checked + 1))
done
for format in text json; do
    rm -rf out report.jsonl
    n=$(opens "$WM" "$format" --output-dir out --report report.jsonl input-doc.wmc)
    [ "$n" = 1 ] || fail "$format --report opened its input $n times"
    grep -q '"sha256"' report.jsonl || fail "$format --report wrote no checksum"
    checked=$((checked + 1))
done
[ "$checked" -ge 7 ] || fail "only $checked commands checked"
echo "one_open: $checked commands open their input once"
