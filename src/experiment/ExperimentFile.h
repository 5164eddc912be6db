#pragma once

#include "experiment/Experiment.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The experiment file: JSON, versioned (see doc/experiments.md). Relative paths in it are
// taken from the file's own folder.
namespace ExperimentFile {

// What is wrong, where: the file (the experiment file or a data file it names), the place in
// it ("line 3, column 7", "variants[1].statements[0]") and why.
struct Problem
{
    QString file;
    QString place;
    QString reason;

    QString text() const;
    bool operator==(const Problem &other) const = default;
};

struct Parsed
{
    Experiment experiment;
    QList<Problem> problems; // empty when the experiment can run
};

// Reads the text as the experiment file at filePath (absolute). Checks the text alone; the
// data files are checked by checkDataFiles().
Parsed parse(const QByteArray &text, const QString &filePath);
// Reads the file and checks it together with its data files.
Parsed read(const QString &filePath);
// Each data file must exist, be readable and hold at least as many objects as folds.
QList<Problem> checkDataFiles(const Experiment &experiment);
// The problems of an experiment made in the window, as parse() would find them in its file.
QList<Problem> check(const Experiment &experiment);

// The file's text: paths relative to the file's folder where they lie below it.
QByteArray toJson(const Experiment &experiment, const QString &filePath);
// The default results folder beside the experiment file: "<stem>_experiment".
QString defaultFolder(const QString &filePath);

} // namespace ExperimentFile
