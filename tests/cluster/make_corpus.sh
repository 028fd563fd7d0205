#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes a corpus for the cluster tests:
#   make_corpus.sh WMCGEN DIR COUNT
# COUNT generated WordMARC documents in directories of 50 under DIR/in,
# each different, and two files that are not WordMARC among them; then
# DIR/all.list (every input, NUL-separated, relative to DIR/in, in name
# order) and DIR/chunks/ (that list split into chunks of 40).
set -euo pipefail
wmcgen=$1 dir=$2 count=$3
per_dir=50
mkdir -p "$dir/in" "$dir/chunks"
src=$(mktemp "$dir/src.XXXXXX")
for ((i = 0; i < count; i++)); do
  sub="$dir/in/d$((i / per_dir))"
  mkdir -p "$sub"
  {
    echo "format half-lines=2"
    echo "p Document {b}$i{/b} of the corpus, in directory $((i / per_dir))."
    for ((k = 0; k <= i % 7; k++)); do
      echo "p Paragraph $k: the {u:q}uick brown fox number {n:$((i * 7 + k))} jumps."
    done
  } >"$src"
  "$wmcgen" "$src" "$sub/doc$(printf %05d "$i").wmc"
done
rm -f "$src"
printf 'just some text\n' >"$dir/in/d0/notes.wmc"
printf 'more text, not a document\n' >"$dir/in/d$(((count - 1) / per_dir))/readme.wmc"
(cd "$dir/in" && find . -type f -print0 | LC_ALL=C sort -z) >"$dir/all.list"
(cd "$dir/chunks" && split -t '\0' -l 40 -d -a 4 "$dir/all.list" chunk.)
