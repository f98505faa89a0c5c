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

"$program" "$@" &
program_pid=$!
window=
for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name '^ORBEK-PlattenRechner$' 2>/dev/null | head -1) || true
    [[ -n $window ]] && break
    sleep 0.2
done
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
echo "The program ended with exit status $status."
