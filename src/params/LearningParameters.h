#pragma once

#include <QByteArray>
#include <QList>

#include <array>

// The editable values of a data file's parameter statements. Numbers stay the text that stood
// in the file; each default is the value KOVA assumes when the statement is missing.
struct LearningParameters
{
    // Index into `verbosity`, in the order of the statement's fields.
    enum VerbosityFlag {
        Objects,
        Examples,
        ClauseSelection,
        GeneratedClauses,
        ClausesConsistentAndRangeRestricted,
        VerbosityFlagCount
    };

    QByteArray maxstar = "5";
    QByteArray consistent = "1";
    QByteArray max_ps = "15";
    bool recursion = true;
    std::array<bool, VerbosityFlagCount> verbosity{true, true, true, true, true};
    // Criterion entries such as "poscov,max,0.5": name, goal, tolerance.
    QList<QByteArray> best_lef;
    QList<QByteArray> ps_lef;
    // Whole statement texts, in the order they are listed.
    QList<QByteArray> starting_assertions;

    bool operator==(const LearningParameters &other) const = default;
};

// The criterion names offered for best_lef and ps_lef entries, in the order they are offered.
const QList<QByteArray> &criterionNames();
