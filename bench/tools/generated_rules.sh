#!/bin/bash
# KOVA on data sets that an outside generator makes from a known rule set, converted as a user
# would: for each seed, the generator writes train_N.arff for each size and test_clean.arff
# (rows labelled by the rules themselves); arff2dat converts them with the recipe of
# examples/README.md for noisy real data, KOVA learns from each training file and recognises
# the clean test file. Prints per seed and size the rules, the literals and the accuracy, with
# -w also those of Weka's JRip and J48 on the same ARFF files, then per size the accuracy over
# the seeds.
#
# usage: bench/tools/generated_rules.sh -g GENERATOR [-b BUILD_DIR] [-k KOVA] [-s "1 2 3"]
#                                       [-n "4000 16000"] [-w]
# GENERATOR is a program called as GENERATOR OUTDIR --sizes N,N --seed S (for example a copy
# of gen_rules_data.py); Weka comes from Debian's package weka.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
# shellcheck source-path=SCRIPTDIR source=common.sh
. "$here/common.sh"
build=$root/build/default
kova=
generator=
seeds="1 2 3 4 5"
sizes="4000 16000"
weka=
while getopts g:b:k:s:n:w option; do
    case $option in
    g) generator=$OPTARG ;;
    b) build=$OPTARG ;;
    k) kova=$OPTARG ;;
    s) seeds=$OPTARG ;;
    n) sizes=$OPTARG ;;
    w) weka=${WEKA_JAR:-/usr/share/java/weka.jar} ;;
    *) exit 2 ;;
    esac
done
[ -n "$generator" ] || { echo "usage: $0 -g GENERATOR [-b BUILD_DIR] [-k KOVA] [-s SEEDS] [-n SIZES] [-w]" >&2; exit 2; }
kova=${kova:-$build/tools/kova/kova.exe}
a2d=$build/tools/arff2dat/arff2dat
[ -x "$kova" ] && [ -x "$a2d" ] || cmake --build "$build" --target kova arff2dat
work=$(mktemp -d /tmp/ondrel-generated-XXXXXX)

startSink "$work/port"
trap 'kill $sinkpid 2>/dev/null; rm -rf "$work"' EXIT
sink=$(cat "$work/port")
# The generated sets are converted like noisy real data.
options=$(recipe generated)

# Weka's accuracy on the clean test file after training on $1.arff, from its report.
wekaAccuracy() {
    java -cp "$weka" "$2" -t "$1.arff" -T test_clean.arff -no-cv 2>/dev/null |
        awk '/=== Error on test data ===/{t=1} t && /^Correctly Classified/{print $(NF-1); exit}'
}

echo "KOVA $kova; generator $generator; load: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%6s %8s %6s %9s %9s%s\n' seed objects rules literals accuracy "${weka:+      JRip       J48}"
for seed in $seeds; do
    dir=$work/$seed
    "$generator" "$dir" --sizes "${sizes// /,}" --seed "$seed" >/dev/null
    cd "$dir"
    # shellcheck disable=SC2086
    "$a2d" -q -f $options -o test_clean.dat test_clean.arff
    for n in $sizes; do
        # shellcheck disable=SC2086
        "$a2d" -q -f $options -o train_$n.dat train_$n.arff
        "$kova" server "$sink" learn train_$n >/dev/null
        "$kova" server "$sink" recognum test_clean train_$n >/dev/null
        accuracy=$(awk '/^Accuracy for /{sub(/.*: /,""); print $1; exit}' test_clean.rec)
        rules=$(grep -c '^ :- ' train_$n.rul || true)
        literals=$(awk '/^ :- /{n = ($0 ~ / :- true\./) ? 0 : 1 + gsub(/, /, ""); s += n}
                   END{print s + 0}' train_$n.rul)
        others=
        [ -z "$weka" ] || others=$(printf ' %9s %9s' \
            "$(wekaAccuracy train_$n weka.classifiers.rules.JRip)" \
            "$(wekaAccuracy train_$n weka.classifiers.trees.J48)")
        printf '%6s %8s %6s %9s %9s%s\n' "$seed" "$n" "$rules" "$literals" "$accuracy" "$others"
        echo "$n $accuracy" >>"$work/accuracies"
    done
done
for n in $sizes; do
    awk -v n="$n" '$1 == n { a[++k] = $2; if ($2 >= 99) ok++ }
        END {
            for (i = 1; i <= k; i++) for (j = i + 1; j <= k; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
            m = k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
            printf "%8d  accuracy over %d seeds: %.2f (%.2f-%.2f) %%, %d of them at 99 %% or more\n", n, k, m, a[1], a[k], ok
        }' "$work/accuracies"
done
echo "load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
