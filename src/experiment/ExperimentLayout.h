#pragma once

#include "experiment/ExperimentUnit.h"

#include <QString>

// Where an experiment's files lie in its folder. Every name below the folder is made here
// from indexes, never from the data files' or the variants' names:
//
//   experiment.json                      the experiment as it runs, to resume it
//   partitions/data<D>_rep<R>/           one repetition of one data file, made once
//       data.dat                         the data file with its objects shuffled
//       data.txt                         PELTRIX's partition report
//       data_fold<F>_train.dat, data_fold<F>_test.dat
//   units/<unit name>/                   one unit's working folder
//       train.dat, test.dat              the fold's files with the variant applied
//       train.out, train.rul, test.rec   KOVA's files
//   records/<unit name>.json             the unit's result record (UnitRecord)
//
// A partition folder appears whole (it is made under another name and renamed), so that one
// that exists is complete.
class ExperimentLayout
{
public:
    explicit ExperimentLayout(const QString &folder)
        : root(folder)
    {}

    QString folder() const { return root; }
    QString experimentCopy() const;
    QString partitionsFolder() const;
    QString partitionFolder(int dataFile, int repetition) const;
    // The shuffled copy PELTRIX partitions; its stem names PELTRIX's files.
    QString partitionDataFile(int dataFile, int repetition) const;
    QString foldFile(int dataFile, int repetition, int fold, const char *part) const;
    QString unitsFolder() const;
    QString unitFolder(const ExperimentUnit &unit) const;
    QString recordsFolder() const;
    QString recordPath(const ExperimentUnit &unit) const;

private:
    QString root;
};
