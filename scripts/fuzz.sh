#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time
# (FUZZ_SECONDS, default 60) from its seed corpus. A finding fails the run and
# leaves its input in build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
if ! command -v clang++ >/dev/null; then
    echo "clang++ not found: fuzzers skipped"
    exit 0
fi
scripts/build.sh fuzz

seconds=${FUZZ_SECONDS:-60}
findings=$PWD/build-fuzz/findings
mkdir -p "$findings"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
status=0
for target in number_reading:number berechnen:berechnen image_reader:image image_mend:image \
    drive_table:drives; do
    name=${target%%:*} corpus=${target#*:}
    mkdir -p "$work/$corpus"
    echo "== fuzz_$name for ${seconds} s"
    if ! build-fuzz/bin/fuzz_"$name" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$findings/$name-" "$work/$corpus" "fuzz/corpus/$corpus" \
        >"$work/$name.log" 2>&1; then
        status=1
        grep -E 'broken invariant|ERROR|SUMMARY|runtime error' "$work/$name.log" || tail -20 "$work/$name.log"
        echo "FAIL: fuzz_$name found an input that breaks it: see $findings"
    fi
    grep -E '^stat::(number_of_executed_units|new_units_added)|^Done' "$work/$name.log" || true
done
exit $status
