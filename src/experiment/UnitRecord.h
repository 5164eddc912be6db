#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What one unit gave: written once, atomically, into the experiment's folder when the unit
// has ended, successfully or not. A unit without a record has not run, or was stopped.
struct UnitRecord
{
    static constexpr int formatVersion = 1;

    int unit = 0; // the unit's index
    QString dataFile;
    QString variant;
    int repetition = 1;
    int fold = 1;
    bool succeeded = false;
    QString failure; // why not, in the words of the run and of the tool

    int trainingObjects = 0; // in the fold's files
    int testingObjects = 0;
    int objects = 0; // recognised with a known concept value
    int correct = 0;
    // Rows the given concept value, columns the predicted one, in the order of `concepts`.
    QStringList concepts;
    QList<QList<int>> confusion;
    int rules = 0;
    int literals = 0;
    double learningSeconds = 0;
    double recognitionSeconds = 0;
    int learningExit = -1; // the tool's exit code; -1 when it did not run or exit
    int recognitionExit = -1;

    double accuracy() const { return objects > 0 ? 100.0 * correct / objects : 0; }
    double seconds() const { return learningSeconds + recognitionSeconds; }

    QByteArray toJson() const;
    static std::optional<UnitRecord> fromJson(const QByteArray &json);
    // Writes beside the path and renames over it, so that a reader sees the whole record or
    // none. False when it cannot be written.
    bool write(const QString &path) const;
    static std::optional<UnitRecord> read(const QString &path);

    bool operator==(const UnitRecord &other) const = default;
};
