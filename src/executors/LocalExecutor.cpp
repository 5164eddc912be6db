#include "executors/LocalExecutor.h"

#include "experiment/UnitRun.h"
#include "toolprocess/ProcessMemory.h"

#include <QThread>
#include <QTimer>

namespace {

constexpr int memoryWaitInterval = 1000; // ms

} // namespace

LocalExecutor::LocalExecutor(const ExperimentTools &unitTools, int jobs,
                             RunSlots::MemoryReader memory, QObject *parent)
    : ExperimentExecutor(parent)
    , tools(unitTools)
    , maxJobs(qMax(1, jobs))
    , runSlots(qMax(1, jobs), std::move(memory))
{
    memoryWait.setInterval(memoryWaitInterval);
    connect(&memoryWait, &QTimer::timeout, this, &LocalExecutor::startUnits);
}

LocalExecutor::~LocalExecutor()
{
    for (UnitRun *run : std::as_const(running)) {
        run->disconnect(this);
        // In its own thread, which owns its tool run: deleting it kills the tool, and a unit
        // stopped so leaves no record.
        QMetaObject::invokeMethod(
            run, [run] { delete run; }, Qt::BlockingQueuedConnection);
    }
    for (QThread *worker : std::as_const(workers)) {
        worker->quit();
        worker->wait();
        delete worker;
    }
}

int LocalExecutor::defaultJobs()
{
    return qMax(1, QThread::idealThreadCount());
}

QList<qint64> LocalExecutor::runningTools() const
{
    return toolOf.values();
}

void LocalExecutor::submit(const Experiment &unitExperiment, const QList<int> &units)
{
    if (isActive())
        return;
    experiment = unitExperiment;
    waiting.clear();
    for (int index : units)
        waiting << ExperimentUnit::at(experiment, index);
    total = int(waiting.size());
    ended = 0;
    cancelling = false;
    emit requirementsMet(); // this machine's: nothing to check beyond what the caller did
    emit progressChanged(0, total);
    if (waiting.isEmpty()) {
        QTimer::singleShot(0, this, &LocalExecutor::finished);
        return;
    }
    startUnits();
}

void LocalExecutor::cancel()
{
    if (!isActive() || cancelling)
        return;
    cancelling = true;
    waiting.clear();
    if (running.isEmpty()) {
        QTimer::singleShot(0, this, &LocalExecutor::finished);
        return;
    }
    for (UnitRun *run : std::as_const(running))
        QMetaObject::invokeMethod(run, &UnitRun::cancel, Qt::QueuedConnection);
}

// One slot per unit, since a unit runs one tool at a time; the memory its tools hold now is
// what the machine's available figure no longer counts. Taking none of it as held is the
// cautious answer and mostly enough: the tools' sizes are read only when it holds units back.
int LocalExecutor::freeSlots() const
{
    const int cautious = runSlots.startable(0);
    if (cautious >= maxJobs - runSlots.running())
        return cautious;
    // The tools' sizes are read after the machine's figures, so that a tool ending in between
    // is not counted both as held and as free.
    return runSlots.startable([this] {
        qint64 inUse = 0;
        for (qint64 pid : toolOf)
            inUse += ProcessMemory::resident(pid);
        return inUse;
    });
}

qsizetype LocalExecutor::nextStartable() const
{
    for (qsizetype i = 0; i < waiting.size(); ++i) {
        if (!partitionsInMaking.contains(partitionKey(waiting[i])))
            return i;
    }
    return -1;
}

// A unit mostly waits for its tools, so a worker serves several; a thread per core is enough
// to do their work side by side.
QThread *LocalExecutor::workerFor(qsizetype started)
{
    const qsizetype most = qMin(maxJobs, defaultJobs());
    if (workers.size() < most && started >= workers.size()) {
        auto *worker = new QThread;
        worker->setObjectName(QStringLiteral("unit worker %1").arg(workers.size() + 1));
        worker->start();
        workers << worker;
        return worker;
    }
    return workers[started % workers.size()];
}

void LocalExecutor::startUnits()
{
    qsizetype next = -1;
    while (!cancelling && freeSlots() > 0 && (next = nextStartable()) >= 0) {
        const ExperimentUnit unit = waiting.takeAt(next);
        // The run lives in its worker's thread: its signals reach this thread queued, and it is
        // told to start, stop and go by events.
        auto *run = new UnitRun(experiment, unit, tools);
        // Its record is written here, so that a unit that ends while the run is being stopped
        // leaves none, as the stop decides.
        run->setRecordDeferred(true);
        run->moveToThread(workerFor(startedUnits++));
        if (UnitRun::needsPartition(experiment, unit))
            partitionsInMaking << partitionKey(unit);
        running << run;
        runSlots.runStarted();
        connect(run, &UnitRun::toolStarted, this, [this, run](qint64 pid) {
            toolOf[run] = pid;
            emit toolStarted(run->unit().index, pid);
        });
        connect(run, &UnitRun::partitioned, this, [this, run] {
            partitionsInMaking.remove(partitionKey(run->unit()));
            startUnits();
        });
        connect(run, &UnitRun::finished, this, [this, run] { onUnitFinished(run); });
        emit unitStarted(unit.index);
        QMetaObject::invokeMethod(run, &UnitRun::start, Qt::QueuedConnection);
    }
    const bool held = !cancelling && !waiting.isEmpty() && runSlots.waitingForMemory();
    if (held && !memoryWait.isActive())
        memoryWait.start();
    else if (!held)
        memoryWait.stop();
}

void LocalExecutor::onUnitFinished(UnitRun *run)
{
    running.removeOne(run);
    toolOf.remove(run);
    // The tools a unit runs are reaped children: the largest of their peaks stands for a unit.
    runSlots.runFinished(ProcessMemory::largestChildPeak());
    partitionsInMaking.remove(partitionKey(run->unit()));
    const bool stopped = run->wasCancelled() || cancelling;
    if (!stopped)
        run->writeRecord();
    const int unit = run->unit().index;
    const bool succeeded = run->record().succeeded;
    run->deleteLater(); // in its thread, at once: nothing of it is read after this
    if (!stopped) {
        ++ended;
        emit unitEnded(unit, succeeded);
        emit progressChanged(ended, total);
    }
    startUnits();
    if (running.isEmpty() && (cancelling || waiting.isEmpty())) {
        waiting.clear();
        emit finished();
    }
}
