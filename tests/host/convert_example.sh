#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# examples/convert_to_text.c writes what `wordmarc text` writes: for each
# document, given by name and through a pipe, and it fails as the tool
# fails, with the tool's status and one line naming the input.
#   convert_example.sh EXAMPLE TOOL WORK_DIR NOT_WORDMARC DOCUMENT...
set -euo pipefail
example=$1 tool=$2 work=$3 plain=$4
shift 4
fail() { echo "convert_example: $*" >&2; exit 1; }
[ $# -gt 0 ] || fail "no document given"
rm -rf "$work"
mkdir -p "$work"

for document; do
  name=$(basename "$document")
  "$tool" text "$document" >"$work/$name.tool" || fail "wordmarc text $document failed"
  [ -s "$work/$name.tool" ] || fail "wordmarc text wrote nothing for $document"
  "$example" "$document" >"$work/$name.example" || fail "convert_to_text $document failed"
  cmp -s "$work/$name.tool" "$work/$name.example" || {
    diff -u "$work/$name.tool" "$work/$name.example" | head -20 >&2
    fail "convert_to_text $document differs from wordmarc text"
  }
  # Standard input that is a pipe is read once, to its end.
  cat "$document" | "$example" >"$work/$name.pipe" || fail "convert_to_text < $document failed"
  cmp -s "$work/$name.tool" "$work/$name.pipe" ||
    fail "convert_to_text from a pipe differs from wordmarc text on $document"
done

# expect_failure STATUS PATTERN FILE: the example's status and its one line.
expect_failure() {
  local want=$1 pattern=$2 file=$3 got=0
  "$example" "$file" >"$work/out" 2>"$work/err" || got=$?
  [ "$got" = "$want" ] || fail "convert_to_text $file: status $got, not $want: $(cat "$work/err")"
  [ "$(wc -l <"$work/err")" = 1 ] && grep -q "^convert_to_text: .*$pattern" "$work/err" ||
    fail "convert_to_text $file: not one line naming '$pattern': $(cat "$work/err")"
  [ ! -s "$work/out" ] || fail "convert_to_text $file wrote output"
}
expect_failure 1 "$(basename "$plain"): not a WordMARC document" "$plain"
expect_failure 3 "$work/missing.wmc" "$work/missing.wmc"
echo "convert_example: $# documents as the tool writes them"
