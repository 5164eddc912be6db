#pragma once

#include "experiment/Experiment.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The experiment file: JSON, versioned (see doc/experiments.md). Relative paths in it are
// taken from the file's own folder.
namespace ExperimentFile {

// What is wrong, where: the file (the experiment file or a data file it names; empty for a
// set-up made in the window), the place in it ("line 3, column 7", "variant \"ten\", statement
// 1", counted from 1) and why.
struct Problem
{
    QString file;
    QString place;
    QString reason;
    int variant = -1; // the variant the problem lies in, from 0; -1 for none

    QString text() const;
    bool operator==(const Problem &other) const = default;
};

struct Parsed
{
    Experiment experiment;
    QList<Problem> problems; // empty when the experiment can run
};

// Reads the text as the experiment file at filePath (absolute). Checks the text alone; the
// data files are checked by checkDataFiles(). Every problem is given, not only the first.
Parsed parse(const QByteArray &text, const QString &filePath);
// Reads the file and checks it together with its data files, every problem at once.
Parsed read(const QString &filePath);
// Each data file must be a regular file that can be read, be named once (a link to another
// counts as the same file) and, when countObjects, hold at least as many objects as folds.
QList<Problem> checkDataFiles(const Experiment &experiment, bool countObjects = true);
// Every problem of an experiment made in the window, as read() would find them in its file
// and data files; the set-up's own problems name no file.
QList<Problem> check(const Experiment &experiment);

// The file's text: data files relative to the file's folder where they lie below it, the
// results folder always relative to it. A name holding bytes that are not UTF-8 is written
// with a JSON escape \udcXX for each such byte XX (see platform/FileName.h), which parse()
// reads back as the same bytes.
QByteArray toJson(const Experiment &experiment, const QString &filePath);
// The default results folder beside the experiment file: "<stem>_experiment".
QString defaultFolder(const QString &filePath);

} // namespace ExperimentFile
