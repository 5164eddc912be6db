#!/bin/sh
# Builds the tools and the benchmark, then runs 10-fold cross-validation on the sample data.
# usage: bench/tools/crossval.sh [BUILD_DIR] [-- benchmark arguments]
set -e
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build/default
if [ $# -gt 0 ] && [ "$1" != "--" ]; then
    build=$1
    shift
fi
[ "${1:-}" = "--" ] && shift
[ -f "$build/CMakeCache.txt" ] || cmake --preset default -B "$build" -S "$root"
cmake --build "$build" --target tools_crossval kova peltrix
exec "$build/bench/tools/tools_crossval" "$@"
