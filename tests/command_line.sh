#!/usr/bin/env bash
# The command line with no window system at hand: --help and --version answer
# in German and end with status 0, an unknown option or argument is an error
# with status 2, and Qt's own options (-platform) still start the program, as
# a plain start does on a window system; a missing part of the program is named.
# Usage: command_line.sh PROGRAM COMMAND VERSION
set -euo pipefail
program=$1 command=$2 version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset QT_QPA_PLATFORM DISPLAY WAYLAND_DISPLAY

fail() {
    echo "FAIL: $*" >&2
    echo "--- standard output:" >&2; cat "$work/out" >&2
    echo "--- standard error:" >&2; cat "$work/err" >&2
    exit 1
}

# Runs the program with the given arguments; a hang ends it with status 124.
run() {
    status=0
    timeout 20 "$program" "$@" >"$work/out" 2>"$work/err" || status=$?
}

for option in --help -h; do
    run "$option"
    [[ $status -eq 0 ]] || fail "$option ended with status $status"
    [[ ! -s $work/err ]] || fail "$option wrote to standard error"
    grep -q "^Aufruf: $command \[Optionen\]\$" "$work/out" || fail "$option: no usage line"
    for line in '-h, --help  *Zeigt Hilfe' '-v, --version  *Zeigt Versionsinformation an\.'; do
        grep -q -- "$line" "$work/out" || fail "$option: no line \"$line\""
    done
    ! grep -E -q 'Usage|Options:|Displays' "$work/out" || fail "$option: English text"
done
echo "PASS: --help and -h print the German usage text"

# --help-all is Qt's own (its options too): German as well, with no display.
run --help-all
[[ $status -eq 0 ]] || fail "--help-all ended with status $status"
grep -q "^Aufruf: .*$command \[Optionen\]\$" "$work/out" || fail "--help-all: no usage line"
! grep -E -q 'Usage|Options:|Displays|executable_name' "$work/out" || fail "--help-all: English text"
echo "PASS: --help-all prints the German usage text"

for option in --version -v; do
    run "$option"
    [[ $status -eq 0 ]] || fail "$option ended with status $status"
    [[ $(cat "$work/out") == "$command $version" ]] || fail "$option printed the wrong version"
    [[ ! -s $work/err ]] || fail "$option wrote to standard error"
done
echo "PASS: --version and -v print \"$command $version\""

# Qt takes -platform and -style for itself; what is left is the program's to reject.
run -platform offscreen -style fusion --bogus
[[ $status -eq 2 ]] || fail "an unknown option ended with status $status, not 2"
grep -q "^$command: Unbekannte Option 'bogus'\.\$" "$work/err" || fail "no message for --bogus"
[[ ! -s $work/out ]] || fail "an unknown option wrote to standard output"
run -platform offscreen stray
[[ $status -eq 2 ]] || fail "an argument ended with status $status, not 2"
grep -q "^$command: Unerwartetes Argument „stray“\.\$" "$work/err" || fail "no message for stray"
# With no display at all, too: QApplication would end the program before the check.
run --bogus
[[ $status -eq 2 ]] || fail "without a display, an unknown option ended with status $status, not 2"
grep -q "^$command: Unbekannte Option 'bogus'\.\$" "$work/err" || fail "no message for --bogus without a display"
echo "PASS: an unknown option or an argument is an error with status 2"

# With Qt's options only, the program starts and keeps running until stopped.
status=0
timeout 3 "$program" -platform offscreen -style fusion >"$work/out" 2>"$work/err" || status=$?
[[ $status -eq 124 ]] || fail "with -platform offscreen the program ended by itself, status $status"
echo "PASS: with -platform offscreen the program started and ran until it was stopped"

# A plain start on a window system goes straight to the windows' part, and
# its process keeps the program's name.
status=0
QT_QPA_PLATFORM=offscreen timeout 3 "$program" >"$work/out" 2>"$work/err" || status=$?
[[ $status -eq 124 ]] || fail "a plain start on a window system ended by itself, status $status"
QT_QPA_PLATFORM=offscreen "$program" >"$work/out" 2>"$work/err" &
windows=$!
named= comm=
for _ in $(seq 100); do
    comm=$(cat "/proc/$windows/comm")
    if [[ $(readlink "/proc/$windows/exe") == */$command-gui && $comm == "$command" ]]; then
        named=yes
        break
    fi
    sleep 0.1
done
kill "$windows"
wait "$windows" || true
[[ -n $named ]] || fail "the windows' process is not named $command but $comm"
echo "PASS: a plain start with QT_QPA_PLATFORM set started the windows, named $command, until stopped"

# Where a part of the program is missing, the program says which, status 1.
mkdir "$work/alone"
cp "$program" "$work/alone/"
alone=$work/alone/$(basename "$program")
status=0
QT_QPA_PLATFORM=offscreen "$alone" >"$work/out" 2>"$work/err" || status=$?
[[ $status -eq 1 ]] || fail "without its windows' part the program ended with status $status"
grep -q "^$command: Die Fenster lassen sich nicht starten: " "$work/err" \
    || fail "no message for the missing windows' part"
status=0
"$alone" --version >"$work/out" 2>"$work/err" || status=$?
[[ $status -eq 1 ]] || fail "without its command line the program ended with status $status"
grep -q "^$command: Die Befehle lassen sich nicht laden: " "$work/err" \
    || fail "no message for the missing command line"
echo "PASS: a missing part of the program is named, status 1"
