# Bash completion for wordmarc.
#
# The tables below are the whole of what the tool takes: add a subcommand or
# an option by adding it here.

# Subcommands and their options.
declare -gA _wordmarc_options=(
    [text]="-o --output --output-dir -j --jobs --encoding --filter -h --help"
    [html]="-o --output --output-dir -j --jobs --encoding --filter -h --help"
    [raw]="--answers --resume --io --read-limit --filter -h --help"
    [info]="--filter -h --help"
    [probe]="--filter -h --help"
)
# What the argument of an option is: file, dir, library, encoding, or any
# other word for a value that cannot be guessed.
declare -gA _wordmarc_arguments=(
    [-o]=file [--output]=file [--output-dir]=dir [--filter]=library
    [-j]=number [--jobs]=number [--encoding]=encoding
    [--answers]=list [--read-limit]=number
)
# Subcommands whose operands are documents.
_wordmarc_takes_files="text html raw probe"

_wordmarc() {
    local cur prev words cword
    _init_completion || return

    local command="" i
    for ((i = 1; i < cword; i++)); do
        if [[ -n ${_wordmarc_options[${words[i]}]+set} ]]; then
            command=${words[i]}
            break
        fi
    done

    if [[ -z $command ]]; then
        COMPREPLY=($(compgen -W "${!_wordmarc_options[*]} --help --version" -- "$cur"))
        return
    fi

    case ${_wordmarc_arguments[$prev]-} in
        file) _filedir; return ;;
        dir) _filedir -d; return ;;
        library) _filedir 'so*'; return ;;
        encoding)
            COMPREPLY=($(compgen -W "ISO-8859-1 CP1252 CP437 CP850 MACINTOSH" -- "$cur"))
            return ;;
        ?*) return ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "${_wordmarc_options[$command]}" -- "$cur"))
    elif [[ " $_wordmarc_takes_files " == *" $command "* ]]; then
        _filedir
    fi
}
complete -F _wordmarc wordmarc
