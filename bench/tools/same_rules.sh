#!/bin/bash
# Whether two KOVA builds learn the same: both learn every file of a corpus and recognise its
# testing file, and their rule files, recognition results and reports (the times in them
# aside) must be byte for byte the same. Meant for changes that make KOVA faster without
# changing what it learns.
#
# The corpus, made once in CORPUS_DIR and reused by later runs: the sample data; Weka's
# eleven example sets on Weka's folds (seeds 1-3, ten training and testing files each, made by
# weka.filters.supervised.instance.StratifiedRemoveFolds as in weka_folds.sh, converted with
# the recipe of examples/README.md); with -g, data of an outside generator of known rule sets
# (seeds 1-3, 4,000 and 16,000 rows, as in generated_rules.sh).
#
# usage: bench/tools/same_rules.sh -o OLD_KOVA [-k NEW_KOVA] [-b BUILD_DIR] [-d CORPUS_DIR]
#                                  [-c WEKA_CACHE] [-g GENERATOR] [-j JOBS]
# NEW_KOVA is the build's kova.exe unless given; WEKA_CACHE is a cache of weka_folds.sh -c,
# whose fold files are taken instead of running Weka again. Exits 1 when any file differs.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
# shellcheck source-path=SCRIPTDIR source=common.sh
. "$here/common.sh"
build=$root/build/default
old=
new=
corpus=
cache=
generator=
jobs=4
while getopts o:k:b:d:c:g:j: option; do
    case $option in
    o) old=$(realpath "$OPTARG") ;;
    k) new=$(realpath "$OPTARG") ;;
    b) build=$OPTARG ;;
    d) corpus=$(mkdir -p "$OPTARG" && cd "$OPTARG" && pwd) ;;
    c) cache=$(cd "$OPTARG" && pwd) ;;
    g) generator=$(realpath "$OPTARG") ;;
    j) jobs=$OPTARG ;;
    *) exit 2 ;;
    esac
done
[ -n "$old" ] || { echo "usage: $0 -o OLD_KOVA [-k NEW_KOVA] [-b BUILD_DIR] [-d CORPUS_DIR] [-c WEKA_CACHE] [-g GENERATOR] [-j JOBS]" >&2; exit 2; }
new=${new:-$build/tools/kova/kova.exe}
a2d=$build/tools/arff2dat/arff2dat
[ -x "$new" ] && [ -x "$a2d" ] || cmake --build "$build" --target kova arff2dat
jar=${WEKA_JAR:-/usr/share/java/weka.jar}
wekadir=/usr/share/doc/weka/examples
work=$(mktemp -d /tmp/ondrel-same-rules-XXXXXX)
[ -n "$corpus" ] || corpus=$work/corpus
trap 'kill ${sinkpid:-} 2>/dev/null; rm -rf "$work"' EXIT

# The corpus: one line "NAME TRAIN TEST" per case in $corpus/cases, the files beside it.
makeCorpus() {
    mkdir -p "$corpus/files"
    cd "$corpus/files"
    : >"$corpus/cases.new"
    for file in "$root"/examples/*.dat; do
        name=$(basename "$file" .dat)
        cp "$file" "sample.$name.dat"
        echo "sample.$name sample.$name -" >>"$corpus/cases.new"
    done
    [ -f "$jar" ] || { echo "no Weka at $jar (apt-get install weka)" >&2; exit 1; }
    for name in $wekaSets; do
        options=$(recipe "$name")
        for seed in 1 2 3; do
            for f in 1 2 3 4 5 6 7 8 9 10; do
                stem=weka.$name.$seed.$f
                for part in train test; do
                    arff=$cache/$name.$seed/$part$f.arff
                    if [ -z "$cache" ] || [ ! -f "$arff" ]; then
                        arff=$work/$part.arff
                        invert=
                        [ $part = test ] || invert=-V
                        java -cp "$jar" weka.filters.supervised.instance.StratifiedRemoveFolds \
                            -S "$seed" -N 10 -F "$f" $invert -c last -i "$wekadir/$name.arff" \
                            -o "$arff"
                    fi
                    # shellcheck disable=SC2086
                    "$a2d" -q -f $options -o "$stem.$part.dat" "$arff"
                    [ "$seed.$f.$part" = 1.1.train ] || continue
                    # This fold again with every report listing on: the search's steps.
                    # shellcheck disable=SC2086
                    "$a2d" -q -f $options --verbosity on,on,on,on,on -o "$stem.verbose.dat" \
                        "$arff"
                    echo "$stem.verbose $stem.verbose -" >>"$corpus/cases.new"
                done
                echo "$stem $stem.train $stem.test" >>"$corpus/cases.new"
            done
        done
        echo "corpus: $name made" >&2
    done
    if [ -n "$generator" ]; then
        for seed in 1 2 3; do
            "$generator" "$work/generated" --sizes 4000,16000 --seed "$seed" >/dev/null
            options=$(recipe generated)
            # shellcheck disable=SC2086
            "$a2d" -q -f $options -o "generated.$seed.test.dat" "$work/generated/test_clean.arff"
            for n in 4000 16000; do
                # shellcheck disable=SC2086
                "$a2d" -q -f $options -o "generated.$seed.$n.dat" "$work/generated/train_$n.arff"
                echo "generated.$seed.$n generated.$seed.$n generated.$seed.test" \
                    >>"$corpus/cases.new"
            done
        done
    fi
    mv "$corpus/cases.new" "$corpus/cases"
}

[ -s "$corpus/cases" ] || makeCorpus

startSink "$work/port"
sink=$(cat "$work/port")

# One case with one KOVA in the directory $2/$1: learn, recognise, the times masked.
learnCase() {
    local kova=$1 dir=$2 train=$3 test=$4
    mkdir -p "$dir"
    cd "$dir"
    cp "$corpus/files/$train.dat" .
    "$kova" server "$sink" learn "$train" >/dev/null || echo "learning failed" >>failed
    if [ "$test" != - ] && [ -f "$train.rul" ]; then
        cp "$corpus/files/$test.dat" .
        "$kova" server "$sink" recognum "$test" "$train" >/dev/null ||
            echo "recognition failed" >>failed
    fi
    for report in *.out *.rec; do
        [ -f "$report" ] || continue
        sed -E 's/(read in|time:) [0-9]+\.[0-9]+ s/\1 T s/' "$report" >"$report.masked"
        rm "$report"
    done
    rm -f ./*.dat
}

# Compares the two runs of a case: says "same" only when they are, so that a case whose
# comparison broke off counts as differing.
compareCase() {
    local name=$1 train=$2 test=$3
    learnCase "$old" "$work/old/$name" "$train" "$test"
    learnCase "$new" "$work/new/$name" "$train" "$test"
    if ! diff -r "$work/old/$name" "$work/new/$name" >"$work/$name.diff" 2>&1; then
        echo "$name differs:"
        head -20 "$work/$name.diff"
    else
        rm -rf "$work/old/$name" "$work/new/$name" "$work/$name.diff"
        echo "$name same"
    fi
}

echo "old KOVA $old, new KOVA $new; corpus $corpus ($(wc -l <"$corpus/cases") files)"
running=0
while read -r name train test; do
    compareCase "$name" "$train" "$test" >"$work/$name.result" &
    running=$((running + 1))
    if [ $running -ge "$jobs" ]; then
        wait -n
        running=$((running - 1))
    fi
done <"$corpus/cases"
for pid in $(jobs -p); do [ "$pid" = "$sinkpid" ] || wait "$pid"; done
total=0
same=0
while read -r name _; do
    total=$((total + 1))
    if grep -qx "$name same" "$work/$name.result"; then
        same=$((same + 1))
    else
        grep -q . "$work/$name.result" || echo "$name: the comparison broke off"
        cat "$work/$name.result"
    fi
done <"$corpus/cases"
echo "$same of $total files learned the same (rule files, reports, recognition)"
[ "$same" -eq "$total" ]
