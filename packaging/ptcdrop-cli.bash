# SPDX-License-Identifier: MIT
# Bash completion for ptcdrop-cli, loaded by bash-completion on first use: the options, a
# folder after --output-dir, a number after --jobs, and files: containers (*.ptc in any
# letter case, and folders to reach them) once --join or --inspect is on the line.

_ptcdrop_cli()
{
    local cur prev words cword split
    _init_completion -s || return

    case $prev in
    -o | --output-dir)
        _filedir -d
        return
        ;;
    --jobs)
        COMPREPLY=($(compgen -W "1 2 4 8" -- "$cur"))
        return
        ;;
    -h | --help | -\? | --version)
        return
        ;;
    esac
    $split && return

    # Every word after "--" is a FILE, even one that looks like an option.
    local i containers='' optionsEnded=''
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
        --)
            optionsEnded=1
            break
            ;;
        --join | --inspect) containers=1 ;;
        esac
    done

    if [[ -z $optionsEnded && $cur == -* ]]; then
        COMPREPLY=($(compgen -W '--gzip --join --inspect --json -v --verbose --dry-run
            --no-clobber --trash -o --output-dir --jobs --no-progress -h --help --version --' -- "$cur"))
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
        return
    fi
    if [[ -n $containers ]]; then
        _filedir ptc
    else
        _filedir
    fi
} &&
    complete -F _ptcdrop_cli ptcdrop-cli
