/*
 * Helpers for tests of the tools: they locate the programs and examples through paths fixed at
 * build time, prepare input files, and read data and rule files back. The readers use a few
 * regular expressions of their own, so covers() can test a rule against an object without calling
 * the tools' parser. Lines that do not fit the expected form are skipped, not reported.
 */
#include "tools/ToolFixtures.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace ToolFixtures {

QString examplesDir()
{
    return QStringLiteral(ONDREL_EXAMPLES_DIR);
}

QString kovaPath()
{
    return QStringLiteral(ONDREL_KOVA_PATH);
}

QString peltrixPath()
{
    return QStringLiteral(ONDREL_PELTRIX_PATH);
}

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

bool makeInput(const QString &path, const QByteArray &bytes)
{
    // Empty bytes mean that no input is wanted, so nothing is created and that counts as success.
    if (bytes.isEmpty())
        return true;
    if (bytes == directoryMark)
        return QDir().mkpath(path);
    return writeFile(path, bytes);
}

QString copyExample(const QString &name, const QString &dir)
{
    const QString target = dir + QLatin1Char('/') + name;
    // QFile::copy() does not overwrite, so an earlier copy has to go first.
    QFile::remove(target);
    QFile::copy(examplesDir() + QLatin1Char('/') + name, target);
    // Cuts four characters, so the name needs a three-letter extension: train.dat gives the path
    // ending in train.
    return target.left(target.size() - 4);
}

QList<DataObject> readObjects(const QByteArray &text)
{
    static const QRegularExpression objectLine(
        QStringLiteral(R"(^\s*object\(([a-z][A-Za-z0-9_]*),\[(.*)\]\)\.\s*$)"));
    static const QRegularExpression fact(
        QStringLiteral(R"(([a-z][A-Za-z0-9_]*)\(([^,()]+)\)=\.([^,\]]+))"));
    QList<DataObject> objects;
    for (const QByteArray &line : text.split('\n')) {
        const auto match = objectLine.match(QString::fromLatin1(line).trimmed());
        if (!match.hasMatch())
            continue;
        DataObject object;
        object.id = match.captured(1);
        auto facts = fact.globalMatch(match.captured(2));
        while (facts.hasNext()) {
            const auto f = facts.next();
            // Facts about any other object than the line's own are left out.
            if (f.captured(2) == object.id)
                object.facts.insert(f.captured(1), f.captured(3));
        }
        objects.append(object);
    }
    return objects;
}

QByteArray parameterPart(const QByteArray &text)
{
    const qsizetype at = text.indexOf("\nobject(");
    // Keeps the line end before the first object. An object on the very first line has none before
    // it and gives an empty result.
    return at < 0 ? QByteArray() : text.left(at + 1);
}

QList<Rule> readRules(const QByteArray &text)
{
    static const QRegularExpression head(
        QStringLiteral(R"(^([a-z][A-Za-z0-9_]*)\([A-Z_][A-Za-z0-9_]*\)=\.(\S+)$)"));
    QList<Rule> rules;
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const auto match = head.match(QString::fromLatin1(lines[i]).trimmed());
        const QString body = QString::fromLatin1(lines[i + 1]).trimmed();
        if (!match.hasMatch() || !body.startsWith(QLatin1String(":- ")) ||
            !body.endsWith(QLatin1Char('.')))
            continue;
        Rule rule;
        rule.descriptor = match.captured(1);
        rule.value = match.captured(2);
        // Drops the leading ":- " and the final full stop: ":- a, b." has 8 characters, and the 4
        // from position 3 are "a, b".
        rule.conditions = body.mid(3, body.size() - 4).split(QStringLiteral(", "));
        rules.append(rule);
    }
    return rules;
}

bool covers(const Rule &rule, const DataObject &object)
{
    static const QRegularExpression equals(
        QStringLiteral(R"(^([a-z][A-Za-z0-9_]*)\(X\)=\.(\S+)$)"));
    static const QRegularExpression range(
        QStringLiteral(R"(^([a-z][A-Za-z0-9_]*)\(X\) in (\S+)\.\.(\S+)$)"));
    for (const QString &condition : rule.conditions) {
        if (const auto m = equals.match(condition); m.hasMatch()) {
            // A missing fact reads as an empty string, which cannot equal the value in the
            // condition, so the rule does not cover the object.
            if (object.facts.value(m.captured(1)) != m.captured(2))
                return false;
            continue;
        }
        const auto m = range.match(condition);
        // A condition of neither form, or a range on a fact the object lacks, counts as not met.
        if (!m.hasMatch() || !object.facts.contains(m.captured(1)))
            return false;
        const double value = object.facts.value(m.captured(1)).toDouble();
        // Both bounds are inclusive and "*" leaves a side open: 10..* accepts 10 and anything
        // above.
        if ((m.captured(2) != QLatin1String("*") && value < m.captured(2).toDouble()) ||
            (m.captured(3) != QLatin1String("*") && value > m.captured(3).toDouble()))
            return false;
    }
    return true;
}

QStringList leftoverTemporaries(const QString &dir)
{
    return QDir(dir).entryList({QStringLiteral("*.tmp*")}, QDir::Files);
}

} // namespace ToolFixtures
