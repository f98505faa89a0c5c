#!/usr/bin/env bash
# Runs the tests of a build folder on Qt's offscreen platform, with a session
# bus and a runtime folder of their own, so that nothing they start outlives
# them. Usage: ctest.sh BUILD_DIR [CTEST_ARGS...]
set -euo pipefail
build=$1
shift
runtime_dir=$(mktemp -d)
trap 'rm -rf "$runtime_dir"' EXIT
chmod 0700 "$runtime_dir"
cd "$build"
XDG_RUNTIME_DIR=$runtime_dir QT_QPA_PLATFORM=offscreen \
    dbus-run-session -- ctest --output-on-failure --no-tests=error "$@"
