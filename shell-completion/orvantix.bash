# bash completion for orvantix: the commands, their options, the format names,
# and file names: pictures after convert, tables after check and decode, and
# directories for the browser's start.

# The files under cur whose names end in one of the endings (any case), and
# the directories, which may hold more.
_orvantix_files() {
    local name lower ending
    while IFS= read -r name; do
        [[ -d $name ]] && continue
        lower=${name,,}
        for ending in "$@"; do
            if [[ $lower == *"$ending" ]]; then
                COMPREPLY+=("$name")
                break
            fi
        done
    done < <(compgen -f -- "$cur")
    while IFS= read -r name; do
        [[ -d $name ]] && COMPREPLY+=("$name")
    done < <(compgen -d -- "$cur")
}

_orvantix() {
    local cur prev command word i
    COMPREPLY=()
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}

    command=
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        case $word in
            convert | check | decode)
                command=$word
                break
                ;;
            -*) ;;
            *) break ;;
        esac
    done

    case $command in
        "")
            if [[ $COMP_CWORD -eq 1 ]]; then
                if [[ $cur == -* ]]; then
                    COMPREPLY=($(compgen -W "--help --version" -- "$cur"))
                else
                    COMPREPLY=($(compgen -W "convert check decode" -- "$cur"))
                    while IFS= read -r word; do COMPREPLY+=("$word"); done < <(compgen -d -- "$cur")
                fi
            fi
            ;;
        convert)
            case $prev in
                -f | --format)
                    COMPREPLY=($(compgen -W "words bytes rle 1 2 3" -- "$cur"))
                    return
                    ;;
                --stamp)
                    COMPREPLY=($(compgen -W "$(date '+%Y-%m-%dT%H:%M:%S')" -- "$cur"))
                    return
                    ;;
                -o | --output)
                    COMPREPLY=($(compgen -f -- "$cur"))
                    return
                    ;;
                --name)
                    # A name of the user's own choosing: nothing to offer.
                    return
                    ;;
            esac
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W "--format --output --stamp --name --any-picture --fit \
                    --dither --verbose --help" -- "$cur"))
            elif [[ " ${COMP_WORDS[*]} " == *" --any-picture "* ]]; then
                _orvantix_files .bmp .png .jpg .jpeg .gif
            else
                _orvantix_files .bmp
            fi
            ;;
        check | decode)
            if [[ $command == decode && ($prev == -o || $prev == --output) ]]; then
                COMPREPLY=($(compgen -f -- "$cur"))
                return
            fi
            if [[ $cur == -* ]]; then
                if [[ $command == check ]]; then
                    COMPREPLY=($(compgen -W "--verbose --help" -- "$cur"))
                else
                    COMPREPLY=($(compgen -W "--output --verbose --help" -- "$cur"))
                fi
            else
                _orvantix_files .txt
            fi
            ;;
    esac
}
complete -o filenames -F _orvantix orvantix
