#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program. Without a display
# it runs on a virtual one, saves a screenshot of the main window and ends it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
source build/program.env
program=build/bin/$ORBEK_COMMAND

if [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]; then
    exec "$program" "$@"
fi

screenshot=$PWD/build/main-window.png
start_screenshot=$PWD/build/start-screen.png
source scripts/virtual_display.sh
start_virtual_display

"$program" "$@" &
program_pid=$!
start=
wait_for 20 visible_window '^ORBEK-PRK 95$' && start=$(visible_window '^ORBEK-PRK 95$')
[[ -n $start ]] && sleep 0.3 && import -window "$start" "$start_screenshot"
window=
wait_for 20 visible_window "^$ORBEK_DISPLAY_NAME\$" && window=$(visible_window "^$ORBEK_DISPLAY_NAME\$")
if [[ -z $window ]]; then
    echo "No display found, and the main window did not appear on the virtual display." >&2
    exit 1
fi
sleep 1 # let the first frame be drawn
import -window "$window" -frame "$screenshot"

xdotool windowactivate --sync "$window" key Escape
status=0
wait "$program_pid" || status=$?
echo "No display found: the program ran on a virtual display (Xvfb)."
echo "Screenshot of the main window: $screenshot"
[[ -n $start ]] && echo "Screenshot of the start-up screen: $start_screenshot"
echo "The program ended with exit status $status."
