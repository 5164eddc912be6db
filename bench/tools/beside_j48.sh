#!/bin/bash
# The time of a whole 10-fold cross-validation with the stand-in tools (PELTRIX makes the folds,
# KOVA learns and recognises each, every one a process of its own: tools_crossval) beside
# Weka's J48 doing the same in one Java process (-x 10), on one of Weka's example sets
# converted with the recipe of examples/README.md. The two take turns, so that both see the
# same load; prints the median and range of each and the ratio of the medians.
#
# usage: bench/tools/beside_j48.sh [-b BUILD_DIR] [-k KOVA] [-n RUNS] [NAME]
# NAME is an ARFF file of Weka's examples without .arff (credit-g); Weka comes from Debian's
# package weka.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
# shellcheck source-path=SCRIPTDIR source=common.sh
. "$here/common.sh"
build=$root/build/default
kova=
runs=11
while getopts b:k:n: option; do
    case $option in
    b) build=$OPTARG ;;
    k) kova=$(realpath "$OPTARG") ;;
    n) runs=$OPTARG ;;
    *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
name=${1:-credit-g}
jar=${WEKA_JAR:-/usr/share/java/weka.jar}
arff=/usr/share/doc/weka/examples/$name.arff
kova=${kova:-$build/tools/kova/kova.exe}
a2d=$build/tools/arff2dat/arff2dat
crossval=$build/bench/tools/tools_crossval
[ -x "$kova" ] && [ -x "$a2d" ] && [ -x "$crossval" ] ||
    cmake --build "$build" --target kova peltrix arff2dat tools_crossval
[ -f "$jar" ] && [ -f "$arff" ] || { echo "no Weka or no $arff (apt-get install weka)" >&2; exit 1; }
work=$(mktemp -d /tmp/ondrel-beside-j48-XXXXXX)
trap 'rm -rf "$work"' EXIT
# shellcheck disable=SC2046
"$a2d" -q -f $(recipe "$name") -o "$work/$name.dat" "$arff"

now() { date +%s.%N; }
echo "$name, 10 folds, $runs runs each; load: $(cut -d' ' -f1-3 /proc/loadavg)"
for _ in $(seq "$runs"); do
    # The benchmark's own start and its listener count with KOVA's time.
    t0=$(now)
    "$crossval" --runs 1 --kova "$kova" "$work/$name.dat" >/dev/null
    t1=$(now)
    echo "$t0 $t1" | awk '{ print $2 - $1 }' >>"$work/kova"
    t0=$(now)
    java -cp "$jar" weka.classifiers.trees.J48 -t "$arff" -x 10 >/dev/null
    t1=$(now)
    echo "$t0 $t1" | awk '{ print $2 - $1 }' >>"$work/j48"
done
summary() {
    sort -g "$1" | awk '{ a[NR] = $1 }
        END { m = NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2
              printf "%.3f (%.3f-%.3f)", m, a[1], a[NR] }'
}
median() { summary "$1" | cut -d' ' -f1; }
echo "KOVA and PELTRIX, whole processes: $(summary "$work/kova") s"
echo "J48 -x 10, one Java process:       $(summary "$work/j48") s"
echo "ratio of the medians: $(echo "$(median "$work/kova") $(median "$work/j48")" | awk '{ printf "%.2f", $1 / $2 }')"
echo "load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
