# bash completion for tablora-cli                                   -*- shell-script -*-

_tablora_cli() {
    local cur prev words cword
    if declare -F _init_completion >/dev/null; then
        _init_completion || return
    else
        cur=${COMP_WORDS[COMP_CWORD]}
        prev=${COMP_WORDS[COMP_CWORD - 1]}
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
    fi

    local workbooks='xlsx|xlsm|xltx|xltm|xlsb|xls|ods|csv|txt|tsv'
    if ((cword == 1)); then
        mapfile -t COMPREPLY < <(compgen -W 'import extract --help -h --version' -- "$cur")
        return
    fi

    case ${words[1]} in
        import)
            local i
            for ((i = 2; i < cword; i++)); do
                if [[ ${words[i]} == -- ]]; then
                    _tablora_cli_files "$workbooks"
                    return
                fi
            done
            case $prev in
                --format)
                    mapfile -t COMPREPLY < <(compgen -W 'paste space comma custom' -- "$cur")
                    return
                    ;;
                --separator)
                    return
                    ;;
                --paper)
                    mapfile -t COMPREPLY < <(compgen -W 'a4 letter legal a3 a5' -- "$cur")
                    return
                    ;;
                --locale)
                    _tablora_cli_locales
                    return
                    ;;
                -o | --output)
                    _tablora_cli_files 'docx|html|htm|txt'
                    return
                    ;;
            esac
            if [[ $cur == -* ]]; then
                mapfile -t COMPREPLY < <(compgen -W '--format --separator --fit-width --paper --landscape --locale -o --output --help -h --' -- "$cur")
                return
            fi
            _tablora_cli_files "$workbooks"
            ;;
        extract)
            if [[ $prev == --locale ]]; then
                _tablora_cli_locales
                return
            fi
            if [[ $cur == -* ]]; then
                mapfile -t COMPREPLY < <(compgen -W '--locale --help -h' -- "$cur")
                return
            fi
            local files=0 i
            for ((i = 2; i < cword; i++)); do
                if [[ ${words[i]} == --locale ]]; then
                    ((i++))
                elif [[ ${words[i]} != -* ]]; then
                    ((files++))
                fi
            done
            ((files == 0)) && _tablora_cli_files "$workbooks"
            ;;
    esac
} &&
    complete -F _tablora_cli tablora-cli

# Regional settings a spreadsheet is often shown with.
_tablora_cli_locales() {
    mapfile -t COMPREPLY < <(compgen -W 'en-US en-GB de-DE fr-FR es-ES it-IT pt-BR nl-NL ja-JP zh-CN' -- "$cur")
}

# Folders and the files whose names end in one of the extensions $1 ('docx|txt', any case).
_tablora_cli_files() {
    if declare -F _filedir >/dev/null; then
        _filedir "$1"
        return
    fi
    local name
    COMPREPLY=()
    while IFS= read -r name; do
        [[ -d $name || ${name,,} =~ \.($1)$ ]] && COMPREPLY+=("$name")
    done < <(compgen -f -- "$cur")
}
