#!/usr/bin/env bash
# Runs a test program on a virtual X display with a window manager, where the
# platform's own key bindings apply. Usage: on_x11.sh PROGRAM [ARGS...]
set -euo pipefail
source "$(dirname "$0")/program_on_display.sh"
start_virtual_display || fail "no virtual display"
"$@"
