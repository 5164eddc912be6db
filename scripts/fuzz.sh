#!/usr/bin/env bash
# Builds every libFuzzer target (preset "fuzz", clang) and runs them all at once, each for a
# bounded time on a copy of its seed corpus (fuzz/corpus/NAME for fuzz_NAME, when there is one).
# Exits non-zero on any crash, hang, leak or sanitizer report.
#   FUZZ_SECONDS   run time of each target (default 60)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${FUZZ_SECONDS:-60}
cd "$root"

[ -f build/fuzz/CMakeCache.txt ] || cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

export ASAN_OPTIONS=abort_on_error=1:halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

run_target() {
    local target=$1 corpus=fuzz/corpus/${1#fuzz_}
    mkdir -p "$work/$target/corpus" "$work/$target/artifacts"
    [ ! -d "$corpus" ] || cp -R "$corpus/." "$work/$target/corpus/"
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

targets=()
for program in build/fuzz/fuzz/fuzz_*; do
    [ -f "$program" ] && [ -x "$program" ] && targets+=("$(basename "$program")")
done
((${#targets[@]})) || { echo "fuzz: no fuzz targets were built" >&2; exit 1; }

echo "fuzz: ${targets[*]} at once, ${seconds}s each"
pids=()
for target in "${targets[@]}"; do
    # Each target's report comes out whole, after it has ended.
    (run_target "$target" >"$work/$target.report" 2>&1; status=$?; cat "$work/$target.report"
     exit $status) &
    pids+=($!)
done
status=0
for pid in "${pids[@]}"; do
    wait "$pid" || status=1
done
exit $status
