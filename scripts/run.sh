#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program. Without a display
# it runs on a virtual one, saves a screenshot of the main window and ends it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
program=build/bin/orbek-prk

if [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]; then
    exec "$program" "$@"
fi

screenshot=$PWD/build/main-window.png
start_screenshot=$PWD/build/start-screen.png
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 50); do [[ -s $work/display ]] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")
openbox >/dev/null 2>&1 &
pids+=($!)
# Wait for the window manager, so that it frames the window from the start.
for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
export XDG_RUNTIME_DIR=$work
chmod 0700 "$work"

visible_window() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true; }
wait_for_window() {
    local window=
    for _ in $(seq 200); do
        window=$(visible_window "$1")
        [[ -n $window ]] && break
        sleep 0.1
    done
    echo "$window"
}

"$program" "$@" &
program_pid=$!
start=$(wait_for_window '^ORBEK-PRK 95$')
[[ -n $start ]] && sleep 0.3 && import -window "$start" "$start_screenshot"
window=$(wait_for_window '^ORBEK-PlattenRechner$')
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
