#!/usr/bin/env bash
# On a real X server with a window manager: the start-up screen stays above
# another program's window that is activated after it, and hands over to the
# main window. Usage: stays_on_top.sh PROGRAM
set -euo pipefail
program=$1
source "$(dirname "$0")/program_on_display.sh"

start_virtual_display || fail "no virtual display"

"$program" >"$work/program.log" 2>&1 &
vd_pids+=($!)
wait_for 60 visible_window '^ORBEK-PRK 95$' || fail "the start-up screen did not appear"
start=$(visible_window '^ORBEK-PRK 95$')
xprop -id "$start" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE \
    || fail "the start-up screen is not marked to stay above"

xmessage -geometry +300+250 "another program" 2>/dev/null &
vd_pids+=($!)
wait_for 5 visible_window '^xmessage$' || fail "the other window did not appear"
other=$(visible_window '^xmessage$')
xdotool windowactivate --sync "$other"

# Stacking bottom to top: the start-up screen must come after the other window.
stacking=$(xprop -root _NET_CLIENT_LIST_STACKING | tr -d ',' | cut -d'#' -f2)
visible_window '^ORBEK-PRK 95$' >/dev/null \
    || fail "the start-up screen closed before its stacking could be read"
position() { local i=0; for id in $stacking; do [[ $((id)) -eq $1 ]] && echo $i; i=$((i + 1)); done; }
[[ $(position "$start") -gt $(position "$other") ]] \
    || fail "the start-up screen went below the activated window (stacking: $stacking)"

wait_for 60 visible_window "$main_title" || fail "the main window did not open"
visible_window '^ORBEK-PRK 95$' >/dev/null && fail "the start-up screen is still shown"
echo "PASS: the start-up screen stayed above an activated window and handed over"
expect_no_sanitizer_findings
