#!/bin/sh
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
    # Subcommands are the indented words under "Commands:" in --help.
    commands=$("$tool" --help | awk '/^Commands:/ { on = 1; next } on && !NF { exit } on { print $1 }')
    for command in $commands; do
        grep -q "^\*\*$command\*\*" "$source" || {
            echo "$source: subcommand $command is not described" >&2
            status=1
        }
        for option in $("$tool" "$command" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
            # The page writes an option as **\--name**.
            grep -q -- "\*\*\\\\$option\*\*" "$source" || {
                echo "$source: option $option of $command is not described" >&2
                status=1
            }
        done
    done
fi
exit $status
