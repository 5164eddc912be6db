#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// Helpers on the tools' files, independent of the tools' own code.
namespace ToolFixtures {

QString examplesDir();
QString kovaPath();
QString peltrixPath();

QByteArray readFile(const QString &path);
bool writeFile(const QString &path, const QByteArray &bytes);
// Input of a bad-input case: empty bytes leave the file missing, directoryMark makes a
// directory of that name, anything else is written as the file.
inline constexpr char directoryMark[] = "<directory>";
bool makeInput(const QString &path, const QByteArray &bytes);
// Copies a sample file into dir; returns the copy's path without ".dat".
QString copyExample(const QString &name, const QString &dir);

struct DataObject
{
    QString id;
    QHash<QString, QString> facts; // "outlook" -> "sunny" (facts about the object itself)
};
// The object statements of a data file, in file order.
QList<DataObject> readObjects(const QByteArray &text);
// Every line before the first object statement.
QByteArray parameterPart(const QByteArray &text);

struct Rule
{
    QString descriptor; // head descriptor, e.g. play
    QString value;      // head value
    QStringList conditions;
};
QList<Rule> readRules(const QByteArray &text);
// Whether a rule over the head's own variable covers the object; conditions "d(X)=.v" and
// "d(X) in LOW..HIGH".
bool covers(const Rule &rule, const DataObject &object);

// Files in dir whose names contain ".tmp": what an interrupted write would leave.
QStringList leftoverTemporaries(const QString &dir);

} // namespace ToolFixtures
