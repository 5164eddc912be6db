#pragma once

#include "experiment/SlurmSettings.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// One parameter variant of an experiment: a name and the statements that replace the data
// file's own (see params/ParameterVariant.h).
struct ExperimentVariant
{
    QString name;
    QList<QByteArray> statements;

    bool operator==(const ExperimentVariant &other) const = default;
};

// An experiment: every data file under every variant, cross-validated with k folds, r times
// over, each repetition on its own reproducible shuffle of the objects. It expands into
// dataFiles × variants × repetitions × folds independent units (ExperimentUnit).
struct Experiment
{
    static constexpr int formatVersion = 1;
    static constexpr int defaultRepetitions = 10;
    static constexpr int defaultFolds = 10;
    static constexpr int maxRepetitions = 100;
    static constexpr int minFolds = 2;
    static constexpr int maxFolds = 100;
    static constexpr double defaultSignificance = 0.05;
    // The most units an experiment may have: ten million units of even a tenth of a second
    // each are more than a week of one machine, and the plan of a run and its records stay
    // within a few gigabytes of memory.
    static constexpr qint64 maxUnits = 10'000'000;

    QString filePath;      // the experiment file, absolute; empty until it is saved
    QStringList dataFiles; // absolute paths
    QList<ExperimentVariant> variants;
    int baseline = 0; // index into variants
    int repetitions = defaultRepetitions;
    int folds = defaultFolds;
    quint32 seed = 1;
    double significance = defaultSignificance;
    // The marks against the baseline on each data file: each variant's own test at the
    // significance, or with Holm's step-down correction across the variants compared with the
    // baseline there, so that the chance of any false mark on a data file stays at the level.
    bool holmCorrection = false;
    QString folder;      // where the partitions, units and result records go, absolute
    QString folderGiven; // the folder as the experiment file names it; empty for the default
    // Other users may change the folder on purpose (a group's folder on a cluster); otherwise
    // a folder that is not its user's alone is refused.
    bool sharedFolder = false;
    SlurmSettings slurm; // where it runs, and what its units ask of a cluster

    // In 64 bits: the lists alone can make more units than an int holds. An experiment that
    // passed ExperimentFile's checks has at most maxUnits, so a unit's index fits an int.
    qint64 unitCount() const
    {
        return qint64(dataFiles.size()) * qint64(variants.size()) * repetitions * folds;
    }
    // What makes the units what they are; the significance, the baseline and the correction
    // are not part of it.
    bool sameUnits(const Experiment &other) const
    {
        return dataFiles == other.dataFiles && variants == other.variants &&
               repetitions == other.repetitions && folds == other.folds && seed == other.seed;
    }
};
