#include "experiment/ExperimentFolder.h"

#include "experiment/ExperimentLayout.h"
#include "experiment/ExperimentUnit.h"
#include "platform/FileIo.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QSaveFile>

namespace ExperimentFolder {

namespace {

const QString digestsKey = QStringLiteral("dataFileDigests");

QString digestOf(const QString &path)
{
    const FileIo::ReadResult data = FileIo::readWholeFile(path);
    return data.status == FileIo::ReadStatus::Ok
               ? QString::fromLatin1(
                     QCryptographicHash::hash(data.data, QCryptographicHash::Sha256).toHex())
               : QString();
}

QByteArray copyText(const Experiment &experiment, const QString &copyPath)
{
    QJsonObject root =
        QJsonDocument::fromJson(ExperimentFile::toJson(experiment, copyPath)).object();
    QJsonArray digests;
    for (const QString &path : experiment.dataFiles)
        digests.append(digestOf(path));
    root.insert(digestsKey, digests);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

ExperimentFile::Problem problem(const QString &file, const QString &reason)
{
    return ExperimentFile::Problem{file, QString(), reason};
}

// Why the experiment in the folder's copy is not this one; empty when it is.
QString differenceFrom(const Experiment &experiment, const QString &copyPath)
{
    const FileIo::ReadResult copy = FileIo::readWholeFile(copyPath);
    const QJsonObject root = QJsonDocument::fromJson(copy.data).object();
    ExperimentFile::Parsed held = ExperimentFile::parse(copy.data, copyPath);
    if (copy.status != FileIo::ReadStatus::Ok || !held.problems.isEmpty())
        return QObject::tr("its copy of the experiment cannot be read");
    if (!held.experiment.sameUnits(experiment))
        return QObject::tr("it holds the results of another experiment (other data files, "
                           "variants, repetitions, folds or seed)");
    const QJsonArray digests = root.value(digestsKey).toArray();
    for (qsizetype i = 0; i < experiment.dataFiles.size(); ++i) {
        if (digests.at(i).toString() != digestOf(experiment.dataFiles[i]))
            return QObject::tr("the data file %1 has changed since the experiment began")
                .arg(experiment.dataFiles[i]);
    }
    return QString();
}

} // namespace

QList<ExperimentFile::Problem> prepare(const Experiment &experiment)
{
    const ExperimentLayout layout(experiment.folder);
    const QString copyPath = layout.experimentCopy();
    const QDir folder(experiment.folder);
    if (QFileInfo::exists(copyPath)) {
        if (const QString why = differenceFrom(experiment, copyPath); !why.isEmpty())
            return {problem(
                experiment.folder,
                QObject::tr("the folder cannot take this experiment's results: %1").arg(why))};
    } else if (folder.exists() &&
               !folder.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        return {problem(experiment.folder,
                        QObject::tr("the folder holds other files; choose an empty or new "
                                    "folder for the experiment's results"))};
    }
    for (const QString &path : {experiment.folder, layout.partitionsFolder(), layout.unitsFolder(),
                                layout.recordsFolder()}) {
        if (!QDir().mkpath(path))
            return {problem(path, QObject::tr("the folder cannot be created"))};
    }
    QSaveFile copy(copyPath);
    const QByteArray text = copyText(experiment, copyPath);
    if (!copy.open(QIODevice::WriteOnly) || copy.write(text) != text.size() || !copy.commit())
        return {problem(copyPath, QObject::tr("the file cannot be written"))};
    return {};
}

ExperimentFile::Parsed open(const QString &folder)
{
    const QString copyPath = ExperimentLayout(QDir(folder).absolutePath()).experimentCopy();
    if (!QFileInfo::exists(copyPath)) {
        ExperimentFile::Parsed parsed;
        parsed.problems << problem(folder, QObject::tr("the folder holds no experiment"));
        return parsed;
    }
    // The data files need not be at hand to read what the units gave.
    return ExperimentFile::parse(FileIo::readWholeFile(copyPath).data, copyPath);
}

QList<std::optional<UnitRecord>> records(const Experiment &experiment)
{
    const ExperimentLayout layout(experiment.folder);
    QList<std::optional<UnitRecord>> all;
    all.reserve(experiment.unitCount());
    for (const ExperimentUnit &unit : ExperimentUnit::all(experiment)) {
        std::optional<UnitRecord> record = UnitRecord::read(layout.recordPath(unit));
        if (record && record->unit != unit.index)
            record.reset();
        all << record;
    }
    return all;
}

QList<int> pendingUnits(const Experiment &experiment)
{
    QList<int> pending;
    const QList<std::optional<UnitRecord>> all = records(experiment);
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (!all[i] || !all[i]->succeeded)
            pending << int(i);
    }
    return pending;
}

} // namespace ExperimentFolder
