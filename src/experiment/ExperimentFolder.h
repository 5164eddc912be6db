#pragma once

#include "experiment/Experiment.h"
#include "experiment/ExperimentFile.h"
#include "experiment/ExperimentUnit.h"
#include "experiment/UnitRecord.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The experiment's folder as a whole: made ready before units run, read afterwards. A folder
// belongs to one experiment: its copy of the experiment (experiment.json) and the digests of
// the data files it was made from say which.
namespace ExperimentFolder {

// What to do with the records of units that the folder holds and the experiment no longer
// has (a data file, variant or repetition removed or changed, another seed or folds).
enum class Removed { Refuse, Drop };

// How the experiment differs from the one its folder holds. An experiment grows by data
// files and variants added after the ones it had, and by repetitions: its units keep their
// names, so every finished unit whose data file, variant, repetition, fold, folds and seed are
// unchanged keeps its record, and only the new units run.
struct Change
{
    QStringList removed;       // what the folder holds and the experiment no longer has
    qint64 droppedRecords = 0; // the records of those units
};
// Empty when the folder holds no experiment yet, or its copy cannot be read.
Change changeFrom(const Experiment &experiment);

// Makes the folder ready for the experiment's units: creates it, or checks that the one there
// holds this experiment's units, or fewer of them (see Change), and nothing else; then writes
// the experiment's copy. Records of units the experiment no longer has are refused with a
// reason, or with Removed::Drop removed, together with the partitions they were made from.
// Nothing is created when the plan is too large for this machine's memory.
QList<ExperimentFile::Problem> prepare(const Experiment &experiment,
                                       Removed removed = Removed::Refuse);
// Why this process's memory cannot hold the plan of a run of the experiment (its pending
// units and the records its report reads); empty when it can.
QString planTooLarge(const Experiment &experiment);

// The experiment that the folder holds, from its copy.
ExperimentFile::Parsed open(const QString &folder);

// The digests of the data files that the folder's copy recorded when the experiment began,
// in the experiment's order; empty when it has none.
QStringList dataFileDigests(const QString &folder);

// The unit's record; nullopt where there is none, it cannot be read, or it is another unit's.
std::optional<UnitRecord> record(const Experiment &experiment, const ExperimentUnit &unit);
// Each unit's record, by unit index; nullopt where there is none (or it cannot be read).
QList<std::optional<UnitRecord>> records(const Experiment &experiment);
// The units that have no record of success: those a run still has to do.
QList<int> pendingUnits(const Experiment &experiment);

} // namespace ExperimentFolder
