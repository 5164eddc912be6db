#!/bin/bash
# The main window's output view opening large files: a 1 GB file of one line and a 2 GB sparse
# file (NUL bytes, one line), each under an address-space limit of 6 GB over what the program
# already uses. Prints per file the outcome and the growth of the peak resident size over the
# file's size, as the median and the range over the runs. The target: every file opens or is
# refused with a message (never an abort), and the peak stays within about twice its size.
#
# usage: bench/textview/large_files.sh [-b BUILD_DIR] [-r RUNS] [-d SCRATCH_DIR]
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build/default
runs=5
scratch=${TMPDIR:-/tmp}
while getopts b:r:d: option; do
    case $option in
    b) build=$OPTARG ;;
    r) runs=$OPTARG ;;
    d) scratch=$OPTARG ;;
    *) exit 2 ;;
    esac
done
helper=$build/tests/support/open_under_limit
work=$(mktemp -d "$scratch/large_files.XXXXXX")
trap 'rm -rf "$work"' EXIT
head -c 1G /dev/zero | tr '\0' x >"$work/one_line_1g.txt"
truncate -s 2G "$work/sparse_2g.txt"

status=0
for file in one_line_1g.txt sparse_2g.txt; do
    size=$(stat -c %s "$work/$file")
    ratios=()
    for ((run = 0; run < runs; ++run)); do
        if ! output=$(QT_QPA_PLATFORM=offscreen "$helper" document "$work/$file" 6144); then
            echo "$file: the program ended abnormally" >&2
            status=1
            continue
        fi
        outcome=$(sed -n 1p <<<"$output")
        peak=$(sed -n 2p <<<"$output" | cut -d' ' -f1)
        ratios+=("$(awk -v p="$peak" -v s="$size" 'BEGIN { printf "%.3f", p / s }')")
    done
    sorted=$(printf '%s\n' "${ratios[@]}" | sort -g)
    count=${#ratios[@]}
    median=$(sed -n "$(((count + 1) / 2))p" <<<"$sorted")
    printf '%s: %s; peak resident growth / file size: median %s, range %s to %s (%d runs)\n' \
        "$file" "$outcome" "$median" "$(head -1 <<<"$sorted")" "$(tail -1 <<<"$sorted")" "$count"
    if awk -v m="$median" 'BEGIN { exit !(m > 2.2) }'; then
        status=1
    fi
done
exit $status
