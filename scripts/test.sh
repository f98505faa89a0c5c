#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. ORBEK_PRESET names
# another CMake preset (CI uses "ci": every warning an error).
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${ORBEK_PRESET:-default}
scripts/deps.sh
scripts/build.sh "$preset"
scripts/ctest.sh "$preset" "$@"
