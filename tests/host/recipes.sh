#!/bin/sh
# SPDX-License-Identifier: MIT
# The batch recipes the README and the manual give, run as written (GNU
# parallel's remote hosts replaced by ":", the machine itself), and where
# each writes its outputs.
#   recipes.sh WORDMARC EXAMPLES EXPECTED SCRATCH
set -eu
wm=$1 ex=$2 exp=$3 scratch=$4
test_name=recipes
. "$(dirname "$0")/../support/shell_case.sh" || exit 1
[ -x "$wm" ] || fail "no tool at $wm"
[ -f "$ex/letter.wmc" ] || fail "no examples in $ex"
[ -f "$exp/letter.txt" ] || fail "no expected texts in $exp"
command -v parallel > /dev/null || fail "GNU parallel is not installed (scripts/install-deps)"
wm=$(absolute "$wm") ex=$(absolute "$ex") exp=$(absolute "$exp")
scratch_dir "$scratch"
mkdir -p bin home/.parallel
ln -s "$wm" "$scratch/bin/wordmarc"
PATH=$scratch/bin:$PATH
# Quiets GNU parallel's notice, as a user's own acknowledgement does.
HOME=$scratch/home
: > "$HOME/.parallel/will-cite"
export PATH HOME

# Each file given must exist, and under `dir` no other file.
expect_only() {
    dir=$1; shift
    for f in "$@"; do [ -f "$dir/$f" ] || fail "$dir/$f was not written (have: $(cd "$dir" 2>/dev/null && find . -type f | sort | tr '\n' ' '))"; done
    count=$(find "$dir" -type f | wc -l)
    [ "$count" -eq $# ] || fail "$dir holds $count files, expected $*: $(find "$dir" -type f | sort | tr '\n' ' ')"
}

mkdir -p archive/2019/q1 archive/2020
cp "$ex/letter.wmc" archive/2019/q1/letter.wmc
cp "$ex/table.wmc" archive/2020/table.wmc

# "Beyond one machine": the archive's tree under /archive-text, without the
# archive's own path in front.
find "$scratch/archive/./" -name '*.wmc' -print0 |
  parallel -0 -N 1000 -S 1/: --joblog convert.log \
    wordmarc text --output-dir "$scratch/archive-text" {}
expect_only archive-text 2019/q1/letter.txt 2020/table.txt
cmp archive-text/2019/q1/letter.txt "$exp/letter.txt" ||
    fail "the recipe's letter differs from the expected text"

# The same tree in one run: -r with a trailing slash gives the contents.
wordmarc text -r "$scratch/archive/" --output-dir tree-text
expect_only tree-text 2019/q1/letter.txt 2020/table.txt

# Names from find, NUL-separated.
mkdir -p docs/sub
cp "$ex/letter.wmc" docs/letter.wmc
cp "$ex/report.wmc" docs/sub/report.wmc
find docs -name '*.wmc' -print0 | wordmarc text --files-from - -0 --output-dir out
expect_only out docs/letter.txt docs/sub/report.txt

# The report example: directories a and b, a file c/y.wmc that is not one.
mkdir -p a b c
cp "$ex/letter.wmc" a/x.wmc
echo "notes" > b/notes.wmc
echo "not WordMARC" > c/y.wmc
status=0
wordmarc text -r a b c/y.wmc --output-dir out2 --report - > report.jsonl 2> summary || status=$?
[ "$status" -eq 1 ] || fail "the report recipe gave status $status"
expect_only out2 a/x.txt
grep -q '"input":"a/x.wmc","output":"out2/a/x.txt","status":"converted"' report.jsonl ||
    fail "the report lacks a/x.wmc: $(cat report.jsonl)"

# The manual's HTML example, run twice: the second run skips what is done.
wordmarc html -r archive --output-dir site --skip-existing --report site.jsonl 2> first
wordmarc html -r archive --output-dir site --skip-existing --report site.jsonl 2> second
expect_only site archive/2019/q1/letter.html archive/2020/table.html
grep -q "0 of 2 files converted, 2 skipped" second || fail "second run: $(cat second)"
echo "recipes: all written where they say"
