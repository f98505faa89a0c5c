#!/usr/bin/env bash
# Configures and builds with a preset of CMakePresets.json (default: the
# program and its tests in build/).
# Usage: build.sh [PRESET] [CMAKE_ARGS...]
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
[[ $# -gt 0 ]] && shift
cmake --preset "$preset" "$@" >/dev/null
cmake --build --preset "$preset"
