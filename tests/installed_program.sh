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
app_id=$ORBEK_APP_ID
expected=(
    usr/bin/$ORBEK_COMMAND
    usr/$ORBEK_CLI_LIBRARY
    usr/$ORBEK_GUI_EXECUTABLE
    usr/share/$ORBEK_COMMAND/help/$ORBEK_HELP_FILE
    usr/share/$ORBEK_COMMAND/help/$ORBEK_OVERVIEW_FILE
    usr/share/applications/$app_id.desktop
    usr/share/metainfo/$app_id.metainfo.xml
    usr/share/icons/hicolor/scalable/apps/$app_id.svg
    usr/share/man/man1/$ORBEK_COMMAND.1.gz
    usr/share/bash-completion/completions/$ORBEK_COMMAND
    usr/share/doc/$ORBEK_COMMAND/copyright
    usr/share/doc/$ORBEK_COMMAND/changelog.gz
)
for size in $ORBEK_ICON_SIZES; do
    expected+=(usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png)
done
for table in "$(dirname "$0")"/../assets/drives/*.csv; do
    expected+=(usr/share/$ORBEK_COMMAND/drives/$(basename "$table"))
done
for file in "${expected[@]}"; do
    [[ -f $root/$file ]] || fail "not installed: /$file"
done
for executable in bin/$ORBEK_COMMAND $ORBEK_GUI_EXECUTABLE; do
    [[ -x $root/usr/$executable ]] || fail "/usr/$executable is not executable"
done
unexpected=$(cd "$root" && find . -type f | sed 's|^\./||' | sort | comm -23 - <(printf '%s\n' "${expected[@]}" | sort))
[[ -z $unexpected ]] || fail "installed but not expected: $unexpected"
echo "PASS: ${#expected[@]} files installed where a desktop looks for them"

# The installed program reads its installed drive tables, none of the user's.
mkdir -p "$work/data-home" "$work/data-dirs"
drives=$(XDG_DATA_HOME=$work/data-home XDG_DATA_DIRS=$work/data-dirs \
    "$root/usr/bin/$ORBEK_COMMAND" drives ST-225) || fail "drives ST-225 found nothing"
grep -qx "Seagate ST-225" <<<"$drives" || fail "drives ST-225: $drives"
grep -q " aus $(ls "$(dirname "$0")"/../assets/drives/*.csv | wc -l) Tabellen\.$" <<<"$drives" \
    || fail "drives did not read every installed table: $(head -1 <<<"$drives")"
echo "PASS: the installed program reads its installed drive tables"

# desktop-file-validate exits 0 even on errors: any output fails.
report=$(desktop-file-validate "$root/usr/share/applications/$app_id.desktop" 2>&1) || true
[[ -z $report ]] || fail "desktop-file-validate: $report"
appstreamcli validate --no-net --strict "$root/usr/share/metainfo/$app_id.metainfo.xml" \
    >"$work/appstream.log" 2>&1 || fail "appstreamcli validate: $(cat "$work/appstream.log")"
echo "PASS: desktop entry and AppStream metadata validate"

# The release records name the version the build makes.
grep -q "<release version=\"$ORBEK_VERSION\"" "$root/usr/share/metainfo/$app_id.metainfo.xml" \
    || fail "the AppStream metadata has no release $ORBEK_VERSION"
zcat "$root/usr/share/doc/$ORBEK_COMMAND/changelog.gz" | head -1 | grep -qF "($ORBEK_VERSION)" \
    || fail "the changelog does not begin with version $ORBEK_VERSION"
zcat "$root/usr/share/man/man1/$ORBEK_COMMAND.1.gz" | grep -q "^\.TH .*\"$ORBEK_COMMAND $ORBEK_VERSION\"" \
    || fail "the manual page does not name version $ORBEK_VERSION"
echo "PASS: metadata, changelog and manual page name version $ORBEK_VERSION"

# The installed program, with no help beside it and none in the XDG folders,
# must find the help in its installed data folder.
start_virtual_display 1280x800 || fail "no virtual display"
XDG_DATA_HOME=$work/data-home XDG_DATA_DIRS=$work/data-dirs \
    "$root/usr/bin/$ORBEK_COMMAND" >"$work/program.log" 2>&1 &
program=$!
vd_pids+=($program)
wait_for 15 visible_window "$main_title" || fail "the main window did not open"
main=$(visible_window "$main_title")
# Each help window is titled as its file's own title says what it shows.
for key_and_file in F1:$ORBEK_HELP_FILE:Hilfe F3:$ORBEK_OVERVIEW_FILE:Programmübersicht; do
    key=${key_and_file%%:*} rest=${key_and_file#*:}
    file=${rest%%:*} shows=${rest#*:}
    xdotool windowactivate --sync "$main" key "$key"
    wait_for 60 visible_window "– $shows\$" || {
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
