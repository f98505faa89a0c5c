#!/usr/bin/env bash
# Runs the tests of a CMake test preset with a session bus and a runtime folder
# of their own, so that nothing they start outlives them.
# Usage: ctest.sh PRESET [CTEST_ARGS...]
set -euo pipefail
cd "$(dirname "$0")/.."
preset=$1
shift
runtime_dir=$(mktemp -d)
trap 'rm -rf "$runtime_dir"' EXIT
chmod 0700 "$runtime_dir"
XDG_RUNTIME_DIR=$runtime_dir dbus-run-session -- ctest --preset "$preset" "$@"
