#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz", clang) and runs each for a bounded time on a
# copy of its seed corpus. Exits non-zero on any crash, hang, leak or sanitizer report.
#   FUZZ_SECONDS   run time per target (default 60)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${FUZZ_SECONDS:-60}
cd "$root"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzz_params fuzz_textstore fuzz_notation fuzz_rules

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

export ASAN_OPTIONS=abort_on_error=1:halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

run_target() {
    local target=$1 corpus=$2
    mkdir -p "$work/$target/corpus" "$work/$target/artifacts"
    cp -R "$corpus/." "$work/$target/corpus/"
    echo "fuzz: $target for ${seconds}s"
    if ! "build/fuzz/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len=16384 -print_final_stats=1 -artifact_prefix="$work/$target/artifacts/" \
        "$work/$target/corpus" >"$work/$target/log" 2>&1; then
        tail -n 60 "$work/$target/log"
        local kept="build/fuzz/artifacts/$target"
        mkdir -p "$kept"
        cp -R "$work/$target/artifacts/." "$kept/" 2>/dev/null || true
        echo "fuzz: $target FAILED; failing inputs kept in $kept" >&2
        return 1
    fi
    grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units|Done )' "$work/$target/log" || true
    echo "fuzz: $target passed"
}

run_target fuzz_params fuzz/corpus/params
run_target fuzz_textstore fuzz/corpus/textstore
run_target fuzz_notation fuzz/corpus/notation
run_target fuzz_rules fuzz/corpus/rules
