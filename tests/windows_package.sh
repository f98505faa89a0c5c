#!/usr/bin/env bash
# The Windows zip and installer, and the source archive beside them: the zip
# holds every licence text whole and no path of the build machine; the source
# archive unpacks and holds what the README names. Under Wine on a virtual
# display the zip's program shows the start screen, then the main window,
# calculates 1024/16/63, shows the emulators' lines and opens a VHD that
# qemu-img made (screenshots of each step), draws every letter with its
# shipped fonts (FONT_TEST, run among the zip's files with Windows' own font
# engine) and writes names with backslashes; the installer installs silently
# with its Start menu entry and uninstalls without a trace, its registry key
# included.
# Usage: windows_package.sh ZIP INSTALLER SCREENSHOT_FOLDER SOURCE_ARCHIVE FONT_TEST
set -euo pipefail
zip=$(realpath "$1") installer=$(realpath "$2") shots=$3
sources=$(realpath "$4") font_test=$(realpath "$5")
tree=$(realpath "$(dirname "$0")/..")
mkdir -p "$shots"
shots=$(realpath "$shots")
source "$(dirname "$0")/../scripts/virtual_display.sh"
wine=/usr/lib/wine/wine64
export WINEDEBUG=-all
export WINEPREFIX=$vd_work/wine
# Its server ended before the folder goes, else it writes into it still.
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true; vd_cleanup' EXIT
# No desktop entries for the Start menu link in the user's home.
export WINEDLLOVERRIDES=winemenubuilder.exe=d
# Mesa's shader cache (Wine draws through OpenGL), Wine's and the window
# manager's files in the temporary folder, not the user's ~/.cache.
export XDG_CACHE_HOME=$vd_work/cache

fail() { echo "FAIL: $*" >&2; exit 1; }
# wine_path FILE: the name Wine's programs know FILE by (drive Z: is /).
wine_path() { echo "Z:${1//\//\\}"; }

unzip -q "$zip" -d "$vd_work"
program=$(find "$vd_work" -maxdepth 2 -name orbek-prk.exe | head -n 1)
folder=$(dirname "$program")

# Every licence whole: each text the copyright files name is there, as
# Debian's base-files has it, and nothing points into a Linux folder.
licences=$folder/licenses
[[ -f $folder/copyright.txt && -f $folder/README.txt ]] || fail "no copyright.txt or README.txt"
for part in orbek-prk qt qt-translations fonts-liberation2 zlib zstd lzma flac winpthreads \
    mingw-runtime; do
    [[ -s $licences/$part.txt ]] || fail "no licence of $part"
done
! grep -rl '/usr/share/common-licenses' "$folder"/*.txt "$licences" || fail "a pointer into /usr/share"
named=$(grep -oh 'licenses\\[A-Za-z0-9.+-]*\.txt' "$folder"/*.txt "$licences"/*.txt | sort -u)
for name in $named; do
    file=$licences/${name#licenses\\}
    [[ -f $file ]] || fail "$name is named but not there"
    text=/usr/share/common-licenses/$(basename "$file" .txt)
    [[ ! -f $text ]] || cmp -s "$file" "$text" || fail "$name is not the whole text"
done
for text in GPL-3 LGPL-3 GPL-2 LGPL-2.1; do
    grep -qxF "licenses\\$text.txt" <<<"$named" || fail "$text is not named"
done
grep -q 'GCC RUNTIME LIBRARY EXCEPTION' "$licences/mingw-runtime.txt" || fail "no runtime exception"
grep -qF "$(basename "$sources")" "$folder/README.txt" || fail "the README does not name the source"
echo "Licences: $(wc -w <<<"$named") whole texts named, all there"

# The source archive: it unpacks, with the program's tree and Debian's source
# packages of Qt and the libraries built from them.
mkdir "$vd_work/sources"
tar -xf "$sources" -C "$vd_work/sources" || fail "the source archive does not unpack"
unpacked=$(find "$vd_work/sources" -mindepth 1 -maxdepth 1 -type d)
[[ -f $unpacked/orbek-prk/CMakeLists.txt && -f $unpacked/orbek-prk/scripts/windows.sh ]] \
    || fail "no program tree in the source archive"
for package in qt6-base libzstd xz-utils flac; do
    dsc=$(find "$unpacked/debian-sources" -name "${package}_*.dsc" | head -n 1)
    [[ -n $dsc ]] || fail "no source package of $package"
    # every file the .dsc lists is there, with its checksum
    (cd "$unpacked/debian-sources" && sed -n '/^Checksums-Sha256:/,/^[^ ]/s/^ \([0-9a-f]\{64\}\) [0-9]* \(.*\)/\1  \2/p' \
        "$dsc" | sha256sum --quiet -c -) || fail "the source package of $package is incomplete"
done
echo "Source archive: $(du -h "$sources" | cut -f1), $(ls "$unpacked/debian-sources" | wc -l) files of Debian's"

# No path of the build machine in any file shipped: its tree, its home (the cache).
for path in "$tree" "$HOME/"; do
    found=$(grep -rlaF "$path" "$folder" || true)
    [[ -z $found ]] || fail "$path in: $found"
done
echo "No path of the build machine in the zip"

start_virtual_display
unset QT_QPA_PLATFORM # the Windows Qt draws with its own qwindows plugin

# The shipped fonts through Windows' own font engine (GDI), every letter drawn.
cp "$font_test" "$(dirname "$font_test")/Qt6Test.dll" "$folder/"
"$wine" "$folder/$(basename "$font_test")" -platform windows -o "$(wine_path "$vd_work/fonts.tap"),tap" \
    >/dev/null 2>&1 || { cat "$vd_work/fonts.tap" >&2; fail "a letter is not drawn"; }
rm "$folder/$(basename "$font_test")" "$folder/Qt6Test.dll"
echo "Fonts: $(grep -c '^ok' "$vd_work/fonts.tap") checks of the shipped fonts passed"
# The drive tables lie beside the program, where it looks for them.
tables=$(find "$(dirname "$0")/../assets/drives" -name '*.csv' | wc -l)
packed=$(find "$(dirname "$program")/drives" -name '*.csv' 2>/dev/null | wc -l)
[[ $packed -eq $tables ]] || fail "the zip holds $packed of the $tables drive tables"
qemu-img create -q -f vpc "$vd_work/disk.vhd" 504M

# The commands name files as Windows writes them.
json=$("$wine" "$folder/orbek-prk.com" info --json "$(wine_path "$vd_work/disk.vhd")" 2>/dev/null || true)
grep -qF '"path": "Z:\\' <<<"$json" || fail "no backslashes in the JSON: $json"
echo "The commands name files with backslashes: $(grep -m1 '"path"' <<<"$json")"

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
# The emulators' lines in the fixed-pitch font, the image in Documents.
xdotool key F7
wait_for 30 visible_window '^Für Emulatoren$' || fail "no emulators' box"
sleep 1
import -window root "$shots/emulators.png"
xdotool key Escape
wait_for 30 sh -c '! xdotool search --onlyvisible --name "^Für Emulatoren$"' || fail "the box stays"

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
diff -r "$licences" "$installed/licenses" >/dev/null && cmp -s "$folder/README.txt" \
    "$installed/README.txt" || fail "the installer's licences or README differ from the zip's"
"$wine" reg query 'HKLM\Software\ORBEK' >/dev/null 2>&1 || fail "no registry key"
link=$(find "$WINEPREFIX/drive_c" -path '*Start Menu*' -name 'ORBEK-PlattenRechner.lnk' | head -n 1)
[[ -n $link ]] || fail "no Start menu entry"
"$wine" "$installed/Uninstall.exe" /S >/dev/null 2>&1
# The uninstaller copies itself away and returns at once: wait for it.
wait_for 60 test ! -e "$installed/orbek-prk.exe" || fail "not uninstalled"
wait_for 30 test ! -e "$link" || fail "the Start menu entry is left behind"
! "$wine" reg query 'HKLM\Software\ORBEK' >/dev/null 2>&1 || fail "the registry key is left behind"
echo "The installer installed into $target with a Start menu entry, and uninstalled"
