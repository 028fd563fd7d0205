#!/bin/sh
# SPDX-License-Identifier: MIT
# Fails when a rendered manual page makes groff or man warn, or, given the
# tool, when the page leaves out one of its subcommands or options.
#   check_man_page.sh PAGE [SOURCE.md TOOL]
set -eu
page=$1
status=0

warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1 || true)
if [ -z "$warnings" ] && command -v man >/dev/null; then
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null || true)
fi
if [ -n "$warnings" ]; then
    echo "$page: rendering warns:" >&2
    printf '%s\n' "$warnings" >&2
    status=1
fi

if [ $# -ge 3 ]; then
    source=$2
    tool=$3
    . "$(dirname "$0")/../support/help_words.sh"
    # described WHAT OPTION...: fails unless every OPTION has its entry, a
    # long one written **\--name**, a short one **-n**.
    described() {
        what=$1
        shift
        for option in "$@"; do
            case $option in
                --*) entry="\\\\$option" ;;
                *) entry=$option ;;
            esac
            grep -q -- "\*\*$entry\*\*" "$source" || {
                echo "$source: option $option of $what is not described" >&2
                status=1
            }
        done
    }
    # The words are read before they are used, so that a tool that cannot
    # start, or a --help that lists nothing, fails the check.
    options=$(help_options "$tool") || exit 1
    commands=$(help_commands "$tool") || exit 1
    described wordmarc $options
    for command in $commands; do
        grep -q "^\*\*$command\*\*" "$source" || {
            echo "$source: subcommand $command is not described" >&2
            status=1
        }
        options=$(help_options "$tool" "$command") || exit 1
        described "$command" $options
    done
fi
exit $status
