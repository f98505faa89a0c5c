# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the tests that run the program on a virtual X display: the
# display helpers, the program's facts (program.env), the main window's title, the program's log in $work/program.log, a failure that
# shows that log, and a check of it for sanitizer findings.
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/virtual_display.sh"
source "${ORBEK_PROGRAM_ENV:?names program.env in the build folder}"
work=$vd_work
main_title="^$ORBEK_DISPLAY_NAME\$"

fail() {
    echo "FAIL: $*" >&2
    [[ -s $work/program.log ]] && { echo "--- the program printed:"; cat "$work/program.log"; } >&2
    exit 1
}

expect_no_sanitizer_findings() {
    if grep -E 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$work/program.log"; then
        fail "the program reported a sanitizer finding"
    fi
}
