#pragma once

#include "experiment/Experiment.h"
#include "experiment/ExperimentFile.h"
#include "experiment/UnitRecord.h"

#include <QList>
#include <QString>

#include <optional>

// The experiment's folder as a whole: made ready before units run, read afterwards. A folder
// belongs to one experiment: its copy of the experiment (experiment.json) and the digests of
// the data files it was made from say which.
namespace ExperimentFolder {

// Makes the folder ready for the experiment's units: creates it, or checks that the one there
// holds this experiment's units (the same data files, unchanged, variants, repetitions,
// folds and seed) and nothing else; then writes the experiment's copy. Problems say why not.
QList<ExperimentFile::Problem> prepare(const Experiment &experiment);

// The experiment that the folder holds, from its copy.
ExperimentFile::Parsed open(const QString &folder);

// Each unit's record, by unit index; nullopt where there is none (or it cannot be read).
QList<std::optional<UnitRecord>> records(const Experiment &experiment);
// The units that have no record of success: those a run still has to do.
QList<int> pendingUnits(const Experiment &experiment);

} // namespace ExperimentFolder
