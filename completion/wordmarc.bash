# SPDX-License-Identifier: MIT
# Bash completion for wordmarc.
#
# The tables below are the whole of what the tool takes: add a subcommand or
# an option by adding it here.

# Options taken before any command.
_wordmarc_global_options="-h --help --version --filter"
# Options shared by the converting commands: the output, and the batches.
_wordmarc_convert_options="-h --help -o --output --force --fsync --encoding"
_wordmarc_batch_options="--output-dir -j --jobs -r --recursive --files-from -0 --null
    --skip-existing -q --quiet --report --not-wordmarc-ok --remove-temporaries-of --timeout
    --in-flight --quarantined"
# Subcommands and their options.
declare -gA _wordmarc_options=(
    [text]="$_wordmarc_convert_options --filter -w --width --unicode --line-spacing $_wordmarc_batch_options"
    [html]="$_wordmarc_convert_options --filter --lang $_wordmarc_batch_options"
    [odt]="$_wordmarc_convert_options --filter --page-size $_wordmarc_batch_options"
    [epub]="$_wordmarc_convert_options --filter --lang $_wordmarc_batch_options"
    [json]="$_wordmarc_convert_options --filter --tika $_wordmarc_batch_options"
    [raw]="-h --help --answers --resume --io --read-limit --filter"
    [info]="-h --help --filter"
    [probe]="-h --help --confidence --mime-type -b --brief -v --verbose --encoding --filter"
    [meta]="-h --help --encoding --filter"
    [report]="-h --help --files-from -0 --null --latest"
)
# What the argument of an option is: file, dir, library, encoding, page, or
# any other word for a value that cannot be guessed (a number, a list, a
# language tag).
declare -gA _wordmarc_arguments=(
    [-o]=file [--output]=file [--output-dir]=dir [--filter]=library
    [--files-from]=file [--report]=file [--latest]=file [--in-flight]=file [--quarantined]=file
    [-j]=number [--jobs]=number [--timeout]=number [-w]=number [--width]=number [--read-limit]=number
    [--encoding]=encoding [--page-size]=page [--lang]=tag [--answers]=list
    [--remove-temporaries-of]=owner
)
# Subcommands whose operands are documents (directories too, with -r).
_wordmarc_takes_files="text html odt epub json raw probe meta report"

_wordmarc() {
    local cur prev words cword
    _init_completion || return

    case ${_wordmarc_arguments[$prev]-} in
        file) _filedir; return ;;
        dir) _filedir -d; return ;;
        library) _filedir 'so*'; return ;;
        encoding)
            COMPREPLY=($(compgen -W "ISO-8859-1 CP1252 CP437 CP850 MACINTOSH" -- "$cur"))
            return ;;
        page) COMPREPLY=($(compgen -W "letter a4" -- "$cur")); return ;;
        ?*) return ;;
    esac

    local command="" i
    for ((i = 1; i < cword; i++)); do
        if [[ -n ${_wordmarc_options[${words[i]}]+set} ]]; then
            command=${words[i]}
            break
        fi
    done

    if [[ -z $command ]]; then
        COMPREPLY=($(compgen -W "${!_wordmarc_options[*]} $_wordmarc_global_options" -- "$cur"))
        return
    fi

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "${_wordmarc_options[$command]}" -- "$cur"))
    elif [[ " $_wordmarc_takes_files " == *" $command "* ]]; then
        _filedir
    fi
}
complete -F _wordmarc wordmarc
