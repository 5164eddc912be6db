#include "experiment/ExperimentFile.h"

#include "experiment/ObjectShuffle.h"
#include "params/ParameterVariant.h"
#include "platform/FileIo.h"
#include "platform/FileName.h"
#include "platform/FileSystem.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <optional>

namespace ExperimentFile {

namespace {

constexpr char formatName[] = "ondrel-experiment";
const QStringList knownKeys{
    QStringLiteral("format"), QStringLiteral("version"), QStringLiteral("dataFiles"),
    QStringLiteral("variants"), QStringLiteral("baseline"), QStringLiteral("repetitions"),
    QStringLiteral("folds"), QStringLiteral("seed"), QStringLiteral("significance"),
    QStringLiteral("holmCorrection"), QStringLiteral("folder"), QStringLiteral("sharedFolder"),
    QStringLiteral("runOn"), QStringLiteral("slurm"),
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

// The path taken from the folder, with "." and ".." resolved as the system resolves them:
// ".." of the root is the root, where QDir::cleanPath would keep "/..".
QString absoluteFrom(const QString &folder, const QString &path)
{
    QString resolved = QDir::cleanPath(QDir(folder).absoluteFilePath(path));
    while (resolved == QLatin1String("/..") || resolved.startsWith(QLatin1String("/../")))
        resolved.remove(0, 3);
    return resolved.isEmpty() ? QStringLiteral("/") : resolved;
}

// "data file 2": a place in dataFiles as the user counts.
QString dataFilePlace(qsizetype index)
{
    return QObject::tr("data file %1").arg(index + 1);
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
    void fail(const QString &place, const QString &reason, int variant = -1)
    {
        result.problems << Problem{file, place, reason, variant};
    }
    std::optional<int> integer(const QJsonObject &root, const QString &key, int fallback,
                               qint64 low, qint64 high);
    void readDataFiles(const QJsonValue &value);
    void readVariants(const QJsonValue &value);
    // False when the statements are not a list at all.
    bool readStatements(const QJsonValue &statements, const QString &place, int number,
                        ExperimentVariant &variant);
    void readBaseline(const QJsonValue &value);
    void readFolder(const QJsonValue &value);
    // A key that is true or false; false where the file is silent.
    bool flag(const QJsonObject &root, const QString &key);
    void checkUnitCount();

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
        const QString place = dataFilePlace(i);
        if (!files[i].isString() || files[i].toString().isEmpty()) {
            fail(place, QObject::tr("a data file must be given by its name"));
            continue;
        }
        const QString path = absoluteFrom(folder, files[i].toString());
        if (result.experiment.dataFiles.contains(path))
            fail(place, QObject::tr("%1 is named twice").arg(FileName::display(path)));
        result.experiment.dataFiles << path;
    }
}

// A variant's place: by its name where it has one of its own, else by its number from 1.
QString variantPlace(qsizetype index, const QString &name, bool nameIsItsOwn)
{
    return nameIsItsOwn ? QObject::tr("variant \"%1\"").arg(name)
                        : QObject::tr("variant %1").arg(index + 1);
}

void Reader::readVariants(const QJsonValue &value)
{
    const QString key = QStringLiteral("variants");
    if (!value.isArray() || value.toArray().isEmpty()) {
        fail(key, QObject::tr("variants must be a list of one or more variants"));
        return;
    }
    const QJsonArray variants = value.toArray();
    QHash<QString, int> uses;
    for (const QJsonValue &variant : variants)
        ++uses[variant.toObject().value(QStringLiteral("name")).toString()];
    QSet<QString> names;
    for (qsizetype i = 0; i < variants.size(); ++i) {
        const int number = int(i);
        const QJsonObject object = variants[i].toObject();
        const QString name = object.value(QStringLiteral("name")).toString();
        const bool named =
            object.value(QStringLiteral("name")).isString() && !name.trimmed().isEmpty();
        const QString place = variantPlace(i, name, named && uses.value(name) == 1);
        if (!variants[i].isObject() || !named) {
            fail(place, QObject::tr("a variant needs a name and a list of statements"), number);
            continue;
        }
        for (const QString &other : object.keys()) {
            if (other != QStringLiteral("name") && other != QStringLiteral("statements"))
                fail(place, QObject::tr("%1 is not a key of a variant").arg(other), number);
        }
        ExperimentVariant variant;
        variant.name = name;
        if (names.contains(variant.name))
            fail(place, QObject::tr("the name %1 is given to two variants").arg(variant.name),
                 number);
        names << variant.name;
        if (!readStatements(object.value(QStringLiteral("statements")), place, number, variant))
            continue;
        result.experiment.variants << variant;
    }
}

bool Reader::readStatements(const QJsonValue &statements, const QString &place, int number,
                            ExperimentVariant &variant)
{
    if (!statements.isArray() && !statements.isUndefined()) {
        fail(place, QObject::tr("statements must be a list of texts"), number);
        return false;
    }
    const auto statementPlace = [&place](qsizetype s) {
        return QObject::tr("%1, statement %2").arg(place).arg(s + 1);
    };
    const QJsonArray list = statements.toArray();
    for (qsizetype s = 0; s < list.size(); ++s) {
        if (!list[s].isString()) {
            fail(statementPlace(s), QObject::tr("a statement must be a text"), number);
            continue;
        }
        variant.statements << list[s].toString().toUtf8();
    }
    if (const VariantProblem problem = variantProblem(variant.statements); problem.index >= 0)
        fail(statementPlace(problem.index), problem.reason, number);
    return true;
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
    experiment.holmCorrection = flag(root, QStringLiteral("holmCorrection"));
    readFolder(root.value(QStringLiteral("folder")));
    experiment.sharedFolder = flag(root, QStringLiteral("sharedFolder"));
    QStringList clusterProblems;
    experiment.slurm = SlurmSettings::fromJson(root, clusterProblems);
    for (const QString &problem : clusterProblems)
        fail(QStringLiteral("slurm"), problem);
    checkUnitCount();
}

bool Reader::flag(const QJsonObject &root, const QString &key)
{
    const QJsonValue value = root.value(key);
    if (!value.isUndefined() && !value.isBool())
        fail(key, QObject::tr("%1 must be true or false").arg(key));
    return value.toBool();
}

void Reader::readFolder(const QJsonValue &value)
{
    const QString key = QStringLiteral("folder");
    Experiment &experiment = result.experiment;
    if (!value.isUndefined() && (!value.isString() || value.toString().isEmpty()))
        fail(key, QObject::tr("folder must be the name of a folder"));
    experiment.folderGiven = value.toString();
    experiment.folder = experiment.folderGiven.isEmpty()
                            ? defaultFolder(file)
                            : absoluteFrom(folder, experiment.folderGiven);
    // The tools read the names of the unit's files back line by line.
    if (experiment.folder.contains(QLatin1Char('\n')))
        fail(key, QObject::tr("the results folder's name must not hold a line break"));
    // Its files are made through Qt, whose names would not be the folder's bytes.
    else if (!FileName::isNamedAlikeByQt(experiment.folder))
        fail(key, QObject::tr("the results folder's name holds bytes that are not UTF-8; name "
                              "another folder with \"folder\""));
}

void Reader::checkUnitCount()
{
    const Experiment &experiment = result.experiment;
    if (experiment.unitCount() <= Experiment::maxUnits)
        return;
    fail(QString(), QObject::tr("the experiment has %1 units, more than the %2 an experiment "
                                "may have (%3 data file(s) × %4 variant(s) × %5 repetition(s) "
                                "× %6 folds)")
                        .arg(experiment.unitCount())
                        .arg(Experiment::maxUnits)
                        .arg(experiment.dataFiles.size())
                        .arg(experiment.variants.size())
                        .arg(experiment.repetitions)
                        .arg(experiment.folds));
}

bool holdsPlace(const QList<Problem> &problems, const QString &place)
{
    return std::any_of(problems.begin(), problems.end(),
                       [&place](const Problem &problem) { return problem.place == place; });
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
    QStringList parts;
    for (const QString &part : {FileName::display(file), place, reason}) {
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(QStringLiteral(": "));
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
    const QString filePath = FileSystem::absoluteName(givenPath);
    const FileIo::ReadResult file = FileIo::readWholeFile(filePath);
    if (file.status != FileIo::ReadStatus::Ok) {
        Parsed parsed;
        parsed.problems << Problem{filePath, QString(),
                                   FileSystem::exists(filePath)
                                       ? QObject::tr("the file cannot be read")
                                       : QObject::tr("the file cannot be found")};
        return parsed;
    }
    Parsed parsed = parse(file.data, filePath);
    parsed.problems << checkDataFiles(parsed.experiment,
                                      !holdsPlace(parsed.problems, QStringLiteral("folds")));
    return parsed;
}

namespace {

// Why the path cannot be one of the experiment's data files; empty when it can.
QString dataFileProblem(const QString &path)
{
    if (!FileSystem::exists(path))
        return QObject::tr("the data file cannot be found");
    if (FileSystem::isDirectory(path))
        return QObject::tr("the data file is a folder, not a file");
    if (!FileSystem::isFile(path))
        return QObject::tr("the data file is not a regular file (a device, a FIFO or a socket)");
    if (!FileSystem::isReadableFile(path))
        return QObject::tr("the data file cannot be read");
    return QString();
}

} // namespace

QList<Problem> checkDataFiles(const Experiment &experiment, bool countObjects)
{
    QList<Problem> problems;
    QHash<QByteArray, QString> named; // the file itself: the name it was first given
    for (const QString &path : experiment.dataFiles) {
        if (const QString why = dataFileProblem(path); !why.isEmpty()) {
            problems << Problem{path, QString(), why};
            continue;
        }
        const QByteArray itself = FileSystem::fileIdentity(path);
        if (const auto first = named.constFind(itself); first != named.constEnd()) {
            if (*first != path)
                problems << Problem{path, QString(),
                                    QObject::tr("the data file is %1 again, through a link")
                                        .arg(FileName::display(*first))};
            continue;
        }
        named.insert(itself, path);
        if (!countObjects)
            continue;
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
    // An unsaved set-up is checked as a file beside the current folder would be; no problem
    // names that file, which the user never made.
    const QString path = experiment.filePath.isEmpty()
                             ? FileSystem::currentDirectory() + QStringLiteral("/experiment.json")
                             : experiment.filePath;
    Parsed parsed = parse(toJson(experiment, path), path);
    for (Problem &problem : parsed.problems) {
        if (problem.file == path)
            problem.file.clear();
    }
    parsed.problems << checkDataFiles(experiment,
                                      !holdsPlace(parsed.problems, QStringLiteral("folds")));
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
    // Only when set: a file that does not use it stays as older versions, which refuse keys
    // they do not know, wrote and read it.
    if (experiment.holmCorrection)
        root.insert(QStringLiteral("holmCorrection"), true);
    // Relative even outside the file's folder, so that the file and its results can move
    // together; the default folder is left out, so that it follows the file's name.
    if (!experiment.folder.isEmpty() && experiment.folder != defaultFolder(filePath))
        root.insert(QStringLiteral("folder"), base.relativeFilePath(experiment.folder));
    if (experiment.sharedFolder)
        root.insert(QStringLiteral("sharedFolder"), true);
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
