#!/usr/bin/env bash
# Every command the program's --help lists and every option its own help
# names is offered by the bash completion and described in the manual page.
# Usage: completion.sh PROGRAM COMPLETION MANUAL_PAGE
set -euo pipefail
program=$1 completion=$2 manual=$3
unset QT_QPA_PLATFORM DISPLAY WAYLAND_DISPLAY

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

source /usr/share/bash-completion/bash_completion
source "$completion"

# What the completion offers for the last of the words, one a line.
offered() {
    COMP_WORDS=(orbek-prk "$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _orbek_prk orbek-prk "${COMP_WORDS[-1]}" "${COMP_WORDS[-2]}"
    printf '%s\n' "${COMPREPLY[@]}"
}

commands=$("$program" --help | sed -n '/^Befehle/,$p' | awk '/^  [a-z]/ {print $1}')
[[ -n $commands ]] || fail "--help lists no commands"
# Captured first: grep -q ends early, and the writer's broken pipe would fail under pipefail.
words=$(offered "")
for command in $commands help; do
    grep -qx "$command" <<<"$words" || fail "the completion does not offer the command $command"
done
for command in $commands; do
    grep -q "^\.SS $command\$" "$manual" || fail "the manual page has no section on $command"
    options=$("$program" help "$command" | grep -E '^  -' | grep -oE -- '(^|[ ,])--?[A-Za-z][-A-Za-z]*' \
        | tr -d ' ,')
    [[ -n $options ]] || fail "help $command names no options"
    words=$(offered "$command" -)
    for option in $options; do
        grep -qx -- "$option" <<<"$words" || fail "the completion does not offer $option for $command"
        grep -qF -- "${option//-/\\-}" "$manual" || fail "the manual page does not name $option"
    done
done
echo "PASS: the completion offers and the manual page names every command and option:" $commands
