# SPDX-License-Identifier: MIT
# Reads the tool's --help pages for the documentation checks; sourced by
# POSIX sh, bash and zsh alike.  Each reader fails, with a message, when the
# tool cannot start, when its --help fails, or when the page lists nothing
# of what was asked for, so that a check built on them cannot pass on an
# empty list.  Callers capture the words first (words=$(help_commands T) ||
# exit 1) rather than in an argument list, where a failure would be lost.

# help_page TOOL [COMMAND]: the --help page of TOOL or of its COMMAND.
help_page() {
    _help_tool=$1
    shift
    _help_text=$("$_help_tool" "$@" --help) || {
        _help_status=$?
        echo "help_words: '$_help_tool${*:+ $*} --help' failed (exit status $_help_status)" >&2
        return 1
    }
    if [ -z "$_help_text" ]; then
        echo "help_words: '$_help_tool${*:+ $*} --help' printed nothing" >&2
        return 1
    fi
    printf '%s\n' "$_help_text"
}

# help_commands TOOL: the subcommands, the words indented by two blanks
# under "Commands:" (a description wrapped onto a line of its own stands
# deeper).
help_commands() {
    _help_page=$(help_page "$1") || return 1
    _help_words=$(printf '%s\n' "$_help_page" |
        awk '/^Commands:/ { on = 1; next } on && !NF { exit } on && /^  [^ ]/ { print $1 }')
    if [ -z "$_help_words" ]; then
        echo "help_words: '$1 --help' lists no command" >&2
        return 1
    fi
    printf '%s\n' "$_help_words"
}

# help_options TOOL [COMMAND]: every option name of the tool (no COMMAND) or
# of COMMAND, one a line, short and long. Only the option column counts
# (lines that start with two blanks and '-'), so that an option or a find(1)
# action named in a description is not taken for one of the tool's.  Every
# page lists --help at least, so an empty list means a broken page.
help_options() {
    _help_page=$(help_page "$@") || return 1
    _help_words=$(printf '%s\n' "$_help_page" | awk '/^  -/ {
        n = split($1, names, ",")
        for (i = 1; i <= n; i++) print names[i]
    }' | sort -u)
    if [ -z "$_help_words" ]; then
        echo "help_words: '$* --help' lists no option" >&2
        return 1
    fi
    printf '%s\n' "$_help_words"
}
