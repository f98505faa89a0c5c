#!/usr/bin/env bash
# The Debian package: built by CPack, depends on the Qt libraries the program
# links and on what it loads at run time, and passes lintian without errors
# or warnings. Usage: package.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
source "$build/program.env"

cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 \
    || fail "cpack: $(cat "$work/cpack.log")"
package=$(ls "$work/${ORBEK_COMMAND}_${ORBEK_VERSION}"_*.deb)
depends=$(dpkg-deb -f "$package" Depends)
for needed in libqt6widgets6 libqt6gui6 libqt6core6 qt6-qpa-plugins qt6-translations-l10n \
    fonts-liberation liblzma5 libflac12; do
    [[ $depends == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done
echo "PASS: $(basename "$package") depends on: $depends"

findings=$(lintian "$package" 2>&1 | grep -E '^(E|W): ' || true)
[[ -z $findings ]] || fail "lintian: $findings"
echo "PASS: lintian reports no errors or warnings"

# The drive tables travel with the program.
tables=$(ls "$(dirname "$0")"/../assets/drives/*.csv | wc -l)
packed=$(dpkg-deb -c "$package" | grep -c "/usr/share/$ORBEK_COMMAND/drives/.*\.csv$" || true)
[[ $packed -eq $tables ]] || fail "the package holds $packed of the $tables drive tables"
echo "PASS: the package holds the $tables drive tables"
