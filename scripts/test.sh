#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh

# The tests draw on Qt's offscreen platform and get a session bus of their
# own, so that nothing they start outlives them.
runtime_dir=$(mktemp -d)
trap 'rm -rf "$runtime_dir"' EXIT
chmod 0700 "$runtime_dir"
cd build
XDG_RUNTIME_DIR=$runtime_dir QT_QPA_PLATFORM=offscreen \
    dbus-run-session -- ctest --output-on-failure --no-tests=error "$@"
