#include "slurm/SlurmExecutor.h"

#include "experiment/ExperimentUnit.h"
#include "experiment/UnitRecord.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStandardPaths>

using namespace SlurmText;

namespace {

constexpr int pollInterval = 1000;    // ms between looks at the queue
constexpr int queueFailureLimit = 60; // squeue answers in a row that fail before giving up
constexpr qsizetype logTailSize = 1500;

bool writeText(const QString &path, const QString &text)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0 && file.commit();
}

QByteArray fileTail(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    if (file.size() > logTailSize)
        file.seek(file.size() - logTailSize);
    return file.readAll().trimmed();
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

} // namespace

SlurmExecutor::SlurmExecutor(const ExperimentTools &unitTools, const SlurmSettings &clusterSettings,
                             QObject *parent)
    : ExperimentExecutor(parent)
    , tools(unitTools)
    , settings(clusterSettings)
    , foldProgram(defaultFoldProgram())
{
    pollTimer.setInterval(pollInterval);
    connect(&pollTimer, &QTimer::timeout, this, &SlurmExecutor::poll);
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

QStringList SlurmExecutor::arrayRanges() const
{
    QStringList ranges;
    for (const Array &array : arrays)
        ranges << array.ranges;
    return ranges;
}

void SlurmExecutor::submit(const Experiment &toRun, const QList<int> &units)
{
    experiment = toRun;
    layout = ExperimentLayout(experiment.folder);
    submitted = units;
    open = QSet<int>(units.begin(), units.end());
    started.clear();
    arrays.clear();
    states.clear();
    absentOnce.clear();
    failureText.clear();
    checkJob.clear();
    ended = 0;
    queueFailures = 0;
    accountingAsked = false;
    phase = Phase::Checking;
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
    startCheck();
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
        return tr("ondrel-fold, which runs each unit on a node, was not found at %1.")
            .arg(QDir::toNativeSeparators(foldProgram));
    if (tools.kovaPath.isEmpty() || tools.peltrixPath.isEmpty())
        return tr("The paths of KOVA and PELTRIX must be set before an experiment runs.");
    const QString probe = QDir(slurmFolder()).filePath(QStringLiteral(".writable"));
    if (!QDir().mkpath(slurmFolder()) || !writeText(probe, QString()))
        return tr("The experiment folder %1 cannot be written: the units' records and logs go "
                  "there.")
            .arg(QDir::toNativeSeparators(experiment.folder));
    QFile::remove(probe);
    return {};
}

QStringList SlurmExecutor::nodePrograms() const
{
    return {foldProgram, tools.kovaPath, tools.peltrixPath};
}

QString SlurmExecutor::slurmFolder() const
{
    return QDir(experiment.folder).filePath(QStringLiteral("slurm"));
}

void SlurmExecutor::startCheck()
{
    const QDir folder(slurmFolder());
    checkResult =
        folder.filePath(QStringLiteral("check-%1.txt")
                            .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
    const QString script = folder.filePath(QStringLiteral("check.sh"));
    if (!writeText(script, checkScript(nodePrograms(), experiment.folder, checkResult))) {
        giveUp(tr("The check job's script cannot be written into %1.")
                   .arg(QDir::toNativeSeparators(slurmFolder())));
        return;
    }
    checkProcess = new QProcess(this);
    connect(checkProcess, &QProcess::readyReadStandardOutput, this, [this] {
        if (checkJob.isEmpty())
            checkJob = QString::fromLatin1(
                checkProcess->readAllStandardOutput().trimmed().split(';').value(0));
        if (!checkJob.isEmpty())
            emit message(tr("Checking from a node that it sees the folder and can run the "
                            "programs (job %1)...")
                             .arg(checkJob));
    });
    connect(checkProcess, &QProcess::finished, this,
            [this](int exitCode) { onCheckEnded(exitCode, checkProcess->readAllStandardError()); });
    connect(checkProcess, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            onCheckEnded(-1, checkProcess->errorString().toLocal8Bit());
    });
    checkProcess->start(QStringLiteral("sbatch"),
                        QStringList{QStringLiteral("--parsable"), QStringLiteral("--wait"),
                                    QStringLiteral("--job-name=ondrel-check"),
                                    QStringLiteral("--output=/dev/null")} +
                            settings.sbatchOptions() + QStringList{script});
}

void SlurmExecutor::onCheckEnded(int exitCode, const QByteArray &errors)
{
    Q_UNUSED(exitCode);
    checkProcess->deleteLater();
    checkProcess = nullptr;
    QFile result(checkResult);
    const bool found = result.open(QIODevice::ReadOnly);
    const QByteArray report = found ? result.readAll() : QByteArray();
    result.close();
    QFile::remove(checkResult);
    if (phase == Phase::Cancelling) {
        giveUp(QString());
        return;
    }
    const QString sbatchSays =
        errors.trimmed().isEmpty()
            ? QString()
            : tr(" sbatch said: %1").arg(QString::fromLocal8Bit(errors.trimmed()));
    if (checkJob.isEmpty()) {
        giveUp(tr("The cluster did not take the check job.%1").arg(sbatchSays));
        return;
    }
    if (!found) {
        giveUp(tr("The check job %1 ran on the cluster but could not write into the experiment "
                  "folder %2 from its node: the folder must be on a file system that the nodes "
                  "share, and writable by you there.%3")
                   .arg(checkJob, QDir::toNativeSeparators(experiment.folder), sbatchSays));
        return;
    }
    if (const QStringList problems = checkReport(report); !problems.isEmpty()) {
        giveUp(problems.join(QLatin1Char(' ')));
        return;
    }
    emit requirementsMet();
    readArraySize();
}

void SlurmExecutor::readArraySize()
{
    phase = Phase::Submitting;
    run(QStringLiteral("scontrol"), {QStringLiteral("show"), QStringLiteral("config")},
        [this](int exitCode, const QByteArray &output, const QByteArray &) {
            maxArray = exitCode == 0 ? maxArraySize(output) : maxArraySize({});
            const QString script = QDir(slurmFolder()).filePath(QStringLiteral("units.sh"));
            const QStringList fold = {foldProgram, QStringLiteral("--kova"), tools.kovaPath,
                                      QStringLiteral("--peltrix"), tools.peltrixPath};
            if (!writeText(script, unitScript(fold, experiment.folder, slurmFolder()))) {
                giveUp(tr("The units' batch script cannot be written into %1.")
                           .arg(QDir::toNativeSeparators(slurmFolder())));
                return;
            }
            discardFailedRecords();
            submitChunks(arrayChunks(submitted, maxArray));
        });
}

void SlurmExecutor::discardFailedRecords() const
{
    // A failed record of an earlier run would read as this run's end before the unit runs.
    for (int unit : submitted) {
        const QString path = layout.recordPath(ExperimentUnit::at(experiment, unit));
        const std::optional<UnitRecord> record = UnitRecord::read(path);
        if (record && !record->succeeded)
            QFile::remove(path);
    }
}

void SlurmExecutor::submitChunks(QList<ArrayChunk> chunks)
{
    if (phase == Phase::Cancelling || chunks.isEmpty()) {
        startFollowing();
        return;
    }
    const ArrayChunk chunk = chunks.takeFirst();
    const QString throttle =
        settings.maxRunning > 0 ? QStringLiteral("%%1").arg(settings.maxRunning) : QString();
    const QStringList arguments =
        QStringList{QStringLiteral("--parsable"),
                    QStringLiteral("--job-name=") + jobName(experiment.folder),
                    QStringLiteral("--array=") + chunk.ranges + throttle,
                    QStringLiteral("--output=") + outputPattern(slurmFolder()),
                    QStringLiteral("--chdir=") + experiment.folder} +
        settings.sbatchOptions() +
        QStringList{QDir(slurmFolder()).filePath(QStringLiteral("units.sh")),
                    QString::number(chunk.offset)};
    run(QStringLiteral("sbatch"), arguments,
        [this, chunk, chunks](int exitCode, const QByteArray &output, const QByteArray &errors) {
            const QString id = QString::fromLatin1(output.trimmed().split(';').value(0));
            if (exitCode != 0 || id.isEmpty()) {
                failureText = tr("The cluster did not take the units: sbatch said: %1")
                                  .arg(QString::fromLocal8Bit(errors.trimmed()));
                emit message(failureText);
                phase = Phase::Cancelling; // the arrays taken so far go too
                startFollowing();
                return;
            }
            arrays.insert(id, {chunk.offset, chunk.ranges});
            emit message(tr("Submitted units %1 as job array %2.")
                             .arg(chunk.offset == 0
                                      ? chunk.ranges
                                      : tr("%1 (plus %2)").arg(chunk.ranges).arg(chunk.offset),
                                  id));
            submitChunks(chunks);
        });
}

void SlurmExecutor::startFollowing()
{
    if (phase == Phase::Cancelling) {
        if (!arrays.isEmpty())
            run(QStringLiteral("scancel"), arrays.keys(),
                [](int, const QByteArray &, const QByteArray &) {});
    } else {
        phase = Phase::Following;
        for (int unit : submitted)
            setState(unit, tr("pending"));
    }
    pollTimer.start();
    poll();
}

void SlurmExecutor::poll()
{
    if (polling)
        return;
    if (arrays.isEmpty()) {
        onQueue(0, {}, {});
        return;
    }
    polling = true;
    run(QStringLiteral("squeue"), squeueArguments(arrays.keys()),
        [this](int exitCode, const QByteArray &output, const QByteArray &errors) {
            polling = false;
            onQueue(exitCode, output, errors);
        });
}

void SlurmExecutor::onQueue(int exitCode, const QByteArray &output, const QByteArray &errors)
{
    // squeue refuses job ids it no longer knows: then every task has left the queue.
    if (exitCode != 0 && !errors.contains("Invalid job id")) {
        if (++queueFailures >= queueFailureLimit)
            giveUp(tr("squeue fails, so the units cannot be followed: %1")
                       .arg(QString::fromLocal8Bit(errors.trimmed())));
        return;
    }
    queueFailures = 0;
    QHash<int, TaskState> tasks;
    QHash<QString, TaskState> rests;
    for (const TaskState &task : parseSqueue(exitCode == 0 ? output : QByteArray())) {
        if (!arrays.contains(task.jobId))
            continue;
        if (task.task < 0)
            rests.insert(task.jobId, task);
        else
            tasks.insert(arrays[task.jobId].offset + task.task, task);
    }
    QList<int> absent;
    for (int unit : QList<int>(open.begin(), open.end())) {
        const QString job = arrayOf(unit);
        if (tasks.contains(unit)) {
            absentOnce.remove(unit);
            followUnit(unit, &tasks[unit]);
        } else if (rests.contains(job) && isFinal(rests[job].state)) {
            followUnit(unit, &rests[job]);
        } else if (phase == Phase::Cancelling || absentOnce.contains(unit)) {
            absent << unit;
        } else {
            absentOnce.insert(unit);
        }
    }
    // Units gone from the queue wait for sacct's answer when it has been asked.
    if (absent.isEmpty() || accountingAsked)
        return;
    if (phase == Phase::Cancelling ||
        QStandardPaths::findExecutable(QStringLiteral("sacct")).isEmpty()) {
        for (int unit : absent)
            followUnit(unit, nullptr);
        return;
    }
    accountingAsked = true;
    run(QStringLiteral("sacct"), sacctArguments(arrays.keys()),
        [this](int accountingExit, const QByteArray &accounting, const QByteArray &) {
            onAccounting(accountingExit == 0 ? accounting : QByteArray());
        });
}

QString SlurmExecutor::arrayOf(int unit) const
{
    for (auto array = arrays.cbegin(); array != arrays.cend(); ++array) {
        if (unit >= array->offset && unit < array->offset + maxArray)
            return array.key();
    }
    return {};
}

void SlurmExecutor::onAccounting(const QByteArray &output)
{
    QHash<int, TaskState> tasks;
    for (const TaskState &task : parseSacct(output)) {
        if (arrays.contains(task.jobId))
            tasks.insert(arrays[task.jobId].offset + task.task, task);
    }
    for (int unit : QList<int>(absentOnce.begin(), absentOnce.end())) {
        if (open.contains(unit))
            followUnit(unit, tasks.contains(unit) ? &tasks[unit] : nullptr);
    }
    accountingAsked = false;
}

void SlurmExecutor::followUnit(int unit, const TaskState *task)
{
    const ExperimentUnit target = ExperimentUnit::at(experiment, unit);
    std::optional<UnitRecord> record = UnitRecord::read(layout.recordPath(target));
    if (record && record->succeeded) {
        endUnit(unit, true);
        return;
    }
    if (!task) {
        if (record)
            endUnit(unit, false);
        else if (phase == Phase::Cancelling)
            stopUnit(unit);
        else
            failUnit(unit, tr("Slurm no longer lists its task, and it left no result record.") +
                               logTail(unit, QString(), -1));
        return;
    }
    if (isPending(task->state)) {
        setState(unit,
                 task->reason.isEmpty() ? tr("pending") : tr("pending (%1)").arg(task->reason));
        return;
    }
    if (!isFinal(task->state)) {
        if (!started.contains(unit)) {
            started.insert(unit);
            emit unitStarted(unit);
        }
        setState(unit, tr("running on %1").arg(task->node));
        return;
    }
    if (record) {
        // The tool's words are in the record; the cluster's go in front of them.
        record->failure = clusterWords(*task) + QLatin1Char(' ') + record->failure;
        record->write(layout.recordPath(target));
        endUnit(unit, false);
    } else if (task->state == QLatin1String("CANCELLED")) {
        stopUnit(unit);
    } else {
        failUnit(unit, clusterWords(*task) + logTail(unit, task->jobId, task->task));
    }
}

void SlurmExecutor::endUnit(int unit, bool succeeded)
{
    if (!started.contains(unit)) {
        started.insert(unit);
        emit unitStarted(unit);
    }
    open.remove(unit);
    ++ended;
    removeEmptyTaskLog(unit);
    setState(unit, succeeded ? tr("done") : tr("failed"));
    emit unitEnded(unit, succeeded);
    emit progressChanged(ended, int(submitted.size()));
    finishIfDone();
}

void SlurmExecutor::removeEmptyTaskLog(int unit) const
{
    // Slurm makes every task's log; only those with something in them are worth keeping.
    const QString job = arrayOf(unit);
    if (job.isEmpty())
        return;
    const QString log =
        QDir(slurmFolder())
            .filePath(QStringLiteral("task-%1_%2.log").arg(job).arg(unit - arrays[job].offset));
    if (QFileInfo(log).size() == 0)
        QFile::remove(log);
}

void SlurmExecutor::stopUnit(int unit)
{
    open.remove(unit);
    setState(unit, tr("stopped"));
    finishIfDone();
}

void SlurmExecutor::failUnit(int unit, const QString &clusterText)
{
    const ExperimentUnit target = ExperimentUnit::at(experiment, unit);
    UnitRecord record;
    record.unit = unit;
    record.dataFile = experiment.dataFiles.value(target.dataFile);
    record.variant = experiment.variants.value(target.variant).name;
    record.repetition = target.repetition;
    record.fold = target.fold;
    record.failure = clusterText;
    QDir().mkpath(layout.recordsFolder());
    record.write(layout.recordPath(target));
    endUnit(unit, false);
}

void SlurmExecutor::setState(int unit, const QString &state)
{
    if (states.value(unit) == state)
        return;
    states.insert(unit, state);
    emit unitStateChanged(unit, state);
}

QString SlurmExecutor::logTail(int unit, const QString &jobId, int task) const
{
    const QDir folder(slurmFolder());
    QByteArray text = fileTail(folder.filePath(QStringLiteral("unit-%1.log").arg(unit)));
    if (!jobId.isEmpty()) {
        const QByteArray slurmText =
            fileTail(folder.filePath(QStringLiteral("task-%1_%2.log").arg(jobId).arg(task)));
        if (!slurmText.isEmpty())
            text += (text.isEmpty() ? "" : "\n") + slurmText;
    }
    return text.isEmpty() ? QString() : tr(" The node's log: %1").arg(QString::fromLocal8Bit(text));
}

void SlurmExecutor::giveUp(const QString &text)
{
    if (!text.isEmpty() && failureText.isEmpty())
        failureText = text;
    pollTimer.stop();
    open.clear();
    phase = Phase::Idle;
    // Never from inside submit(): the caller connects to finished() after it returns.
    QTimer::singleShot(0, this, &SlurmExecutor::finished);
}

void SlurmExecutor::finishIfDone()
{
    if (!open.isEmpty() || phase == Phase::Idle)
        return;
    pollTimer.stop();
    phase = Phase::Idle;
    emit finished();
}

void SlurmExecutor::cancel()
{
    switch (phase) {
    case Phase::Idle:
    case Phase::Cancelling:
        return;
    case Phase::Checking:
        phase = Phase::Cancelling;
        if (!checkJob.isEmpty())
            run(QStringLiteral("scancel"), {checkJob},
                [](int, const QByteArray &, const QByteArray &) {});
        else if (checkProcess)
            checkProcess->kill();
        return;
    case Phase::Submitting:
        phase = Phase::Cancelling; // the array being submitted is cancelled once it is in
        return;
    case Phase::Following:
        phase = Phase::Cancelling;
        startFollowing();
        return;
    }
}

void SlurmExecutor::run(const QString &program, const QStringList &arguments, Done done)
{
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
