#include "experiment/ExperimentFolder.h"

#include "experiment/ExperimentLayout.h"
#include "experiment/ExperimentUnit.h"
#include "platform/FileIo.h"
#include "platform/FileName.h"
#include "platform/FileSystem.h"
#include "platform/FolderLock.h"
#include "platform/SafeFolder.h"
#include "toolprocess/ProcessMemory.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QRegularExpression>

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

QByteArray recordFileName(const ExperimentUnit &unit)
{
    return FileName::toNative(unit.name()) + ".json";
}

// What the plan of a run holds for each unit at most: its record as the Experiment window
// holds them all (about 0.7 KB), and for report --units its row and CSV text beside it
// (about 1.1 KB more; bench_experiment --plan measures both).
constexpr qint64 planBytesPerUnit = 2048;

// The experiment the folder's copy holds, with the digests its data files had.
struct Held
{
    Experiment experiment;
    QStringList digests;
};

std::optional<Held> heldIn(const QString &copyPath)
{
    const FileIo::ReadResult copy = FileIo::readWholeFile(copyPath);
    ExperimentFile::Parsed parsed = ExperimentFile::parse(copy.data, copyPath);
    if (copy.status != FileIo::ReadStatus::Ok || !parsed.problems.isEmpty())
        return std::nullopt;
    Held held{parsed.experiment, {}};
    for (const QJsonValue &digest : QJsonDocument::fromJson(copy.data)[digestsKey].toArray())
        held.digests << digest.toString();
    return held;
}

// Which of the held experiment's data files (by their index there), variants and
// repetitions the experiment still has, and what it has not.
struct Kept
{
    QList<bool> dataFiles;
    QList<bool> variants;
    int repetitions = 0;
    QStringList removed;

    bool unit(int dataFile, int variant, int repetition) const
    {
        return dataFiles.value(dataFile) && variants.value(variant) && repetition <= repetitions;
    }
};

// Why the experiment no longer has the held experiment's data file d; empty when it does.
QString dataFileChange(const Held &held, const Experiment &experiment, qsizetype d)
{
    const QString was = FileName::display(held.experiment.dataFiles[d]);
    if (d >= experiment.dataFiles.size())
        return QObject::tr("the data file %1 is no longer in the experiment").arg(was);
    if (held.experiment.dataFiles[d] != experiment.dataFiles[d])
        return QObject::tr("data file %1 was %2 and is now %3")
            .arg(d + 1)
            .arg(was, FileName::display(experiment.dataFiles[d]));
    if (held.digests.value(d) != digestOf(experiment.dataFiles[d]))
        return QObject::tr("the data file %1 has changed since the experiment began").arg(was);
    return QString();
}

// Why the experiment no longer has the held experiment's variant v; empty when it does.
QString variantChange(const Held &held, const Experiment &experiment, qsizetype v)
{
    const QString was = held.experiment.variants[v].name;
    if (v >= experiment.variants.size())
        return QObject::tr("the variant \"%1\" is no longer in the experiment").arg(was);
    if (experiment.variants[v].name != was)
        return QObject::tr("variant %1 was \"%2\" and is now \"%3\"")
            .arg(v + 1)
            .arg(was, experiment.variants[v].name);
    if (experiment.variants[v].statements != held.experiment.variants[v].statements)
        return QObject::tr("the variant \"%1\" has other statements now").arg(was);
    return QString();
}

QString repetitionsChange(const Held &held, const Experiment &experiment)
{
    const int had = held.experiment.repetitions;
    if (had <= experiment.repetitions)
        return QString();
    if (had == experiment.repetitions + 1)
        return QObject::tr("repetition %1 is no longer in the experiment").arg(had);
    return QObject::tr("repetitions %1 to %2 are no longer in the experiment")
        .arg(experiment.repetitions + 1)
        .arg(had);
}

Kept keptOf(const Held &held, const Experiment &experiment)
{
    Kept kept;
    if (held.experiment.seed != experiment.seed || held.experiment.folds != experiment.folds) {
        kept.removed << QObject::tr("it holds the results of another experiment (other folds or "
                                    "seed)");
        return kept;
    }
    for (qsizetype d = 0; d < held.experiment.dataFiles.size(); ++d) {
        const QString why = dataFileChange(held, experiment, d);
        kept.dataFiles << why.isEmpty();
        if (!why.isEmpty())
            kept.removed << why;
    }
    for (qsizetype v = 0; v < held.experiment.variants.size(); ++v) {
        const QString why = variantChange(held, experiment, v);
        kept.variants << why.isEmpty();
        if (!why.isEmpty())
            kept.removed << why;
    }
    kept.repetitions = qMin(held.experiment.repetitions, experiment.repetitions);
    if (const QString why = repetitionsChange(held, experiment); !why.isEmpty())
        kept.removed << why;
    return kept;
}

// The numbers of a name the layout made ("data2_variant1_rep3_fold4.json", "data2_rep3"), from
// 1 as the names count; empty for any other name.
QList<int> numbersOf(const QString &name, const QRegularExpression &pattern)
{
    const QRegularExpressionMatch match = pattern.match(name);
    QList<int> numbers;
    for (int group = 1; match.hasMatch() && group <= pattern.captureCount(); ++group)
        numbers << match.captured(group).toInt();
    return numbers;
}

// The entries of the folder, named as the pattern says, that the experiment no longer has;
// keeps(numbers) says which it has, from the numbers in the name.
template <typename Keeps>
QStringList droppedEntries(const QString &folder, const QStringList &names,
                           const QRegularExpression &pattern, Keeps keeps)
{
    QStringList dropped;
    for (const QString &name : names) {
        const QList<int> numbers = numbersOf(name, pattern);
        if (!numbers.isEmpty() && !keeps(numbers))
            dropped << folder + QLatin1Char('/') + name;
    }
    return dropped;
}

const QRegularExpression
    recordName(QStringLiteral("^data(\\d+)_variant(\\d+)_rep(\\d+)_fold\\d+\\.json$"));
const QRegularExpression
    unitFolderName(QStringLiteral("^data(\\d+)_variant(\\d+)_rep(\\d+)_fold\\d+$"));
const QRegularExpression partitionName(QStringLiteral("^data(\\d+)_rep\\d+$"));

QStringList droppedRecords(const ExperimentLayout &layout, const Kept &kept)
{
    const QString folder = layout.recordsFolder();
    return droppedEntries(
        folder, FileSystem::fileNames(folder), recordName,
        [&kept](const QList<int> &n) { return kept.unit(n[0] - 1, n[1] - 1, n[2]); });
}

// The unit folders of the units the experiment no longer has, and the partitions of the data
// files it no longer has as they were. Partitions of removed repetitions stay: the seed makes
// the same ones again.
QStringList droppedFolders(const ExperimentLayout &layout, const Kept &kept)
{
    return droppedEntries(
               layout.unitsFolder(), FileSystem::folderNames(layout.unitsFolder()), unitFolderName,
               [&kept](const QList<int> &n) { return kept.unit(n[0] - 1, n[1] - 1, n[2]); }) +
           droppedEntries(layout.partitionsFolder(),
                          FileSystem::folderNames(layout.partitionsFolder()), partitionName,
                          [&kept](const QList<int> &n) { return kept.dataFiles.value(n[0] - 1); });
}

// Removes a folder of the layout's, or a link found in its place, never going through a link.
bool removeFolder(const QString &path)
{
    const auto removeEntry = [](const QString &entry) {
        return QFileInfo(entry).isSymLink() ? FileSystem::remove(entry)
                                            : QDir(entry).removeRecursively();
    };
    if (QFileInfo(path).isSymLink())
        return FileSystem::remove(path);
    // Out of the way at once, so that no unit takes a half-removed partition as whole.
    const QString away = QFileInfo(path).absolutePath() + QStringLiteral("/.") +
                         QFileInfo(path).fileName() + QStringLiteral(".dropped");
    removeEntry(away);
    return QDir().rename(path, away) && removeEntry(away);
}

// Drops the records first and the experiment's copy is written after: a run stopped between
// the two leaves records of the old experiment only, which its copy still describes.
QString drop(const ExperimentLayout &layout, const Kept &kept)
{
    for (const QString &path : droppedRecords(layout, kept)) {
        if (!FileSystem::remove(path))
            return path;
    }
    for (const QString &path : droppedFolders(layout, kept)) {
        if (!removeFolder(path))
            return path;
    }
    return QString();
}

// Opens the results folder, made where it is missing: for its owner alone to change unless
// it is shared.
// Opens the results folder, making it when it is missing; false with the system's reason
// (the making's, when it failed) in why.
bool openOrMake(const Experiment &experiment, SafeFolder &root, QString &why)
{
    const QByteArray name = FileName::toNative(experiment.folder);
    int madeError = 0;
    if (!FileSystem::isDirectory(experiment.folder)) {
        FileSystem::makePath(QFileInfo(experiment.folder).path());
        if (::mkdir(name.constData(), experiment.sharedFolder ? 0777 : 0755) != 0)
            madeError = errno;
    }
    if (root.open(experiment.folder))
        return true;
    why = madeError != 0 ? qt_error_string(madeError) : root.errorString();
    return false;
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

// A record keeps the index its unit had when it ran, which growing the experiment may have
// changed; what it was run on says whose it is. Paths are compared as the file reads them
// back, whichever form the run was given.
bool isRecordOf(const UnitRecord &record, const Experiment &experiment, const ExperimentUnit &unit)
{
    return QDir::cleanPath(record.dataFile) ==
               QDir::cleanPath(experiment.dataFiles.value(unit.dataFile)) &&
           record.variant == experiment.variants.value(unit.variant).name &&
           record.repetition == unit.repetition && record.fold == unit.fold;
}

// The unit's record in the open records folder; a file there that cannot be used is warned of.
std::optional<UnitRecord> readRecordIn(const SafeFolder &records, const Experiment &experiment,
                                       const ExperimentUnit &unit, QStringList *warnings)
{
    const QByteArray name = recordFileName(unit);
    const FileIo::ReadResult file = records.readFile(name);
    if (file.status != FileIo::ReadStatus::Ok && records.entry(name) == SafeFolder::Entry::Missing)
        return std::nullopt;
    std::optional<UnitRecord> record =
        file.status == FileIo::ReadStatus::Ok ? UnitRecord::fromJson(file.data) : std::nullopt;
    if (record && isRecordOf(*record, experiment, unit))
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

Change changeFrom(const Experiment &experiment)
{
    const ExperimentLayout layout(experiment.folder);
    const std::optional<Held> held = heldIn(layout.experimentCopy());
    if (!held)
        return {};
    const Kept kept = keptOf(*held, experiment);
    return Change{kept.removed, droppedRecords(layout, kept).size()};
}

QString planTooLarge(const Experiment &experiment)
{
    const qint64 needed = experiment.unitCount() * planBytesPerUnit;
    const qint64 available = ProcessMemory::available();
    if (available <= 0 || needed <= available)
        return QString();
    constexpr qint64 megabyte = 1024 * 1024;
    return QObject::tr("the experiment's %1 units need about %2 MB of memory to plan, more than "
                       "the %3 MB this program can have here")
        .arg(experiment.unitCount())
        .arg((needed + megabyte - 1) / megabyte)
        .arg(available / megabyte);
}

namespace {

// The checks and writes of a folder that is open and, when asked, locked.
QList<ExperimentFile::Problem> checkAndWrite(const Experiment &experiment, SafeFolder &root,
                                             Removed removed)
{
    const ExperimentLayout layout(experiment.folder);
    const QString copyPath = layout.experimentCopy();
    const QString refusal = QObject::tr("the folder cannot take this experiment's results: %1");
    FileIo::ReadResult copy;
    switch (root.entry(copyName)) {
    case SafeFolder::Entry::File: {
        copy = root.readFile(copyName);
        const std::optional<Held> held = heldIn(copyPath);
        if (copy.status != FileIo::ReadStatus::Ok || !held)
            return {problem(experiment.folder,
                            refusal.arg(QObject::tr("its copy of the experiment cannot be read")))};
        const Kept kept = keptOf(*held, experiment);
        if (!kept.removed.isEmpty() && removed == Removed::Refuse) {
            QString why = kept.removed.join(QStringLiteral("; "));
            if (const qsizetype records = droppedRecords(layout, kept).size(); records > 0)
                why += QObject::tr("; the records of %n finished unit(s) would be dropped", nullptr,
                                   int(records));
            return {problem(experiment.folder, refusal.arg(why))};
        }
        // What is dropped goes first, a link in its place as a link; a link that stays where
        // the run's files go is refused.
        if (const QString path = drop(layout, kept); !path.isEmpty())
            return {problem(path, QObject::tr("it cannot be removed"))};
        if (QList<ExperimentFile::Problem> found = unsafeEntries(experiment, root);
            !found.isEmpty())
            return found;
        break;
    }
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
    for (const QString &path :
         {layout.partitionsFolder(), layout.unitsFolder(), layout.recordsFolder()}) {
        // The folder the user named is the one that cannot be written; its parts are ours.
        if (!root.makeFolders(layout.below(path), experiment.sharedFolder))
            return {problem(
                experiment.folder,
                QObject::tr("the folder cannot be written: %1").arg(qt_error_string(errno)))};
    }
    // A run with nothing new to say leaves the copy as it is: no write can fail then.
    const QByteArray text = copyText(experiment, copyPath);
    if (copy.data != text && !root.writeFile(copyName, text))
        return {problem(experiment.folder,
                        QObject::tr("the folder cannot be written: its copy of the experiment "
                                    "cannot be replaced, and the one there is kept as it was: %1")
                            .arg(qt_error_string(errno)))};
    return {};
}

} // namespace

QList<ExperimentFile::Problem> prepare(const Experiment &experiment, Removed removed,
                                       FolderLock *lock)
{
    if (const QString why = planTooLarge(experiment); !why.isEmpty())
        return {problem(experiment.folder, why)};
    SafeFolder root;
    if (QString why; !openOrMake(experiment, root, why))
        return {
            problem(experiment.folder, QObject::tr("the folder cannot be created: %1").arg(why))};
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
    QList<ExperimentFile::Problem> found = checkAndWrite(experiment, root, removed);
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

QStringList dataFileDigests(const QString &folder)
{
    SafeFolder root;
    if (!root.open(QDir(folder).absolutePath()))
        return {};
    const FileIo::ReadResult copy = root.readFile(copyName);
    if (copy.status != FileIo::ReadStatus::Ok)
        return {};
    QStringList digests;
    for (const QJsonValue &digest :
         QJsonDocument::fromJson(copy.data).object().value(digestsKey).toArray())
        digests << digest.toString();
    return digests;
}

std::optional<UnitRecord> record(const Experiment &experiment, const ExperimentUnit &unit,
                                 QStringList *warnings)
{
    const SafeFolder folder = recordsFolder(experiment);
    return folder.isOpen() ? readRecordIn(folder, experiment, unit, warnings) : std::nullopt;
}

QList<std::optional<UnitRecord>> records(const Experiment &experiment, QStringList *warnings)
{
    const SafeFolder folder = recordsFolder(experiment);
    QList<std::optional<UnitRecord>> all;
    all.reserve(experiment.unitCount());
    for (int index = 0; index < experiment.unitCount(); ++index) {
        const ExperimentUnit unit = ExperimentUnit::at(experiment, index);
        all << (folder.isOpen() ? readRecordIn(folder, experiment, unit, warnings) : std::nullopt);
    }
    return all;
}

QList<int> pendingUnits(const Experiment &experiment, QStringList *warnings)
{
    const SafeFolder folder = recordsFolder(experiment);
    QList<int> pending;
    for (int index = 0; index < experiment.unitCount(); ++index) {
        const ExperimentUnit unit = ExperimentUnit::at(experiment, index);
        const std::optional<UnitRecord> found =
            folder.isOpen() ? readRecordIn(folder, experiment, unit, warnings) : std::nullopt;
        if (!found || !found->succeeded)
            pending << index;
    }
    return pending;
}

bool writeRecord(const Experiment &experiment, const UnitRecord &record, QString *error)
{
    SafeFolder root;
    const QByteArray name =
        QByteArray(recordsName) + '/' + recordFileName(ExperimentUnit::at(experiment, record.unit));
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
    folder.remove(recordFileName(unit));
}

} // namespace ExperimentFolder
