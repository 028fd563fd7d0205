#!/bin/sh
# SPDX-License-Identifier: MIT
# probe --verbose on a terminal 50 columns wide (a pseudo-terminal made by
# script(1)) writes EXPECTED: its reasons wrapped to 50 columns.
#   probe_terminal.sh WORDMARC DOCUMENT EXPECTED
set -eu
wm=$1 doc=$2 expected=$3
test_name=probe_terminal
. "$(dirname "$0")/../support/shell_case.sh" || exit 1
[ -x "$wm" ] || fail "no tool at $wm"
[ -f "$doc" ] || fail "no document at $doc"
[ -f "$expected" ] || fail "no expected output at $expected"
command -v script >/dev/null || fail "script(1) is not installed (bsdutils)"
# Run beside the document, which the verdict line names as given.
cd "$(dirname "$doc")"
name=$(basename "$doc")
# The terminal turns each line end into CR LF.
got=$(script -qec "stty cols 50 && '$wm' probe --verbose '$name'" /dev/null | tr -d '\r') ||
    fail "the tool failed on the terminal: $got"
[ "$got" = "$(cat "$expected")" ] || fail "on a 50-column terminal it wrote:
$got"
