#include "slurm/SlurmExecutor.h"

#include "experiment/ExperimentFolder.h"
#include "experiment/ExperimentLayout.h"
#include "experiment/ExperimentUnit.h"
#include "experiment/UnitRecord.h"
#include "platform/FileName.h"
#include "platform/SafeFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <pwd.h>
#include <unistd.h>

using namespace SlurmText;

namespace {

constexpr int firstPollInterval = 1000; // ms between looks at the queue while things change
constexpr int longestPollInterval = 30000;
constexpr int recordsInterval = 1000; // ms between looks at the records of running tasks
constexpr int soonAfterRecord = 200;  // ms: a new record is looked at about this soon
constexpr int queueFailureLimit = 60; // squeue answers in a row that fail before giving up
constexpr int absentLimit = 2;        // looks that miss a task before it counts as gone
constexpr int probeUnits = 4;         // the first task's units when no unit time is known
constexpr int slotsWhenUnknown = 16;
constexpr qsizetype logTailSize = 1500;

constexpr char slurmFolderName[] = "slurm";
constexpr char scriptName[] = "units.sh";

QByteArray fileTail(const SafeFolder &folder, const QString &name)
{
    const QByteArray text = folder.readFile(FileName::toNative(name)).data;
    return text.right(logTailSize).trimmed();
}

// A job name Slurm shows as it is: the folder's name with anything unusual replaced.
QString jobName(const QString &folder)
{
    QString name = QFileInfo(folder).fileName();
    for (QChar &c : name) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_') &&
            c != QLatin1Char('-') && c != QLatin1Char('.'))
            c = QLatin1Char('_');
    }
    return QStringLiteral("ondrel-") + name;
}

QString userName()
{
    const passwd *entry = ::getpwuid(::getuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : qEnvironmentVariable("USER");
}

} // namespace

SlurmExecutor::SlurmExecutor(const ExperimentTools &unitTools, const SlurmSettings &clusterSettings,
                             QObject *parent)
    : ExperimentExecutor(parent)
    , tools(unitTools)
    , settings(clusterSettings)
    , foldProgram(defaultFoldProgram())
{
    pollTimer.setSingleShot(true);
    connect(&pollTimer, &QTimer::timeout, this, &SlurmExecutor::poll);
    // Where the folder is local, a record that appears is looked at soon; on a shared file
    // system that does not tell, the polls find it.
    recordsTimer.setInterval(recordsInterval);
    connect(&recordsTimer, &QTimer::timeout, this, &SlurmExecutor::lookAtRecords);
    connect(&recordsWatcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        if (recordsTimer.isActive() && recordsTimer.remainingTime() > soonAfterRecord)
            recordsTimer.start(soonAfterRecord);
    });
}

SlurmExecutor::~SlurmExecutor() = default;

QString SlurmExecutor::defaultFoldProgram()
{
    const QString beside =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("ondrel-fold"));
    if (QFileInfo(beside).isExecutable())
        return beside;
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("ondrel-fold"));
    return onPath.isEmpty() ? beside : onPath;
}

QList<QList<int>> SlurmExecutor::chunksOf(const QString &jobId) const
{
    QList<QList<int>> chunks;
    for (int index : tasksOfJob.value(jobId))
        chunks << tasks[index].units;
    return chunks;
}

void SlurmExecutor::submit(const Experiment &toRun, const QList<int> &units)
{
    experiment = toRun;
    submitted = units;
    std::sort(submitted.begin(), submitted.end());
    open = QSet<int>(units.begin(), units.end());
    started.clear();
    toSubmit = submitted;
    toRetry.clear();
    earlier.clear();
    tasks.clear();
    tasksOfJob.clear();
    arrayOrder.clear();
    callCounts.clear();
    states.clear();
    failureText.clear();
    waitingForRoom.clear();
    pollInterval = firstPollInterval;
    tryNumber = 1;
    round = 0;
    ended = 0;
    queueFailures = 0;
    probing = false;
    polling = false;
    accountingAsked = false;
    checked = false;
    phase = Phase::Preparing;
    if (units.isEmpty()) {
        giveUp(QString());
        return;
    }
    if (const QString problem = localProblem(); !problem.isEmpty()) {
        giveUp(problem);
        return;
    }
    emit message(tr("Running on the Slurm cluster: the experiment folder %1, ondrel-fold (%2) "
                    "and the tools (%3, %4) must lie on a file system that the nodes share.")
                     .arg(QDir::toNativeSeparators(experiment.folder),
                          QDir::toNativeSeparators(foldProgram),
                          QDir::toNativeSeparators(tools.kovaPath),
                          QDir::toNativeSeparators(tools.peltrixPath)));
    const QStringList fold = {foldProgram, QStringLiteral("--kova"), tools.kovaPath,
                              QStringLiteral("--peltrix"), tools.peltrixPath};
    if (QString why; !writeSlurmFile(
            QLatin1String(scriptName),
            unitScript(fold, {foldProgram, tools.kovaPath, tools.peltrixPath}, experiment.folder)
                .toUtf8(),
            why)) {
        giveUp(tr("The units' batch script cannot be written: %1.").arg(why));
        return;
    }
    discardFailedRecords(submitted);
    for (int unit : std::as_const(submitted))
        setState(unit, tr("pending"));
    readLimits();
}

QString SlurmExecutor::localProblem() const
{
    if (QStandardPaths::findExecutable(QStringLiteral("sbatch")).isEmpty())
        return tr("sbatch was not found on the PATH: an experiment runs on a Slurm cluster only "
                  "from a machine that has Slurm's commands (sbatch, squeue, scancel) set up "
                  "for that cluster, such as its login node.");
    if (const QStringList problems = settings.problems(); !problems.isEmpty())
        return tr("The cluster settings cannot be used: %1.")
            .arg(problems.join(QStringLiteral("; ")));
    if (!QFileInfo(foldProgram).isExecutable())
        return tr("ondrel-fold, which runs the units on a node, was not found at %1.")
            .arg(QDir::toNativeSeparators(foldProgram));
    if (tools.kovaPath.isEmpty() || tools.peltrixPath.isEmpty())
        return tr("The paths of KOVA and PELTRIX must be set before an experiment runs.");
    SafeFolder results;
    if (!results.open(experiment.folder) ||
        !results.makeFolders(slurmFolderName, experiment.sharedFolder) ||
        !results.writeFile(QByteArray(slurmFolderName) + "/.writable", QByteArray()))
        return tr("The experiment folder %1 cannot be written: the units' records and logs go "
                  "there (%2).")
            .arg(FileName::display(experiment.folder), results.errorString());
    results.remove(QByteArray(slurmFolderName) + "/.writable");
    return {};
}

QString SlurmExecutor::slurmFolder() const
{
    return QDir(experiment.folder).filePath(QLatin1String(slurmFolderName));
}

bool SlurmExecutor::writeSlurmFile(const QString &name, const QByteArray &text, QString &why) const
{
    SafeFolder results;
    if (results.open(experiment.folder) &&
        results.writeFile(QByteArray(slurmFolderName) + '/' + name.toUtf8(), text))
        return true;
    why = results.errorString();
    return false;
}

void SlurmExecutor::discardFailedRecords(const QList<int> &units)
{
    // A failed record of an earlier try would read as this one's end before the unit runs.
    for (int unit : units) {
        const ExperimentUnit target = ExperimentUnit::at(experiment, unit);
        const std::optional<UnitRecord> record = ExperimentFolder::record(experiment, target);
        if (record && !record->succeeded)
            ExperimentFolder::removeRecord(experiment, target);
    }
}

// The limits of the cluster, then the user's, then how many tasks it runs at once: read once
// a run, before anything is submitted.
void SlurmExecutor::readLimits()
{
    run(QStringLiteral("scontrol"), {QStringLiteral("show"), QStringLiteral("config")},
        [this](int exitCode, const QByteArray &output, const QByteArray &) {
            limits = clusterLimits(exitCode == 0 ? output : QByteArray());
            readSubmitLimit();
        });
}

void SlurmExecutor::readSubmitLimit()
{
    if (!limits.accounting ||
        QStandardPaths::findExecutable(QStringLiteral("sacctmgr")).isEmpty()) {
        readSlots();
        return;
    }
    run(QStringLiteral("sacctmgr"),
        {QStringLiteral("--noheader"), QStringLiteral("--parsable2"), QStringLiteral("show"),
         QStringLiteral("association"), QStringLiteral("where"),
         QStringLiteral("user=") + userName(), QStringLiteral("format=MaxSubmit")},
        [this](int exitCode, const QByteArray &output, const QByteArray &) {
            maxSubmit = exitCode == 0 ? maxSubmitJobs(output) : 0;
            readSlots();
        });
}

void SlurmExecutor::readSlots()
{
    QStringList arguments = {QStringLiteral("--noheader"), QStringLiteral("--format=%C")};
    if (!settings.partition.isEmpty())
        arguments << QStringLiteral("--partition=") + settings.partition;
    run(QStringLiteral("sinfo"), arguments,
        [this](int exitCode, const QByteArray &output, const QByteArray &) {
            const int cpus = exitCode == 0 ? partitionCpus(output) : 0;
            slotCount = settings.maxRunning > 0 ? settings.maxRunning
                        : cpus > 0              ? std::max(1, cpus / settings.cpusPerUnit)
                                                : slotsWhenUnknown;
            recordsWatcher.addPath(ExperimentLayout(experiment.folder).recordsFolder());
            recordsTimer.start();
            submitRound();
        });
}

double SlurmExecutor::measuredUnitSeconds() const
{
    double seconds = 0;
    int measured = 0;
    for (const std::optional<UnitRecord> &record : ExperimentFolder::records(experiment)) {
        if (record && record->succeeded) {
            seconds += record->learningSeconds + record->recognitionSeconds;
            ++measured;
        }
    }
    return measured > 0 ? seconds / measured : 0;
}

// One submission round: the units of the current try that wait, or a probe of a few of them
// while no unit's time is known, once the cluster has room for their tasks.
void SlurmExecutor::submitRound()
{
    if (submitting)
        return;
    if (phase == Phase::Cancelling || toSubmit.isEmpty()) {
        finishIfDone();
        return;
    }
    submitting = true; // until sbatch has answered, or the round waits for room
    // The jobs in the queue, everyone's and the user's, against the cluster's and the user's
    // limits.
    run(QStringLiteral("squeue"),
        {QStringLiteral("--noheader"), QStringLiteral("--array"), QStringLiteral("--format=%u")},
        [this](int exitCode, const QByteArray &output, const QByteArray &) {
            onRoom(exitCode == 0 ? output : QByteArray());
        });
}

void SlurmExecutor::onRoom(const QByteArray &queue)
{
    submitting = false;
    if (phase == Phase::Cancelling || toSubmit.isEmpty()) {
        finishIfDone();
        return;
    }
    const QueueRoom free = queueRoom(queue, userName(), limits, maxSubmit);
    if (free.room < 1) {
        const QString text =
            free.userLimited
                ? tr("Waiting for room on the cluster: %1 of your jobs are queued, and it takes "
                     "at most %2 (MaxSubmitJobs).")
                      .arg(free.mine)
                      .arg(maxSubmit)
                : tr("Waiting for room on the cluster: it holds %1 jobs, at most %2 "
                     "(MaxJobCount).")
                      .arg(free.jobs)
                      .arg(limits.maxJobCount);
        if (text != waitingForRoom)
            emit message(text);
        waitingForRoom = text;
        for (int unit : std::as_const(toSubmit))
            setState(unit, tr("pending (room on the cluster)"));
        phase = Phase::Following;
        schedulePoll(false);
        return;
    }
    waitingForRoom.clear();
    submitting = true;
    const double unitSeconds = measuredUnitSeconds();
    // Measuring first pays only where the units' time can change the packing: not where every
    // unit gets a task of its own anyway to give each slot three tasks.
    probing = unitSeconds <= 0 && round == 0 && toSubmit.size() > probeUnits &&
              toSubmit.size() / (3 * std::max(1, slotCount)) > 1;
    QList<int> units = toSubmit;
    if (probing)
        units = toSubmit.mid(0, probeUnits);
    const int perTask = probing ? probeUnits
                                : unitsPerTask(int(units.size()), unitSeconds,
                                               settings.packingSeconds(), slotCount, free.room);
    submitChunks(packedChunks(units, perTask));
}

void SlurmExecutor::submitChunks(const QList<QList<int>> &chunks)
{
    ++round;
    const QString listName = QStringLiteral("round-%1.units").arg(round);
    if (QString why; !writeSlurmFile(listName, chunkList(chunks), why)) {
        submitting = false;
        giveUp(tr("The list of the units' tasks cannot be written: %1.").arg(why));
        return;
    }
    const QString throttle =
        settings.maxRunning > 0 ? QStringLiteral("%%1").arg(settings.maxRunning) : QString();
    const QString ranges =
        chunks.size() == 1 ? QStringLiteral("0") : QStringLiteral("0-%1").arg(chunks.size() - 1);
    const QStringList arguments =
        QStringList{QStringLiteral("--parsable"),
                    QStringLiteral("--job-name=") + jobName(experiment.folder),
                    QStringLiteral("--array=") + ranges + throttle,
                    QStringLiteral("--output=") + outputPattern(slurmFolder()),
                    QStringLiteral("--chdir=") + experiment.folder} +
        settings.sbatchOptions() +
        QStringList{QDir(slurmFolder()).filePath(QLatin1String(scriptName)),
                    QDir(slurmFolder()).filePath(listName)};
    run(QStringLiteral("sbatch"), arguments,
        [this, chunks](int exitCode, const QByteArray &output, const QByteArray &errors) {
            submitting = false;
            const QString id = QString::fromLatin1(output.trimmed().split(';').value(0));
            if (exitCode != 0 || id.isEmpty()) {
                failureText = tr("The cluster did not take the units: sbatch said: %1")
                                  .arg(QString::fromLocal8Bit(errors.trimmed()));
                emit message(failureText);
                cancel(); // the arrays taken so far go too
                finishIfDone();
                return;
            }
            QList<int> units;
            for (qsizetype chunk = 0; chunk < chunks.size(); ++chunk) {
                tasksOfJob[id] << int(tasks.size());
                Task task;
                task.jobId = id;
                task.id = int(chunk);
                task.units = chunks[chunk];
                tasks << task;
                units << chunks[chunk];
            }
            arrayOrder << id;
            for (int unit : std::as_const(units)) {
                toSubmit.removeOne(unit);
                setState(unit, tr("pending"));
            }
            emit message(
                tr("Submitted units %1 as job array %2 (%n task(s)).", nullptr, int(chunks.size()))
                    .arg(arrayRanges(units), id));
            if (phase == Phase::Cancelling) {
                run(QStringLiteral("scancel"), {id},
                    [](int, const QByteArray &, const QByteArray &) {});
            } else {
                phase = Phase::Following;
            }
            schedulePoll(true);
        });
}

void SlurmExecutor::schedulePoll(bool changed)
{
    pollInterval =
        changed ? firstPollInterval : std::min(longestPollInterval, pollInterval * 3 / 2);
    pollTimer.start(pollInterval);
}

void SlurmExecutor::poll()
{
    if (polling || submitting || phase == Phase::Idle)
        return;
    if (!waitingForRoom.isEmpty() && phase != Phase::Cancelling) {
        submitRound();
        return;
    }
    QStringList active;
    for (const Task &task : std::as_const(tasks)) {
        if (!task.settled && !active.contains(task.jobId))
            active << task.jobId;
    }
    if (active.isEmpty()) {
        onQueue(0, {}, {});
        return;
    }
    polling = true;
    sinceLastPoll.start();
    run(QStringLiteral("squeue"), squeueArguments(active),
        [this](int exitCode, const QByteArray &output, const QByteArray &errors) {
            polling = false;
            onQueue(exitCode, output, errors);
        });
}

void SlurmExecutor::onQueue(int exitCode, const QByteArray &output, const QByteArray &errors)
{
    if (phase == Phase::Idle)
        return;
    // squeue refuses job ids it no longer knows: then every task has left the queue.
    if (exitCode != 0 && !errors.contains("Invalid job id")) {
        if (++queueFailures >= queueFailureLimit) {
            giveUp(tr("squeue fails, so the units cannot be followed: %1")
                       .arg(QString::fromLocal8Bit(errors.trimmed())));
            return;
        }
        schedulePoll(false);
        return;
    }
    queueFailures = 0;
    for (Task &task : tasks)
        task.listed = false;
    for (const TaskState &state : parseSqueue(exitCode == 0 ? output : QByteArray()))
        applyState(state, true);
    // Tasks gone from the queue: sacct knows how they ended where the cluster keeps accounting.
    bool gone = false;
    for (Task &task : tasks) {
        if (task.settled || task.listed || isFinal(task.state.state))
            continue;
        if (++task.absent >= absentLimit)
            gone = true;
    }
    if (gone && limits.accounting && !accountingAsked && phase != Phase::Cancelling &&
        !QStandardPaths::findExecutable(QStringLiteral("sacct")).isEmpty()) {
        accountingAsked = true;
        run(QStringLiteral("sacct"), sacctArguments(arrayOrder),
            [this](int accountingExit, const QByteArray &accounting, const QByteArray &) {
                accountingAsked = false;
                onAccounting(accountingExit == 0 ? accounting : QByteArray());
            });
        return;
    }
    onAccounting({});
}

void SlurmExecutor::onAccounting(const QByteArray &output)
{
    if (phase == Phase::Idle)
        return;
    for (const TaskState &state : parseSacct(output))
        applyState(state, false);
    const bool changed = evaluate();
    if (phase == Phase::Cancelling)
        finishIfDone();
    else if (phase != Phase::Idle)
        nextRound();
    if (phase == Phase::Idle)
        return;
    schedulePoll(changed);
}

void SlurmExecutor::applyState(const TaskState &state, bool fromQueue)
{
    const QList<int> indexes = tasksOfJob.value(state.jobId);
    for (int index : indexes) {
        Task &task = tasks[index];
        // The tasks an array has not split off yet (pending ones, or those cancelled while
        // pending) stand in one line of the array's rest; a line of their own comes first.
        if (task.settled || (state.task >= 0 ? task.id != state.task : task.listed))
            continue;
        task.state = state;
        task.absent = 0;
        task.listed = task.listed || fromQueue;
    }
}

// Looks at each task's units after a look at the queue; true when a task's state changed.
bool SlurmExecutor::evaluate()
{
    bool changed = false;
    for (Task &task : tasks) {
        if (phase == Phase::Idle)
            break;
        if (task.settled)
            continue;
        const QString seen = task.state.state + task.state.reason + task.state.node;
        changed = changed || seen != task.seen;
        task.seen = seen;
        const bool gone = !task.listed && task.absent >= absentLimit;
        if (isFinal(task.state.state) || gone)
            settleTask(task);
        else
            followTask(task);
    }
    return changed;
}

// Between looks at the queue, the records say which units of the running tasks have ended:
// reading them costs the scheduler nothing.
void SlurmExecutor::lookAtRecords()
{
    if (phase != Phase::Following && phase != Phase::Cancelling)
        return;
    for (Task &task : tasks) {
        if (phase == Phase::Idle)
            return;
        if (!task.settled && !task.state.state.isEmpty() && !isPending(task.state.state))
            followTask(task);
    }
    if (phase == Phase::Cancelling)
        finishIfDone();
    else if (phase != Phase::Idle)
        nextRound();
}

bool SlurmExecutor::followTask(Task &task)
{
    const int endedBefore = ended;
    if (isPending(task.state.state) || task.state.state.isEmpty()) {
        const QString state =
            task.state.reason.isEmpty() ? tr("pending") : tr("pending (%1)").arg(task.state.reason);
        for (int unit : std::as_const(task.units)) {
            if (open.contains(unit))
                setState(unit, state);
        }
        return false;
    }
    // Running: its units end one after another, each with its record.
    bool current = true;
    bool anyOpen = false;
    for (int unit : std::as_const(task.units)) {
        if (!open.contains(unit))
            continue;
        const std::optional<UnitRecord> record =
            ExperimentFolder::record(experiment, ExperimentUnit::at(experiment, unit));
        if (record) {
            markRequirementsMet();
            if (record->succeeded) {
                endUnit(unit, true);
            } else {
                // Tried again or failed once its task has ended, with the cluster's words.
                anyOpen = true;
                setState(unit, tr("failed, its task running on %1").arg(task.state.node));
            }
            continue;
        }
        anyOpen = true;
        if (current) {
            if (!started.contains(unit)) {
                started.insert(unit);
                emit unitStarted(unit);
            }
            setState(unit, tr("running on %1").arg(task.state.node));
            current = false;
        } else {
            setState(unit, tr("pending"));
        }
    }
    // A task whose units have all succeeded holds up no round while it exits.
    if (!anyOpen)
        task.settled = true;
    return ended != endedBefore;
}

bool SlurmExecutor::settleTask(Task &task)
{
    task.settled = true;
    if (requirementFailed(task))
        return true;
    const bool known = isFinal(task.state.state);
    const QString words = known ? clusterWords(task.state)
                                : tr("Slurm no longer lists its task, and it left no result "
                                     "record.");
    // A node that lost what the first ones had says what it lacks.
    const QStringList lacking = !task.state.signal && task.state.exitStatus == requirementExit
                                    ? nodeLacks(task)
                                    : QStringList();
    const QString withoutRecord = lacking.isEmpty()
                                      ? words + logTail(task)
                                      : words + QLatin1Char(' ') + lacking.join(QLatin1Char(' '));
    bool anyRecord = false;
    for (int unit : std::as_const(task.units)) {
        if (!open.contains(unit))
            continue;
        const ExperimentUnit target = ExperimentUnit::at(experiment, unit);
        std::optional<UnitRecord> record = ExperimentFolder::record(experiment, target);
        if (record && record->succeeded) {
            anyRecord = true;
            endUnit(unit, true);
        } else if (record) {
            anyRecord = true;
            // The tool's words are in the record; the cluster's go in front of them.
            record->failure = words + QLatin1Char(' ') + record->failure;
            ExperimentFolder::writeRecord(experiment, *record);
            retryOrFail(unit, record->failure);
        } else if (phase == Phase::Cancelling || task.state.state == QLatin1String("CANCELLED")) {
            stopUnit(unit);
        } else {
            retryOrFail(unit, withoutRecord);
        }
    }
    if (anyRecord || known)
        markRequirementsMet();
    removeEmptyTaskLog(task);
    return true;
}

// A task that ended at the node's check, or that Slurm could not even start because its node
// cannot write into the folder, stops the run: every unit would meet the same.
bool SlurmExecutor::requirementFailed(const Task &task)
{
    if (checked || phase == Phase::Cancelling || task.state.state == QLatin1String("CANCELLED"))
        return false;
    if (!task.state.signal && task.state.exitStatus == requirementExit) {
        const QStringList problems = nodeLacks(task);
        giveUp(problems.isEmpty() ? clusterWords(task.state) : problems.join(QLatin1Char(' ')));
        return true;
    }
    SafeFolder results;
    results.open(experiment.folder);
    const SafeFolder folder = results.folder(slurmFolderName);
    const bool anyRecord = std::any_of(task.units.begin(), task.units.end(), [this](int unit) {
        return ExperimentFolder::record(experiment, ExperimentUnit::at(experiment, unit))
            .has_value();
    });
    if (task.state.state == QLatin1String("FAILED") && !anyRecord &&
        folder.entry(FileName::toNative(taskLogName(task))) == SafeFolder::Entry::Missing) {
        // The folder as the experiment file names it, and where that is; the node's own
        // reason stays in Slurm's log on the node, where the task's log could not be made.
        const QString given =
            experiment.folderGiven.isEmpty() || experiment.folderGiven == experiment.folder
                ? FileName::display(experiment.folder)
                : tr("%1 (%2)").arg(FileName::display(experiment.folderGiven),
                                    FileName::display(experiment.folder));
        const QString file = experiment.filePath.isEmpty()
                                 ? QString()
                                 : QFileInfo(experiment.filePath).fileName() + QStringLiteral(": ");
        giveUp(tr("%1the results folder %2 could not be written from the node %3: Slurm could not "
                  "make the log of task %4_%5 in it. The folder must be on a file system that "
                  "the nodes share, and writable by you there. %6")
                   .arg(file, given, task.state.node, task.jobId)
                   .arg(task.id)
                   .arg(clusterWords(task.state)));
        return true;
    }
    return false;
}

QStringList SlurmExecutor::nodeLacks(const Task &task) const
{
    SafeFolder results;
    results.open(experiment.folder);
    return checkReport(
        results.folder(slurmFolderName).readFile(FileName::toNative(taskLogName(task))).data);
}

void SlurmExecutor::markRequirementsMet()
{
    if (checked)
        return;
    checked = true;
    emit requirementsMet();
}

// Once the probe has told the units' time, the rest of the try goes; once every task of a try
// has ended, the units without a record of success go again, as long as tries are left.
void SlurmExecutor::nextRound()
{
    // A round being submitted is the next one already.
    if (phase == Phase::Cancelling || phase == Phase::Idle || submitting)
        return;
    const bool allSettled =
        std::all_of(tasks.begin(), tasks.end(), [](const Task &task) { return task.settled; });
    if (!allSettled)
        return;
    if (!toSubmit.isEmpty()) {
        probing = false;
        submitRound();
        return;
    }
    if (toRetry.isEmpty()) {
        finishIfDone();
        return;
    }
    ++tryNumber;
    toSubmit = toRetry;
    toRetry.clear();
    discardFailedRecords(toSubmit);
    emit message(tr("Trying %n unit(s) again (try %1 of %2).", nullptr, int(toSubmit.size()))
                     .arg(tryNumber)
                     .arg(settings.retries + 1));
    submitRound();
}

void SlurmExecutor::retryOrFail(int unit, const QString &failure)
{
    if (tryNumber <= settings.retries) {
        earlier.insert(unit, failure);
        toRetry << unit;
        setState(unit, tr("pending (to be tried again)"));
        return;
    }
    failUnit(unit, failure);
}

void SlurmExecutor::endUnit(int unit, bool succeeded)
{
    if (!open.contains(unit))
        return;
    if (!started.contains(unit)) {
        started.insert(unit);
        emit unitStarted(unit);
    }
    open.remove(unit);
    ++ended;
    setState(unit, succeeded ? tr("done") : tr("failed"));
    emit unitEnded(unit, succeeded);
    emit progressChanged(ended, int(submitted.size()));
    finishIfDone();
}

void SlurmExecutor::stopUnit(int unit)
{
    open.remove(unit);
    setState(unit, tr("stopped"));
}

void SlurmExecutor::failUnit(int unit, const QString &failure)
{
    const ExperimentUnit target = ExperimentUnit::at(experiment, unit);
    std::optional<UnitRecord> written = ExperimentFolder::record(experiment, target);
    if (!written) {
        UnitRecord record;
        record.unit = unit;
        record.dataFile = experiment.dataFiles.value(target.dataFile);
        record.variant = experiment.variants.value(target.variant).name;
        record.repetition = target.repetition;
        record.fold = target.fold;
        record.failure = failure;
        // What the try before said, where this one could say nothing of the tool.
        if (const QString before = earlier.value(unit); !before.isEmpty())
            record.failure += tr(" The try before: %1").arg(before);
        ExperimentFolder::writeRecord(experiment, record);
    }
    endUnit(unit, false);
}

void SlurmExecutor::setState(int unit, const QString &state)
{
    if (states.value(unit) == state)
        return;
    states.insert(unit, state);
    emit unitStateChanged(unit, state);
}

QString SlurmExecutor::taskLogName(const Task &task) const
{
    return QStringLiteral("task-%1_%2.log").arg(task.jobId).arg(task.id);
}

QString SlurmExecutor::logTail(const Task &task) const
{
    SafeFolder results;
    results.open(experiment.folder);
    const QByteArray text = fileTail(results.folder(slurmFolderName), taskLogName(task));
    return text.isEmpty() ? QString() : tr(" The node's log: %1").arg(QString::fromLocal8Bit(text));
}

void SlurmExecutor::removeEmptyTaskLog(const Task &task) const
{
    // Slurm makes every task's log; only those with something in them are worth keeping.
    const QString log = QDir(slurmFolder()).filePath(taskLogName(task));
    if (QFileInfo(log).size() == 0)
        QFile::remove(log);
}

void SlurmExecutor::giveUp(const QString &text)
{
    if (!text.isEmpty() && failureText.isEmpty())
        failureText = text;
    pollTimer.stop();
    stopWatching();
    open.clear();
    phase = Phase::Idle;
    // Nothing of the run stays queued; finished() never comes from inside submit(), as the
    // caller connects to it after it returns.
    if (arrayOrder.isEmpty())
        QTimer::singleShot(0, this, &SlurmExecutor::finished);
    else
        run(QStringLiteral("scancel"), arrayOrder,
            [this](int, const QByteArray &, const QByteArray &) { emit finished(); });
}

void SlurmExecutor::stopWatching()
{
    recordsTimer.stop();
    if (!recordsWatcher.directories().isEmpty())
        recordsWatcher.removePaths(recordsWatcher.directories());
}

void SlurmExecutor::finishIfDone()
{
    if (phase == Phase::Idle || phase == Phase::Preparing)
        return;
    const bool allSettled =
        std::all_of(tasks.begin(), tasks.end(), [](const Task &task) { return task.settled; });
    if (phase == Phase::Cancelling ? !allSettled || polling
                                   : !open.isEmpty() || !toRetry.isEmpty() || !toSubmit.isEmpty())
        return;
    pollTimer.stop();
    stopWatching();
    phase = Phase::Idle;
    for (int unit : QList<int>(open.begin(), open.end()))
        stopUnit(unit);
    emit finished();
}

void SlurmExecutor::cancel()
{
    switch (phase) {
    case Phase::Idle:
    case Phase::Cancelling:
        return;
    case Phase::Preparing:
        // What is being asked or submitted now ends the run when it answers.
        phase = Phase::Cancelling;
        toSubmit.clear();
        toRetry.clear();
        return;
    case Phase::Following:
        phase = Phase::Cancelling;
        toSubmit.clear();
        toRetry.clear();
        pollTimer.stop();
        if (arrayOrder.isEmpty()) {
            finishIfDone();
            return;
        }
        run(QStringLiteral("scancel"), arrayOrder,
            [this](int, const QByteArray &, const QByteArray &) { schedulePoll(true); });
        return;
    }
}

void SlurmExecutor::run(const QString &program, const QStringList &arguments, Done done)
{
    ++callCounts[program];
    auto *process = new QProcess(this);
    auto end = [this, process, done](int exitCode, const QByteArray &errors) {
        process->deleteLater();
        done(exitCode, process->readAllStandardOutput(), errors);
    };
    connect(process, &QProcess::finished, this,
            [process, end](int exitCode, QProcess::ExitStatus status) {
                end(status == QProcess::NormalExit ? exitCode : -1,
                    process->readAllStandardError());
            });
    connect(process, &QProcess::errorOccurred, this, [process, end](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            end(-1, process->errorString().toLocal8Bit());
    });
    process->start(program, arguments);
}
