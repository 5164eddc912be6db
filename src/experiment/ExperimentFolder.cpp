#include "experiment/ExperimentFolder.h"

#include "experiment/ExperimentLayout.h"
#include "platform/FileIo.h"
#include "platform/FileName.h"
#include "platform/FileSystem.h"
#include "platform/FolderLock.h"
#include "platform/SafeFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>

#include <algorithm>

#include <sys/stat.h>

namespace ExperimentFolder {

namespace {

const QString digestsKey = QStringLiteral("dataFileDigests");
constexpr char copyName[] = "experiment.json";
constexpr char lockName[] = "run.lock";
constexpr char recordsName[] = "records";
// Links named one by one before the rest are counted.
constexpr int linksNamed = 10;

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
    return ExperimentFile::Problem{FileName::display(file), QString(), reason};
}

QByteArray recordName(const ExperimentUnit &unit)
{
    return FileName::toNative(unit.name()) + ".json";
}

// Why the experiment in the folder's copy is not this one; empty when it is.
QString differenceFrom(const Experiment &experiment, const QByteArray &copy,
                       const QString &copyPath)
{
    const QJsonObject root = QJsonDocument::fromJson(copy).object();
    ExperimentFile::Parsed held = ExperimentFile::parse(copy, copyPath);
    if (!held.problems.isEmpty())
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

// Opens the results folder, made where it is missing: for its owner alone to change unless
// it is shared.
bool openOrMake(const Experiment &experiment, SafeFolder &root)
{
    const QByteArray name = FileName::toNative(experiment.folder);
    if (!FileSystem::isDirectory(experiment.folder)) {
        FileSystem::makePath(QFileInfo(experiment.folder).path());
        ::mkdir(name.constData(), experiment.sharedFolder ? 0777 : 0755);
    }
    return root.open(experiment.folder);
}

QString notPrivate(const QString &why)
{
    return QObject::tr("%1, and links put there could turn the run's writing against your own "
                       "files; if the folder is shared on purpose, say so with "
                       "\"sharedFolder\": true in the experiment file (or --shared-folder)")
        .arg(why);
}

QString isLink()
{
    return QObject::tr("it is a symbolic link, which is not followed here: remove it, or choose "
                       "another folder");
}

// The links where the run's files go, and the folders below that others could change.
QList<ExperimentFile::Problem> unsafeEntries(const Experiment &experiment, const SafeFolder &root)
{
    const ExperimentLayout layout(experiment.folder);
    QList<ExperimentFile::Problem> found;
    int links = 0;
    const auto addLink = [&](const QString &path) {
        if (++links <= linksNamed)
            found << problem(path, isLink());
    };
    for (const QString &path :
         {layout.partitionsFolder(), layout.unitsFolder(), layout.recordsFolder(),
          layout.folder() + QStringLiteral("/slurm")}) {
        const QByteArray name = layout.below(path);
        const SafeFolder::Entry entry = root.entry(name);
        if (entry == SafeFolder::Entry::Link) {
            addLink(path);
            continue;
        }
        if (entry != SafeFolder::Entry::Folder)
            continue;
        const SafeFolder folder = root.folder(name);
        if (const QString why = folder.openToOthers(); !experiment.sharedFolder && !why.isEmpty())
            found << problem(path, notPrivate(why));
        QList<QByteArray> names = folder.entries();
        std::sort(names.begin(), names.end());
        for (const QByteArray &inside : std::as_const(names)) {
            if (folder.entry(inside) == SafeFolder::Entry::Link)
                addLink(path + QLatin1Char('/') + FileName::fromNative(inside));
        }
    }
    if (links > linksNamed)
        found << problem(experiment.folder,
                         QObject::tr("and %n more symbolic links", nullptr, links - linksNamed));
    return found;
}

// The checks of a folder that is open and, when asked, locked.
QList<ExperimentFile::Problem> checkAndWrite(const Experiment &experiment, SafeFolder &root)
{
    const ExperimentLayout layout(experiment.folder);
    const QString copyPath = layout.experimentCopy();
    FileIo::ReadResult copy;
    switch (root.entry(copyName)) {
    case SafeFolder::Entry::File:
        copy = root.readFile(copyName);
        if (copy.status != FileIo::ReadStatus::Ok)
            return {problem(copyPath, root.errorString())};
        if (const QString why = differenceFrom(experiment, copy.data, copyPath); !why.isEmpty())
            return {problem(
                experiment.folder,
                QObject::tr("the folder cannot take this experiment's results: %1").arg(why))};
        break;
    case SafeFolder::Entry::Missing:
        for (const QByteArray &name : root.entries()) {
            if (name != lockName && !SafeFolder::isTemporaryName(name))
                return {problem(experiment.folder,
                                QObject::tr("the folder holds other files; choose an empty or "
                                            "new folder for the experiment's results"))};
        }
        break;
    case SafeFolder::Entry::Link:
        return {problem(copyPath, isLink())};
    default:
        return {problem(copyPath, QObject::tr("it is not a regular file"))};
    }
    if (QList<ExperimentFile::Problem> found = unsafeEntries(experiment, root); !found.isEmpty())
        return found;
    for (const QString &path :
         {layout.partitionsFolder(), layout.unitsFolder(), layout.recordsFolder()}) {
        if (!root.makeFolders(layout.below(path), experiment.sharedFolder))
            return {problem(
                path, QObject::tr("the folder cannot be created: %1").arg(root.errorString()))};
    }
    // A run with nothing new to say leaves the copy as it is: no write can fail then.
    const QByteArray text = copyText(experiment, copyPath);
    if (copy.data != text && !root.writeFile(copyName, text))
        return {problem(copyPath, QObject::tr("the file cannot be written, and the one there is "
                                              "kept as it was: %1")
                                      .arg(root.errorString()))};
    return {};
}

// The unit's record in the open records folder; a file there that cannot be used is warned of.
std::optional<UnitRecord> readRecordIn(const SafeFolder &records, const ExperimentUnit &unit,
                                       QStringList *warnings)
{
    const QByteArray name = recordName(unit);
    const FileIo::ReadResult file = records.readFile(name);
    if (file.status != FileIo::ReadStatus::Ok && records.entry(name) == SafeFolder::Entry::Missing)
        return std::nullopt;
    std::optional<UnitRecord> record =
        file.status == FileIo::ReadStatus::Ok ? UnitRecord::fromJson(file.data) : std::nullopt;
    if (record && record->unit == unit.index)
        return record;
    if (warnings) {
        const QString path =
            FileName::display(records.path() + QLatin1Char('/') + FileName::fromNative(name));
        *warnings << (file.status != FileIo::ReadStatus::Ok
                          ? QObject::tr("The result record cannot be read (%1); its unit counts "
                                        "as not run.")
                                .arg(records.errorString())
                      : file.data.isEmpty()
                          ? QObject::tr("The result record %1 is empty; its unit counts as not "
                                        "run.")
                                .arg(path)
                          : QObject::tr("The result record %1 is not a record of its unit; its "
                                        "unit counts as not run.")
                                .arg(path));
    }
    return std::nullopt;
}

SafeFolder recordsFolder(const Experiment &experiment)
{
    SafeFolder root;
    if (!root.open(experiment.folder))
        return root;
    return root.folder(recordsName);
}

} // namespace

QList<ExperimentFile::Problem> prepare(const Experiment &experiment, FolderLock *lock)
{
    SafeFolder root;
    if (!openOrMake(experiment, root))
        return {problem(experiment.folder,
                        QObject::tr("the folder cannot be created: %1").arg(root.errorString()))};
    if (const QString why = root.openToOthers(); !experiment.sharedFolder && !why.isEmpty())
        return {problem(experiment.folder, notPrivate(why))};
    if (lock && !lock->lock(root, lockName, FolderLock::thisProgram()))
        return {problem(experiment.folder,
                        lock->heldByOther()
                            ? QObject::tr("another run uses the folder: %1 holds it; wait for "
                                          "that run to end, or stop it")
                                  .arg(lock->holder().isEmpty() ? QObject::tr("another program")
                                                                : lock->holder())
                            : QObject::tr("the folder cannot be locked for the run: %1")
                                  .arg(lock->errorString()))};
    QList<ExperimentFile::Problem> found = checkAndWrite(experiment, root);
    if (!found.isEmpty() && lock)
        lock->unlock();
    return found;
}

ExperimentFile::Parsed open(const QString &folder)
{
    const QString absolute = QDir(folder).absolutePath();
    const QString copyPath = ExperimentLayout(absolute).experimentCopy();
    ExperimentFile::Parsed parsed;
    SafeFolder root;
    if (!root.open(absolute) || root.entry(copyName) == SafeFolder::Entry::Missing) {
        parsed.problems << problem(folder, QObject::tr("the folder holds no experiment"));
        return parsed;
    }
    const FileIo::ReadResult copy = root.readFile(copyName);
    if (copy.status != FileIo::ReadStatus::Ok) {
        parsed.problems << problem(copyPath, root.entry(copyName) == SafeFolder::Entry::Link
                                                 ? isLink()
                                                 : root.errorString());
        return parsed;
    }
    // The data files need not be at hand to read what the units gave.
    return ExperimentFile::parse(copy.data, copyPath);
}

QList<std::optional<UnitRecord>> records(const Experiment &experiment, QStringList *warnings)
{
    const SafeFolder folder = recordsFolder(experiment);
    QList<std::optional<UnitRecord>> all;
    all.reserve(experiment.unitCount());
    for (const ExperimentUnit &unit : ExperimentUnit::all(experiment))
        all << (folder.isOpen() ? readRecordIn(folder, unit, warnings) : std::nullopt);
    return all;
}

QList<int> pendingUnits(const Experiment &experiment, QStringList *warnings)
{
    QList<int> pending;
    const QList<std::optional<UnitRecord>> all = records(experiment, warnings);
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (!all[i] || !all[i]->succeeded)
            pending << int(i);
    }
    return pending;
}

std::optional<UnitRecord> readRecord(const Experiment &experiment, const ExperimentUnit &unit)
{
    const SafeFolder folder = recordsFolder(experiment);
    return folder.isOpen() ? readRecordIn(folder, unit, nullptr) : std::nullopt;
}

bool writeRecord(const Experiment &experiment, const UnitRecord &record, QString *error)
{
    SafeFolder root;
    const QByteArray name =
        QByteArray(recordsName) + '/' + recordName(ExperimentUnit::at(experiment, record.unit));
    if (root.open(experiment.folder) && root.makeFolders(recordsName, experiment.sharedFolder) &&
        root.writeFile(name, record.toJson()))
        return true;
    if (error)
        *error = root.errorString();
    return false;
}

void removeRecord(const Experiment &experiment, const ExperimentUnit &unit)
{
    SafeFolder folder = recordsFolder(experiment);
    folder.remove(recordName(unit));
}

} // namespace ExperimentFolder
