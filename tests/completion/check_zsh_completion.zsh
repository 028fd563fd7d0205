#!/usr/bin/env zsh
# SPDX-License-Identifier: MIT
# Completes command lines with the zsh completion in an interactive zsh on a
# pseudo-terminal, and fails when what it offers is not what is expected or
# when it leaves out a subcommand or an option that the tool's --help lists.
#   check_zsh_completion.zsh COMPLETION_DIR TOOL
emulate -L zsh
setopt err_return no_unset pipe_fail
zmodload zsh/zpty
completion_dir=$1
tool=$2
offered=$(mktemp)
trap 'rm -f $offered' EXIT
integer zsh_status=0

# complete_line LINE: the words the completion offers for the last word of
# LINE, sorted, space-separated. Every word given to compadd is recorded;
# the markers are printed by arithmetic so that the echo of the typed
# command does not match them.
complete_line() {
    local out
    zpty wmz "zsh -f -i"
    zpty -w wmz "PROMPT=''; fpath=(${(q)completion_dir} \$fpath); autoload -U compinit; compinit -u -D"
    zpty -w wmz "compadd() { builtin compadd -O reply \"\$@\"; print -rl -- \"\${reply[@]}\" >>${(q)offered}; builtin compadd \"\$@\" }"
    # The line editor says when it reads the line: keys typed before it
    # does would meet the terminal's own line editing, where Ctrl-U erases
    # the typed line before the tab reaches the completion.
    zpty -w wmz 'zle-line-init() { print -rn -- EDITING$((1+1)) }; zle -N zle-line-init'
    zpty -w wmz 'print -r READY$((1+1))'
    zpty -r wmz out '*READY2*EDITING2*'
    : >$offered
    # The line, a tab to complete it, then Ctrl-U to drop it.
    zpty -w -n wmz "$1"$'\t\x15'
    zpty -w wmz 'print -r DONE$((1+1))'
    zpty -r wmz out '*DONE2*'
    zpty -d wmz
    print -r -- ${(j: :)${(ou)${(f)"$(<$offered)"}}}
}

# Command line, then the completions expected.
cases=(
    "wordmarc |epub html info json meta odt probe raw report text"
    "wordmarc -|--filter --help --version -h"
    "wordmarc --filter ./libwordmarc.so.1 pr|probe"
    "wordmarc odt --page-size |a4 letter"
    "wordmarc text --encoding CP4|CP437"
    "wordmarc probe --confidence --m|"
)
for entry in $cases; do
    line=${entry%%\|*}
    want=${entry#*\|}
    got=$(complete_line $line)
    if [[ $got != $want ]]; then
        print -u2 "completing '$line': got '$got', expected '$want'"
        zsh_status=1
    fi
done

# Every subcommand and option of the tool is offered where it belongs.
source ${0:A:h}/../support/help_words.sh
# offers LINE WORD...: fails for each WORD that completing LINE leaves out.
offers() {
    local line=$1 word
    shift
    local got=" $(complete_line $line) "
    for word in "$@"; do
        if [[ $got != *" $word "* ]]; then
            print -u2 "$completion_dir/_wordmarc: completing '$line' misses $word"
            zsh_status=1
        fi
    done
}
# The words are read before they are used, so that a tool that cannot
# start, or a --help that lists nothing, fails the check.
words=$(help_commands $tool) || exit 1
subcommands=(${(f)words})
words=$(help_options $tool) || exit 1
offers "wordmarc " $subcommands
offers "wordmarc -" ${(f)words}
for command in $subcommands; do
    words=$(help_options $tool $command) || exit 1
    offers "wordmarc $command -" ${(f)words}
done
exit $zsh_status
