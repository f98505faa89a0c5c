#!/usr/bin/env bash
# The install as a desktop sees it: the layout under a temporary DESTDIR, the
# desktop entry and AppStream metadata validated, and the installed program,
# started from there on a virtual display, opening its installed help.
# Usage: installed_program.sh BUILD_DIR
set -euo pipefail
build=$1
source "$(dirname "$0")/program_on_display.sh"

root=$work/root
DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
app_id=de.orbek.PlattenRechner
expected=(
    usr/bin/orbek-prk
    usr/share/orbek-prk/help/ORBEK-prk.hlp
    usr/share/orbek-prk/help/ORBEK-PROG.HLP
    usr/share/applications/$app_id.desktop
    usr/share/metainfo/$app_id.metainfo.xml
    usr/share/icons/hicolor/scalable/apps/$app_id.svg
    usr/share/man/man1/orbek-prk.1.gz
    usr/share/doc/orbek-prk/copyright
    usr/share/doc/orbek-prk/changelog.gz
)
for size in 16 32 48 64 128 256; do
    expected+=(usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png)
done
for file in "${expected[@]}"; do
    [[ -f $root/$file ]] || fail "not installed: /$file"
done
[[ -x $root/usr/bin/orbek-prk ]] || fail "/usr/bin/orbek-prk is not executable"
unexpected=$(cd "$root" && find . -type f | sed 's|^\./||' | sort | comm -23 - <(printf '%s\n' "${expected[@]}" | sort))
[[ -z $unexpected ]] || fail "installed but not expected: $unexpected"
echo "PASS: ${#expected[@]} files installed where a desktop looks for them"

# desktop-file-validate exits 0 even on errors: any output fails.
report=$(desktop-file-validate "$root/usr/share/applications/$app_id.desktop" 2>&1) || true
[[ -z $report ]] || fail "desktop-file-validate: $report"
appstreamcli validate --no-net --strict "$root/usr/share/metainfo/$app_id.metainfo.xml" \
    >"$work/appstream.log" 2>&1 || fail "appstreamcli validate: $(cat "$work/appstream.log")"
echo "PASS: desktop entry and AppStream metadata validate"

# The installed program, with no help beside it and none in the XDG folders,
# must find the help in its installed data folder.
start_virtual_display 1280x800 || fail "no virtual display"
mkdir -p "$work/data-home" "$work/data-dirs"
XDG_DATA_HOME=$work/data-home XDG_DATA_DIRS=$work/data-dirs \
    "$root/usr/bin/orbek-prk" >"$work/program.log" 2>&1 &
program=$!
vd_pids+=($program)
wait_for 15 visible_window '^ORBEK-PlattenRechner$' || fail "the main window did not open"
main=$(visible_window '^ORBEK-PlattenRechner$')
for key_and_file in F1:ORBEK-prk.hlp F3:ORBEK-PROG.HLP; do
    key=${key_and_file%%:*} file=${key_and_file#*:}
    xdotool windowactivate --sync "$main" key "$key"
    wait_for 10 visible_window "^Hilfe – $file\$" || {
        visible_window '^Hilfe$' >/dev/null && fail "$key: the help viewer did not find $file"
        fail "$key: no help window for $file"
    }
done
echo "PASS: the installed program opens its installed help files"

# Esc in the main window ends it, help windows and all, with status 0 (and,
# in a sanitizer build, with LeakSanitizer's check at exit passed).
xdotool windowactivate --sync "$main" key Escape
status=0
timeout 20 tail --pid="$program" -f /dev/null || fail "the program did not end on Esc"
wait "$program" || status=$?
[[ $status -eq 0 ]] || fail "the program ended with status $status"
echo "PASS: Esc ended the program with status 0"
expect_no_sanitizer_findings
