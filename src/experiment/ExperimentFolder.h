#pragma once

#include "experiment/Experiment.h"
#include "experiment/ExperimentFile.h"
#include "experiment/ExperimentUnit.h"
#include "experiment/UnitRecord.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class FolderLock;

// The experiment's folder as a whole: made ready before units run, read afterwards. A folder
// belongs to one experiment: its copy of the experiment (experiment.json) and the digests of
// the data files it was made from say which. No symbolic link inside it is ever followed, and
// every file in it is written whole or not at all.
namespace ExperimentFolder {

// Makes the folder ready for the experiment's units: creates it, or checks that the one there
// holds this experiment's units (the same data files, unchanged, variants, repetitions,
// folds and seed) and nothing else; then writes the experiment's copy where it changes. A
// folder that other users may change is refused unless the experiment declares it shared, and
// so is one that holds a symbolic link where the run's files go. With a lock, the folder is
// locked first (held by the caller while its run lasts): one that another run uses is refused.
// Problems say why not.
QList<ExperimentFile::Problem> prepare(const Experiment &experiment, FolderLock *lock = nullptr);

// The experiment that the folder holds, from its copy.
ExperimentFile::Parsed open(const QString &folder);

// Each unit's record, by unit index; nullopt where there is none or it cannot be read. A
// record file that is there but cannot be used (empty, cut short, not a record of its unit)
// counts as not run, and a warning says which.
QList<std::optional<UnitRecord>> records(const Experiment &experiment,
                                         QStringList *warnings = nullptr);
// The units that have no record of success: those a run still has to do.
QList<int> pendingUnits(const Experiment &experiment, QStringList *warnings = nullptr);

std::optional<UnitRecord> readRecord(const Experiment &experiment, const ExperimentUnit &unit);
// Writes the record of its unit into the folder, whole; false with the reason in error.
bool writeRecord(const Experiment &experiment, const UnitRecord &record, QString *error = nullptr);
void removeRecord(const Experiment &experiment, const ExperimentUnit &unit);

} // namespace ExperimentFolder
