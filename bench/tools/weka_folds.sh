#!/bin/bash
# KOVA beside Weka's JRip, PART and J48 on exactly Weka's folds: for each data set and seed,
# weka.filters.supervised.instance.StratifiedRemoveFolds makes the ten training and testing
# ARFF files, arff2dat converts them with the recipe of examples/README.md, KOVA learns from
# each training file and recognises its testing file, and the three Weka learners train and
# test on the same ARFF files. Prints per data set the accuracy on the testing files (mean
# over folds and seeds), the literals per fold of KOVA and JRip (rule conditions; JRip's
# default rule has none) and the time of the ten folds' processes, KOVA's and J48's, as the
# median over the seeds.
#
# usage: bench/tools/weka_folds.sh [-b BUILD_DIR] [-k KOVA] [-s "1 2 3"] [-j JOBS] [-w WEKA_DIR]
#                                  [-c CACHE_DIR] [NAME ...]
# NAME is an ARFF file of Weka's examples without .arff (default: the eleven below); Weka
# comes from Debian's package weka, which also ships the examples. With -c, Weka's fold files,
# its three learners' results and J48's times are kept in CACHE_DIR and reused by later runs,
# so that comparing KOVA builds runs only KOVA (Weka's figures stay those of the first run).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
# shellcheck source-path=SCRIPTDIR source=common.sh
. "$here/common.sh"
build=$root/build/default
kova=
seeds="1 2 3"
jobs=4
wekadir=/usr/share/doc/weka/examples
cache=
while getopts b:k:s:j:w:c: option; do
    case $option in
    b) build=$OPTARG ;;
    k) kova=$OPTARG ;;
    s) seeds=$OPTARG ;;
    j) jobs=$OPTARG ;;
    w) wekadir=$OPTARG ;;
    c) cache=$(mkdir -p "$OPTARG" && cd "$OPTARG" && pwd) ;;
    *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
# shellcheck disable=SC2086
[ $# -gt 0 ] || set -- $wekaSets
jar=${WEKA_JAR:-/usr/share/java/weka.jar}
kova=${kova:-$build/tools/kova/kova.exe}
a2d=$build/tools/arff2dat/arff2dat
[ -x "$kova" ] && [ -x "$a2d" ] || cmake --build "$build" --target kova arff2dat
[ -f "$jar" ] || { echo "no Weka at $jar (apt-get install weka)" >&2; exit 1; }
work=$(mktemp -d /tmp/ondrel-weka-XXXXXX)
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }

# Weka's part of one fold, in $weka: the fold's files, the three learners' results and the
# time of J48's process (in done$f, written last).
wekaFold() {
    (
        cd "$weka"
        java -cp "$jar" weka.filters.supervised.instance.StratifiedRemoveFolds -S "$seed" -N 10 \
            -F "$1" -c last -i "$wekadir/$name.arff" -o test$1.arff
        java -cp "$jar" weka.filters.supervised.instance.StratifiedRemoveFolds -S "$seed" -N 10 \
            -F "$1" -V -c last -i "$wekadir/$name.arff" -o train$1.arff
        t1=$(now)
        java -cp "$jar" weka.classifiers.trees.J48 -t train$1.arff -T test$1.arff >j48$1.txt
        t2=$(now)
        java -cp "$jar" weka.classifiers.rules.JRip -t train$1.arff -T test$1.arff >jrip$1.txt
        java -cp "$jar" weka.classifiers.rules.PART -t train$1.arff -T test$1.arff >part$1.txt
        echo "$t1 $t2" | awk '{print $2 - $1}' >done$1
    )
}

# One data set, one seed: a line "acc_kova acc_jrip acc_part acc_j48 lit_kova lit_jrip
# time_kova time_j48" with the sums over the ten folds, accuracies in percent of the fold.
folds() {
    name=$1 seed=$2 dir=$work/$1.$2 weka=$work/$1.$2
    [ -z "$cache" ] || weka=$cache/$1.$2
    mkdir -p "$dir" "$weka"
    cd "$dir"
    sink=$(cat "$work/port")
    options=$(recipe "$name")
    tk=0 tj=0 ak=0 aj=0 ap=0 a48=0 lk=0 lj=0
    for f in 1 2 3 4 5 6 7 8 9 10; do
        if [ ! -s "$weka/done$f" ]; then
            wekaFold "$f"
        fi
        [ "$weka" = "$dir" ] || cp "$weka/test$f.arff" "$weka/train$f.arff" .
        # shellcheck disable=SC2086
        "$a2d" -q -f $options -o train$f.dat train$f.arff
        # shellcheck disable=SC2086
        "$a2d" -q -f $options -o test$f.dat test$f.arff
        t0=$(now)
        "$kova" server "$sink" learn train$f >/dev/null
        "$kova" server "$sink" recognum test$f train$f >/dev/null
        t1=$(now)
        tk=$(echo "$tk $t0 $t1" | awk '{print $1 + $3 - $2}')
        tj=$(awk -v s="$tj" '{print s + $1}' "$weka/done$f")
        ak=$(awk -v s="$ak" '/^Accuracy for /{sub(/.*: /,""); print s + $1; exit}' test$f.rec)
        lk=$(awk -v s="$lk" '/^ :- /{n = ($0 ~ / :- true\./) ? 0 : 1 + gsub(/, /, ""); s += n}
             END{print s}' train$f.rul)
        for learner in jrip part j48; do
            acc=$(awk '/=== Error on test data ===/{t=1} t && /^Correctly Classified/{print $(NF-1); exit}' "$weka/$learner$f.txt")
            case $learner in
            jrip) aj=$(echo "$aj $acc" | awk '{print $1 + $2}') ;;
            part) ap=$(echo "$ap $acc" | awk '{print $1 + $2}') ;;
            j48) a48=$(echo "$a48 $acc" | awk '{print $1 + $2}') ;;
            esac
        done
        lj=$(awk -v s="$lj" '/^JRIP rules:/{r=1; next} r && /^Number of Rules/{r=0}
             r && / => /{n = ($0 ~ /^\(/) ? 1 : 0; n += gsub(/\) and \(/, ""); s += n}
             END{print s}' "$weka/jrip$f.txt")
    done
    echo "$ak $aj $ap $a48 $lk $lj $tk $tj"
}

startSink "$work/port"
trap 'kill $sinkpid 2>/dev/null; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT

echo "KOVA $kova beside Weka $jar; seeds $seeds; load: $(cut -d' ' -f1-3 /proc/loadavg)"
running=0
for name in "$@"; do
    for seed in $seeds; do
        (folds "$name" "$seed" >"$work/$name.$seed.result" 2>"$work/$name.$seed.err" ||
            echo "failed" >"$work/$name.$seed.result") &
        running=$((running + 1))
        if [ $running -ge "$jobs" ]; then
            wait -n
            running=$((running - 1))
        fi
    done
done
for pid in $(jobs -p); do [ "$pid" = "$sinkpid" ] || wait "$pid"; done
printf '%-18s %8s %8s %8s %8s  %9s %9s  %8s %8s %6s\n' "data set" KOVA JRip PART J48 \
    "lit KOVA" "lit JRip" "KOVA s" "J48 s" "J48/K"
for name in "$@"; do
    cat "$work/$name".*.result | awk -v name="$name" '
        $1 == "failed" { failed = 1; next }
        { n++; for (i = 1; i <= 6; i++) s[i] += $i; tk[n] = $7; tj[n] = $8 }
        function median(a, n,   i, j, t) {
            for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
            return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
        }
        END {
            if (failed || n == 0) { printf "%-18s failed\n", name; exit }
            k = median(tk, n); j = median(tj, n)
            printf "%-18s %8.2f %8.2f %8.2f %8.2f  %9.2f %9.2f  %8.2f %8.2f %6.2f\n", name,
                s[1] / (10 * n), s[2] / (10 * n), s[3] / (10 * n), s[4] / (10 * n),
                s[5] / (10 * n), s[6] / (10 * n), k, j, j / k
        }'
done
echo "load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
