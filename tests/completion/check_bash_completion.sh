#!/usr/bin/env bash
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
    "wordmarc |--help --version html info probe raw text "
    "wordmarc pr|probe "
    "wordmarc text --enc|--encoding "
    "wordmarc raw --re|--read-limit --resume "
    "wordmarc text --encoding CP4|CP437 "
    "wordmarc text letter.wmc --output-d|--output-dir "
    "wordmarc raw --read-limit |"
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
commands=$("$tool" --help | awk '/^Commands:/ { on = 1; next } on && !NF { exit } on { print $1 }')
for command in $commands; do
    if [ -z "${_wordmarc_options[$command]+set}" ]; then
        echo "$completion: subcommand $command is missing" >&2
        status=1
        continue
    fi
    for option in $("$tool" "$command" --help | grep -oE -- '(^|[ ,])--?[a-z][a-z-]*' | tr -d ' ,' | sort -u); do
        if [[ " ${_wordmarc_options[$command]} " != *" $option "* ]]; then
            echo "$completion: option $option of $command is missing" >&2
            status=1
        fi
    done
done
exit $status
