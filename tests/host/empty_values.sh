#!/bin/sh
# SPDX-License-Identifier: MIT
# An empty value where a path is taken is a usage error (status 2, one line
# naming it), never "no file": -o '' must not write to standard output and
# succeed, as an unset $OUT would make it.  Nothing is written anywhere.
#   empty_values.sh WORDMARC LETTER SCRATCH
set -eu
wm=$1 letter=$2 scratch=$3
test_name=empty_values
. "$(dirname "$0")/../support/shell_case.sh" || exit 1
[ -x "$wm" ] || fail "no tool at $wm"
[ -f "$letter" ] || fail "no document at $letter"
wm=$(absolute "$wm") letter=$(absolute "$letter")
scratch_dir "$scratch"
mkdir out

# expect WHAT-THE-LINE-NAMES ARG...: the run fails with status 2 and that
# one line, prints nothing on standard output and leaves out/ empty.
expect() {
    want=$1
    shift
    status=0
    "$wm" "$@" > stdout 2> stderr || status=$?
    [ "$status" -eq 2 ] || fail "$*: status $status, expected 2: $(cat stderr)"
    [ ! -s stdout ] || fail "$*: wrote to standard output"
    [ "$(wc -l < stderr)" -eq 1 ] || fail "$*: not one line on standard error: $(cat stderr)"
    grep -q -e "$want: may not be empty; see 'wordmarc" stderr ||
        fail "$*: the error does not name $want: $(cat stderr)"
    [ -z "$(ls -A out)" ] || fail "$*: left $(ls -A out) in the output directory"
}

expect "text: --output" text "$letter" -o ''
expect "html: --output" html "$letter" --output ''
expect "odt: --output" odt "$letter" -o ''
expect "json: --output" json "$letter" -o ''
expect "text: --output-dir" text "$letter" --output-dir ''
expect "html: --report" html "$letter" --output-dir out --report ''
expect "text: --files-from" text --output-dir out --files-from ''
expect "text: --filter" text "$letter" --filter ''
expect "probe: --filter" probe "$letter" --filter ''
# The tool's own option, given before the command, is named as the tool's.
expect "^wordmarc: --filter" --filter '' text "$letter"
expect "^wordmarc: --filter" --filter '' meta "$letter" --filter x
# Written with '=', an empty value is refused too, rather than taken as no
# value at all: the option library would then take the next argument for
# it, and --output=$OUT with OUT unset would write b.wmc over a.wmc.
cp "$letter" a.wmc && cp "$letter" b.wmc || fail "cannot copy the document"
expect "text: --output" text --output= a.wmc b.wmc
cmp -s a.wmc "$letter" || fail "text --output= a.wmc b.wmc replaced a.wmc"
expect "^wordmarc: --filter" --filter= text a.wmc
expect "probe: --encoding" probe --encoding= a.wmc
expect "text: FILE" text ''
expect "text: FILE" text "$letter" '' --output-dir out
expect "raw: FILE" raw ''
expect "probe: FILE" probe "$letter" ''
expect "meta: FILE" meta ''
