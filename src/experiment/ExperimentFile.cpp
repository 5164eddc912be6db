#include "experiment/ExperimentFile.h"

#include "experiment/ObjectShuffle.h"
#include "params/ParameterVariant.h"
#include "platform/FileIo.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QSet>

#include <cmath>
#include <optional>

namespace ExperimentFile {

namespace {

constexpr char formatName[] = "ondrel-experiment";
const QStringList knownKeys{
    QStringLiteral("format"), QStringLiteral("version"), QStringLiteral("dataFiles"),
    QStringLiteral("variants"), QStringLiteral("baseline"), QStringLiteral("repetitions"),
    QStringLiteral("folds"), QStringLiteral("seed"), QStringLiteral("significance"),
    QStringLiteral("folder"), QStringLiteral("runOn"), QStringLiteral("slurm"),
    // Written by the experiment's folder into its copy, and not read from there.
    QStringLiteral("dataFileDigests")};

QString lineAndColumn(const QByteArray &text, qsizetype offset)
{
    const QByteArray before = text.left(offset);
    const qsizetype lineStart = before.lastIndexOf('\n') + 1;
    return QObject::tr("line %1, column %2")
        .arg(before.count('\n') + 1)
        .arg(offset - lineStart + 1);
}

QString absoluteFrom(const QString &folder, const QString &path)
{
    return QDir::cleanPath(QDir(folder).absoluteFilePath(path));
}

class Reader
{
public:
    Reader(const QString &filePath, Parsed &parsed)
        : file(filePath)
        , folder(QFileInfo(filePath).absolutePath())
        , result(parsed)
    {}

    void read(const QJsonObject &root);

private:
    void fail(const QString &place, const QString &reason)
    {
        result.problems << Problem{file, place, reason};
    }
    std::optional<int> integer(const QJsonObject &root, const QString &key, int fallback,
                               qint64 low, qint64 high);
    void readDataFiles(const QJsonValue &value);
    void readVariants(const QJsonValue &value);
    void readBaseline(const QJsonValue &value);

    QString file;
    QString folder;
    Parsed &result;
};

std::optional<int> Reader::integer(const QJsonObject &root, const QString &key, int fallback,
                                   qint64 low, qint64 high)
{
    if (!root.contains(key))
        return fallback;
    const QJsonValue value = root.value(key);
    const double number = value.toDouble(std::nan(""));
    if (!value.isDouble() || number != std::floor(number) || number < double(low) ||
        number > double(high)) {
        fail(key,
             QObject::tr("%1 must be a whole number from %2 to %3").arg(key).arg(low).arg(high));
        return std::nullopt;
    }
    return int(qint64(number));
}

void Reader::readDataFiles(const QJsonValue &value)
{
    const QString key = QStringLiteral("dataFiles");
    if (!value.isArray() || value.toArray().isEmpty()) {
        fail(key, QObject::tr("dataFiles must be a list of one or more data file names"));
        return;
    }
    const QJsonArray files = value.toArray();
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString place = QStringLiteral("%1[%2]").arg(key).arg(i);
        if (!files[i].isString() || files[i].toString().isEmpty()) {
            fail(place, QObject::tr("a data file must be given by its name"));
            continue;
        }
        const QString path = absoluteFrom(folder, files[i].toString());
        if (result.experiment.dataFiles.contains(path))
            fail(place, QObject::tr("%1 is named twice").arg(path));
        result.experiment.dataFiles << path;
    }
}

void Reader::readVariants(const QJsonValue &value)
{
    const QString key = QStringLiteral("variants");
    if (!value.isArray() || value.toArray().isEmpty()) {
        fail(key, QObject::tr("variants must be a list of one or more variants"));
        return;
    }
    const QJsonArray variants = value.toArray();
    QSet<QString> names;
    for (qsizetype i = 0; i < variants.size(); ++i) {
        const QString place = QStringLiteral("%1[%2]").arg(key).arg(i);
        const QJsonObject object = variants[i].toObject();
        if (!variants[i].isObject() || !object.value(QStringLiteral("name")).isString() ||
            object.value(QStringLiteral("name")).toString().trimmed().isEmpty()) {
            fail(place, QObject::tr("a variant needs a name and a list of statements"));
            continue;
        }
        for (const QString &other : object.keys()) {
            if (other != QStringLiteral("name") && other != QStringLiteral("statements"))
                fail(place + QLatin1Char('.') + other,
                     QObject::tr("%1 is not a key of a variant").arg(other));
        }
        ExperimentVariant variant;
        variant.name = object.value(QStringLiteral("name")).toString();
        if (names.contains(variant.name))
            fail(place + QStringLiteral(".name"),
                 QObject::tr("the name %1 is given to two variants").arg(variant.name));
        names << variant.name;
        const QJsonValue statements = object.value(QStringLiteral("statements"));
        if (!statements.isArray() && !statements.isUndefined()) {
            fail(place + QStringLiteral(".statements"),
                 QObject::tr("statements must be a list of texts"));
            continue;
        }
        const QJsonArray list = statements.toArray();
        for (qsizetype s = 0; s < list.size(); ++s) {
            if (!list[s].isString()) {
                fail(QStringLiteral("%1.statements[%2]").arg(place).arg(s),
                     QObject::tr("a statement must be a text"));
                continue;
            }
            variant.statements << list[s].toString().toUtf8();
        }
        if (const VariantProblem problem = variantProblem(variant.statements); problem.index >= 0)
            fail(QStringLiteral("%1.statements[%2]").arg(place).arg(problem.index), problem.reason);
        result.experiment.variants << variant;
    }
}

void Reader::readBaseline(const QJsonValue &value)
{
    if (value.isUndefined())
        return;
    const QString name = value.toString();
    for (qsizetype i = 0; i < result.experiment.variants.size(); ++i) {
        if (result.experiment.variants[i].name == name) {
            result.experiment.baseline = int(i);
            return;
        }
    }
    fail(QStringLiteral("baseline"),
         QObject::tr("the baseline must be the name of one of the variants"));
}

void Reader::read(const QJsonObject &root)
{
    Experiment &experiment = result.experiment;
    experiment.filePath = file;
    if (root.value(QStringLiteral("format")).toString() != QLatin1String(formatName)) {
        fail(QStringLiteral("format"),
             QObject::tr("format must be \"%1\"").arg(QLatin1String(formatName)));
        return;
    }
    if (root.value(QStringLiteral("version")).toDouble() != Experiment::formatVersion) {
        fail(QStringLiteral("version"), QObject::tr("only version %1 of the format can be read")
                                            .arg(Experiment::formatVersion));
        return;
    }
    for (const QString &key : root.keys()) {
        if (!knownKeys.contains(key))
            fail(key, QObject::tr("%1 is not a key of an experiment").arg(key));
    }
    readDataFiles(root.value(QStringLiteral("dataFiles")));
    readVariants(root.value(QStringLiteral("variants")));
    readBaseline(root.value(QStringLiteral("baseline")));
    if (auto value = integer(root, QStringLiteral("repetitions"), Experiment::defaultRepetitions, 1,
                             Experiment::maxRepetitions))
        experiment.repetitions = *value;
    if (auto value = integer(root, QStringLiteral("folds"), Experiment::defaultFolds,
                             Experiment::minFolds, Experiment::maxFolds))
        experiment.folds = *value;
    if (root.contains(QStringLiteral("seed"))) {
        const double seed = root.value(QStringLiteral("seed")).toDouble(-1);
        if (seed < 0 || seed > 4294967295.0 || seed != std::floor(seed))
            fail(QStringLiteral("seed"),
                 QObject::tr("seed must be a whole number from 0 to 4294967295"));
        else
            experiment.seed = quint32(seed);
    }
    if (root.contains(QStringLiteral("significance"))) {
        const double level = root.value(QStringLiteral("significance")).toDouble(-1);
        if (!(level > 0 && level < 1))
            fail(QStringLiteral("significance"),
                 QObject::tr("significance must be a number between 0 and 1, such as 0.05"));
        else
            experiment.significance = level;
    }
    const QJsonValue folderValue = root.value(QStringLiteral("folder"));
    if (!folderValue.isUndefined() && (!folderValue.isString() || folderValue.toString().isEmpty()))
        fail(QStringLiteral("folder"), QObject::tr("folder must be the name of a folder"));
    experiment.folder = folderValue.isString() && !folderValue.toString().isEmpty()
                            ? absoluteFrom(folder, folderValue.toString())
                            : defaultFolder(file);
    QStringList clusterProblems;
    experiment.slurm = SlurmSettings::fromJson(root, clusterProblems);
    for (const QString &problem : clusterProblems)
        fail(QStringLiteral("slurm"), problem);
}

QString relativeWhereBelow(const QDir &base, const QString &path)
{
    const QString relative = base.relativeFilePath(path);
    return relative.startsWith(QStringLiteral("../")) || relative == QStringLiteral("..")
               ? path
               : relative;
}

} // namespace

QString Problem::text() const
{
    QString text = file;
    if (!place.isEmpty())
        text += QStringLiteral(": ") + place;
    return text + QStringLiteral(": ") + reason;
}

Parsed parse(const QByteArray &text, const QString &filePath)
{
    Parsed parsed;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError) {
        parsed.problems << Problem{filePath, lineAndColumn(text, error.offset),
                                   error.errorString()};
        return parsed;
    }
    if (!document.isObject()) {
        parsed.problems << Problem{filePath, QString(),
                                   QObject::tr("an experiment is a JSON object")};
        return parsed;
    }
    Reader(filePath, parsed).read(document.object());
    return parsed;
}

Parsed read(const QString &givenPath)
{
    const QString filePath = QFileInfo(givenPath).absoluteFilePath();
    const FileIo::ReadResult file = FileIo::readWholeFile(filePath);
    if (file.status != FileIo::ReadStatus::Ok) {
        Parsed parsed;
        parsed.problems << Problem{filePath, QString(),
                                   QFileInfo::exists(filePath)
                                       ? QObject::tr("the file cannot be read")
                                       : QObject::tr("the file cannot be found")};
        return parsed;
    }
    Parsed parsed = parse(file.data, filePath);
    if (parsed.problems.isEmpty())
        parsed.problems = checkDataFiles(parsed.experiment);
    return parsed;
}

QList<Problem> checkDataFiles(const Experiment &experiment)
{
    QList<Problem> problems;
    for (const QString &path : experiment.dataFiles) {
        if (!QFileInfo(path).isFile()) {
            problems << Problem{path, QString(), QObject::tr("the data file cannot be found")};
            continue;
        }
        const FileIo::ReadResult data = FileIo::readWholeFile(path);
        if (data.status != FileIo::ReadStatus::Ok) {
            problems << Problem{path, QString(), QObject::tr("the data file cannot be read")};
            continue;
        }
        const qsizetype objects = ObjectShuffle::objectCount(data.data);
        if (objects < experiment.folds)
            problems << Problem{path, QString(),
                                QObject::tr("the data file holds %n object(s), fewer than the %1 "
                                            "folds",
                                            nullptr, int(objects))
                                    .arg(experiment.folds)};
    }
    return problems;
}

QList<Problem> check(const Experiment &experiment)
{
    const QString path = experiment.filePath.isEmpty()
                             ? QDir::current().absoluteFilePath(QStringLiteral("experiment.json"))
                             : experiment.filePath;
    Parsed parsed = parse(toJson(experiment, path), path);
    if (parsed.problems.isEmpty())
        parsed.problems = checkDataFiles(experiment);
    return parsed.problems;
}

QByteArray toJson(const Experiment &experiment, const QString &filePath)
{
    const QDir base = QFileInfo(filePath).absoluteDir();
    QJsonObject root;
    root.insert(QStringLiteral("format"), QLatin1String(formatName));
    root.insert(QStringLiteral("version"), Experiment::formatVersion);
    QJsonArray files;
    for (const QString &path : experiment.dataFiles)
        files.append(relativeWhereBelow(base, path));
    root.insert(QStringLiteral("dataFiles"), files);
    QJsonArray variants;
    for (const ExperimentVariant &variant : experiment.variants) {
        QJsonArray statements;
        for (const QByteArray &statement : variant.statements)
            statements.append(QString::fromUtf8(statement));
        variants.append(QJsonObject{{QStringLiteral("name"), variant.name},
                                    {QStringLiteral("statements"), statements}});
    }
    root.insert(QStringLiteral("variants"), variants);
    if (experiment.baseline >= 0 && experiment.baseline < experiment.variants.size())
        root.insert(QStringLiteral("baseline"), experiment.variants[experiment.baseline].name);
    root.insert(QStringLiteral("repetitions"), experiment.repetitions);
    root.insert(QStringLiteral("folds"), experiment.folds);
    root.insert(QStringLiteral("seed"), qint64(experiment.seed));
    root.insert(QStringLiteral("significance"), experiment.significance);
    if (!experiment.folder.isEmpty() && experiment.folder != defaultFolder(filePath))
        root.insert(QStringLiteral("folder"), relativeWhereBelow(base, experiment.folder));
    experiment.slurm.addTo(root);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

QString defaultFolder(const QString &filePath)
{
    const QFileInfo info(filePath);
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() +
           QStringLiteral("_experiment");
}

} // namespace ExperimentFile
