#pragma once

#include "experiment/Experiment.h"

#include <QList>
#include <QString>

#include <optional>

// One unit of an experiment: the fold of one repetition of one data file under one variant.
// Units are numbered from 0 in this order: data file, then variant, then repetition, then
// fold, the last changing fastest. dataFile and variant are indexes from 0 into the
// experiment's lists; repetition and fold count from 1.
struct ExperimentUnit
{
    int index = 0;
    int dataFile = 0;
    int variant = 0;
    int repetition = 1;
    int fold = 1;

    bool operator==(const ExperimentUnit &other) const = default;

    // The unit of that index; index must lie from 0 to experiment.unitCount() - 1.
    static ExperimentUnit at(const Experiment &experiment, int index);
    static int indexOf(const Experiment &experiment, int dataFile, int variant, int repetition,
                       int fold);
    static QList<ExperimentUnit> all(const Experiment &experiment);
    // The indexes that a text of ranges such as "0-4,7,9-12" names, in its order; nullopt
    // when it is not such a text.
    static std::optional<QList<int>> indexesIn(const QString &ranges);

    // "data2_variant1_rep3_fold10": the unit's name in the experiment's folder.
    QString name() const;
    // "vote.dat, maxstar 10, repetition 3, fold 10": the unit as the user reads it.
    QString description(const Experiment &experiment) const;
};
