#!/usr/bin/env bash
# The Windows zip and installer under Wine on a virtual display: the zip's
# program shows the start screen, then the main window, calculates 1024/16/63
# and opens a VHD that qemu-img made (screenshots of each step); the installer
# installs silently with its Start menu entry and uninstalls without a trace.
# Usage: windows_package.sh ZIP INSTALLER SCREENSHOT_FOLDER
set -euo pipefail
zip=$(realpath "$1") installer=$(realpath "$2") shots=$3
mkdir -p "$shots"
shots=$(realpath "$shots")
source "$(dirname "$0")/../scripts/virtual_display.sh"
wine=/usr/lib/wine/wine64
export WINEDEBUG=-all
export WINEPREFIX=$vd_work/wine

fail() { echo "FAIL: $*" >&2; exit 1; }
# wine_path FILE: the name Wine's programs know FILE by (drive Z: is /).
wine_path() { echo "Z:${1//\//\\}"; }

start_virtual_display
unset QT_QPA_PLATFORM # the Windows Qt draws with its own qwindows plugin

unzip -q "$zip" -d "$vd_work"
program=$(find "$vd_work" -maxdepth 2 -name orbek-prk.exe | head -n 1)
# The drive tables lie beside the program, where it looks for them.
tables=$(find "$(dirname "$0")/../assets/drives" -name '*.csv' | wc -l)
packed=$(find "$(dirname "$program")/drives" -name '*.csv' 2>/dev/null | wc -l)
[[ $packed -eq $tables ]] || fail "the zip holds $packed of the $tables drive tables"
qemu-img create -q -f vpc "$vd_work/disk.vhd" 504M

"$wine" "$program" >"$vd_work/program.log" 2>&1 &
vd_pids+=($!)
wait_for 60 visible_window '^ORBEK-PRK 95$' || fail "no start screen"
sleep 0.5
import -window root "$shots/start-screen.png"
wait_for 30 visible_window '^ORBEK-PlattenRechner$' || fail "no main window"
main=$(visible_window '^ORBEK-PlattenRechner$')
sleep 1
import -window root "$shots/main-window.png"

xdotool windowactivate --sync "$main"
xdotool type --delay 30 1024
xdotool key Tab
xdotool type --delay 30 16
xdotool key Tab
xdotool type --delay 30 63
xdotool key ctrl+b
sleep 1
import -window root "$shots/calculated.png"

xdotool key ctrl+o
wait_for 30 sh -c 'xdotool search --onlyvisible --name . getwindowname %@ | grep -vx ORBEK-PlattenRechner | grep -q .' \
    || fail "no file dialog"
sleep 1
xdotool type --delay 20 "$(wine_path "$vd_work/disk.vhd")"
xdotool key Return
wait_for 30 visible_window '^Abbild$' || fail "the VHD was not opened"
sleep 1
import -window root "$shots/vhd.png"
xdotool key Escape
sleep 0.5
xdotool windowactivate --sync "$main" key Escape
echo "The zip's program under Wine: screenshots in $shots"

# The installer, silently, into a folder of its own; then its uninstaller.
target='C:\ORBEK-PlattenRechner'
installed=$WINEPREFIX/drive_c/ORBEK-PlattenRechner
"$wine" "$installer" /S "/D=$target" >/dev/null 2>&1
[[ -f $installed/orbek-prk.exe && -f $installed/platforms/qwindows.dll ]] || fail "not installed"
[[ -f $installed/Uninstall.exe ]] || fail "no uninstaller"
link=$(find "$WINEPREFIX/drive_c" -path '*Start Menu*' -name 'ORBEK-PlattenRechner.lnk' | head -n 1)
[[ -n $link ]] || fail "no Start menu entry"
"$wine" "$installed/Uninstall.exe" /S >/dev/null 2>&1
# The uninstaller copies itself away and returns at once: wait for it.
wait_for 60 test ! -e "$installed/orbek-prk.exe" || fail "not uninstalled"
wait_for 30 test ! -e "$link" || fail "the Start menu entry is left behind"
echo "The installer installed into $target with a Start menu entry, and uninstalled"
