#!/bin/sh
# SPDX-License-Identifier: MIT
# The help pages fit an 80-column terminal: descriptions are wrapped under
# themselves rather than left to the terminal, which would break them at
# column 80 into the option column.  Only the examples, meant to be copied
# whole, may be longer.
#   help_width.sh WORDMARC
set -u
. "$(dirname "$0")/../support/help_words.sh"
wm=$1
fail() { echo "help_width: $*" >&2; exit 1; }
commands=$(help_commands "$wm") || exit 1
for command in "" $commands; do
    # shellcheck disable=SC2086
    page=$(help_page "$wm" $command) || exit 1
    long=$(printf '%s\n' "$page" | awk '/^Examples?:/ { examples = 1; next }
        !NF { examples = 0 } !examples && length($0) > 80 { print length($0) ": " $0 }')
    [ -z "$long" ] || fail "'wordmarc${command:+ $command} --help' has lines past 80 columns:
$long"
done
echo "help_width: every help page fits 80 columns"
