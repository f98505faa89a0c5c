#!/usr/bin/env bash
# The program as a screen reader meets it over AT-SPI on a real X display:
# the controls named by their captions, and a failure's message box with its
# text. Needs a session bus (the tests run under dbus-run-session).
# Usage: screen_reader.sh PROGRAM
set -euo pipefail
program=$1
here=$(dirname "$0")
source "$here/program_on_display.sh"

start_virtual_display || fail "no virtual display"
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
vd_pids+=($!)
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$program" >"$work/program.log" 2>&1 &
vd_pids+=($!)
wait_for 15 visible_window "$main_title" || fail "the main window did not open"
main=$(visible_window "$main_title")

/usr/bin/python3 "$here/screen_reader.py" controls
# Enter with every field empty: the capacity mode cannot read the cylinders.
xdotool windowactivate --sync "$main" key Return
/usr/bin/python3 "$here/screen_reader.py" message
expect_no_sanitizer_findings
