# SPDX-License-Identifier: MIT
# Reads the tool's --help pages for the documentation checks; sourced by
# POSIX sh and bash alike.

# help_commands TOOL: the subcommands, the indented words under "Commands:".
help_commands() {
    "$1" --help | awk '/^Commands:/ { on = 1; next } on && !NF { exit } on { print $1 }'
}

# help_options TOOL [COMMAND]: every option name of the tool (no COMMAND) or
# of COMMAND, one a line, short and long. Only the option column counts
# (lines whose first non-blank is '-'), so that an option or a find(1)
# action named in a description is not taken for one of the tool's.
help_options() {
    tool=$1
    shift
    "$tool" "$@" --help | awk '$1 ~ /^-/ {
        n = split($1, names, ",")
        for (i = 1; i <= n; i++) print names[i]
    }' | sort -u
}
