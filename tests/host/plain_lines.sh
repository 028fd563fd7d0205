#!/bin/sh
# SPDX-License-Identifier: MIT
# A command given plain arguments alone is run without the option library;
# every such line must do what the option library makes of it.  Each line
# runs twice: as it is, and with --filter=LIB (the library the tool loads
# anyway) before the command, which sends it through the option library.
# Status, standard output and standard error must be the same.
#   plain_lines.sh WORDMARC LETTER MEMO SCRATCH
set -eu
wm=$1 letter=$2 memo=$3 scratch=$4
fail() { echo "plain_lines: $*" >&2; exit 1; }
[ -x "$wm" ] || fail "no tool at $wm"
[ -f "$letter" ] || fail "no document at $letter"
[ -f "$memo" ] || fail "no document at $memo"
rm -rf "$scratch"
mkdir -p "$scratch"
cd "$scratch"
cp "$letter" letter.wmc && cp "$memo" memo.wmc || fail "cannot copy the documents"
printf 'not a WordMARC document\n' > plain.txt
mkdir folder

lib=$("$wm" info | sed -n 's/^filter library: //p')
[ -f "$lib" ] || fail "cannot tell which filter the tool loads: '$lib'"

# run NAME ARG...: the line's status, output and errors into NAME.*
run() {
    name=$1
    shift
    status=0
    "$wm" "$@" > "$name.out" 2> "$name.err" < letter.wmc || status=$?
    echo "$status" > "$name.status"
}

# same ARG...: the line as it is and through the option library agree.
cases=0
same() {
    run plain "$@"
    run full "--filter=$lib" "$@"
    for part in status out err; do
        cmp -s "plain.$part" "full.$part" ||
            fail "$*: $part differs: '$(head -c 300 "plain.$part")' against '$(head -c 300 "full.$part")'"
    done
    cases=$((cases + 1))
}

# The commands with their files.
same text letter.wmc
same text letter.wmc memo.wmc
same html memo.wmc
same json letter.wmc memo.wmc
same raw letter.wmc
same probe letter.wmc plain.txt memo.wmc
same meta letter.wmc memo.wmc
same info
# Standard input.
same text -
same json -
same probe -
# Failures: a missing file, a directory, a file that is not WordMARC.
same text letter.wmc missing.wmc
same html folder
same raw plain.txt
same meta plain.txt
same probe missing.wmc
# Lines that only look plain: the option library reads them.
same raw letter.wmc memo.wmc
same info letter.wmc
same text
same meta
same report letter.wmc

[ "$cases" -gt 0 ] || fail "compared nothing"
# A plain line really runs: the letter's text came out.
"$wm" text letter.wmc | grep -q . || fail "text letter.wmc wrote nothing"
