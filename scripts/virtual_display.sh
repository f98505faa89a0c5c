# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the scripts that run the program on a virtual X display: a
# temporary folder, the processes to end on exit, an Xvfb (with openbox), and
# waiting for a window by its title.

vd_work=$(mktemp -d)
vd_pids=()
vd_cleanup() {
    for pid in "${vd_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$vd_work"
}
trap vd_cleanup EXIT

# wait_for SECONDS COMMAND...: until COMMAND succeeds; fails after SECONDS.
wait_for() {
    local tries=$(($1 * 20)); shift
    for _ in $(seq "$tries"); do "$@" >/dev/null 2>&1 && return 0; sleep 0.05; done
    return 1
}

# visible_window TITLE_REGEX: prints the id of a mapped window so titled.
visible_window() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 | grep .; }

# start_xvfb [SCREEN]: Xvfb alone (default 1024x768); exports DISPLAY,
# QT_QPA_PLATFORM and a private runtime folder.
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 "${1:-1024x768}x24" -nolisten tcp 3>"$vd_work/display" 2>/dev/null &
    vd_pids+=($!)
    wait_for 60 test -s "$vd_work/display" || { echo "Xvfb did not start" >&2; return 1; }
    mkdir -p "$vd_work/runtime"
    chmod 0700 "$vd_work/runtime"
    export DISPLAY=:$(cat "$vd_work/display") QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$vd_work/runtime
}

# start_virtual_display [SCREEN]: Xvfb with openbox as window manager.
start_virtual_display() {
    start_xvfb "$@" || return 1
    # Its session files in the temporary folder, not the user's ~/.cache.
    XDG_CACHE_HOME=$vd_work/cache openbox >/dev/null 2>&1 &
    vd_pids+=($!)
    # Wait for the window manager, so that it frames windows from the start.
    wait_for 60 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' \
        || { echo "openbox did not start" >&2; return 1; }
}
