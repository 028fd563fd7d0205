#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Completes a few command lines with the bash completion, and fails when its
# tables miss a subcommand or an option that the tool's --help lists.
#   check_bash_completion.sh COMPLETION TOOL
set -uo pipefail
completion=$1
tool=$2
framework=/usr/share/bash-completion/bash_completion
[ -r "$framework" ] || { echo "$framework is missing: install the Debian package bash-completion" >&2; exit 1; }
# shellcheck source=/dev/null
source "$framework"
# shellcheck source=/dev/null
source "$completion"
status=0

# complete LINE: what the completion offers for the last word of LINE (a
# trailing blank starts an empty word).
complete_line() {
    read -r -a COMP_WORDS <<<"$1"
    [[ $1 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$1
    COMP_POINT=${#1}
    COMPREPLY=()
    _wordmarc wordmarc "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    [ ${#COMPREPLY[@]} -gt 0 ] && printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "
}

# Command line, then the completions expected, in sorted order.
cases=(
    "wordmarc |--filter --help --version -h epub html info json meta odt probe raw report text "
    "wordmarc pr|probe "
    "wordmarc --filter ./libwordmarc.so.1 pr|probe "
    "wordmarc text --enc|--encoding "
    "wordmarc text --w|--width "
    "wordmarc html --la|--lang "
    "wordmarc raw --re|--read-limit --resume "
    "wordmarc probe --m|--mime-type "
    "wordmarc text --encoding CP4|CP437 "
    "wordmarc odt --page-size |a4 letter "
    "wordmarc epub letter.wmc --page-size l|letter "
    "wordmarc text letter.wmc --output-d|--output-dir "
    "wordmarc html -r archive --output-dir site --sk|--skip-existing "
    "wordmarc raw --read-limit |"
    "wordmarc text --width |"
    "wordmarc html --lang |"
)
for entry in "${cases[@]}"; do
    line=${entry%%|*}
    want=${entry#*|}
    got=$(complete_line "$line")
    if [ "$got" != "$want" ]; then
        echo "completing '$line': got '$got', expected '$want'" >&2
        status=1
    fi
done

# Every subcommand and option of the tool is in the tables.
# shellcheck source=../support/help_words.sh
source "$(dirname "$0")/../support/help_words.sh"
# in_table WHAT TABLE OPTION...: fails for each OPTION missing from TABLE.
in_table() {
    local what=$1 table=$2 option
    shift 2
    for option in "$@"; do
        if [[ " ${table//$'\n'/ } " != *" $option "* ]]; then
            echo "$completion: option $option of $what is missing" >&2
            status=1
        fi
    done
}
# The words are read before they are used, so that a tool that cannot
# start, or a --help that lists nothing, fails the check.
options=$(help_options "$tool") || exit 1
commands=$(help_commands "$tool") || exit 1
in_table wordmarc "$_wordmarc_global_options" $options
for command in $commands; do
    if [ -z "${_wordmarc_options[$command]+set}" ]; then
        echo "$completion: subcommand $command is missing" >&2
        status=1
        continue
    fi
    options=$(help_options "$tool" "$command") || exit 1
    in_table "$command" "${_wordmarc_options[$command]}" $options
done
exit $status
