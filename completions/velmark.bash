# bash completion for velmark                                     -*- shell-script -*-

_velmark()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()

    # What the words before the cursor already settle.
    local i word positional_only= have_output=
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        case $word in
            --) positional_only=1; break ;;
            -o* | --output-dir) have_output=1 ;;
            -h | --help | -V | --version) return 0 ;;
        esac
    done

    local dir_prefix= dir_word=$cur want_dirs=
    if [[ -n $positional_only ]]; then
        want_dirs=1
    elif [[ $prev == -o || $prev == --output-dir ]]; then
        # "--output-dir=" reaches us as the words "--output-dir" and "=".
        [[ $cur == = ]] && dir_word=
        want_dirs=1
    elif [[ $prev == = && $COMP_CWORD -ge 2 && ${COMP_WORDS[COMP_CWORD - 2]} == --output-dir ]]; then
        want_dirs=1
    elif [[ $cur == -o?* ]]; then
        # A value stuck to the short option: -odir, -o=dir.
        dir_prefix=-o
        dir_word=${cur#-o}
        if [[ $dir_word == =* ]]; then
            dir_prefix+==
            dir_word=${dir_word#=}
        fi
        want_dirs=1
    elif [[ $cur == -* ]]; then
        local opts="-h --help -V --version"
        [[ -z $have_output ]] && opts="-o --output-dir $opts"
        COMPREPLY=($(compgen -W "$opts" -- "$cur"))
        return 0
    else
        want_dirs=1
    fi

    if [[ -n $want_dirs ]]; then
        local IFS=$'\n'
        COMPREPLY=($(compgen -d -P "$dir_prefix" -- "$dir_word"))
        # Let readline append the slash after a directory and quote odd names.
        type compopt &>/dev/null && compopt -o filenames 2>/dev/null
    fi
    return 0
}
complete -F _velmark velmark

# ex: filetype=sh
