#pragma once

#include "experiment/CrossValidationTables.h"
#include "experiment/Experiment.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// Where exported results come from, written at the head of every export so that a table
// found later still says what made it. Each line is a row whose first cell begins with "#":
// spreadsheets show the lines as text above the tables, and readers that skip "#" lines
// (pandas' comment="#", R's comment.char) read the tables alone (see doc/experiments.md).
struct ExportProvenance
{
    struct DataFile
    {
        QString path;
        QString digest; // SHA-256, hexadecimal; empty when the file cannot be read
    };

    QString kind;    // "cross-validation" or "experiment"
    QString program; // name and version of the program that wrote the export
    QDateTime date;
    QList<DataFile> dataFiles;
    QList<ExperimentVariant> variants;
    bool seeded = false; // a cross-validation's folds are PELTRIX's, made without a seed
    quint32 seed = 0;
    int repetitions = 1;
    int folds = 0;

    // The experiment's data files with the digests its results folder recorded, its variants,
    // seed, repetitions and folds.
    static ExportProvenance of(const Experiment &experiment);
    // The SHA-256 of the file's bytes, hexadecimal; empty when it cannot be read.
    static QString digestOf(const QString &path);

    CrossValidationTables::Table rows() const;
    // The rows as CrossValidationTables writes tables, with the empty line that parts them
    // from the tables written after them.
    QByteArray csvHead() const;
};
