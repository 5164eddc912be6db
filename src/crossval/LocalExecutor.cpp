#include "crossval/LocalExecutor.h"

#include "crossval/UnitRun.h"

#include <QThread>
#include <QTimer>

LocalExecutor::LocalExecutor(const ExperimentTools &unitTools, int jobs, QObject *parent)
    : ExperimentExecutor(parent)
    , tools(unitTools)
    , maxJobs(qMax(1, jobs))
{}

LocalExecutor::~LocalExecutor()
{
    for (UnitRun *run : std::as_const(running)) {
        run->disconnect(this);
        delete run; // kills its tool; a stopped unit leaves no record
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
        run->cancel();
}

int LocalExecutor::freeSlots() const
{
    return maxJobs - int(running.size());
}

qsizetype LocalExecutor::nextStartable() const
{
    for (qsizetype i = 0; i < waiting.size(); ++i) {
        if (!partitionsInMaking.contains(partitionKey(waiting[i])))
            return i;
    }
    return -1;
}

void LocalExecutor::startUnits()
{
    qsizetype next = -1;
    while (!cancelling && freeSlots() > 0 && (next = nextStartable()) >= 0) {
        const ExperimentUnit unit = waiting.takeAt(next);
        auto *run = new UnitRun(experiment, unit, tools, this);
        if (UnitRun::needsPartition(experiment, unit))
            partitionsInMaking << partitionKey(unit);
        running << run;
        connect(run, &UnitRun::toolStarted, this, [this, run](qint64 pid) {
            toolOf[run] = pid;
            emit toolStarted(run->unit().index, pid);
        });
        connect(run, &UnitRun::finished, this, [this, run] { onUnitFinished(run); });
        emit unitStarted(unit.index);
        run->start();
    }
}

void LocalExecutor::onUnitFinished(UnitRun *run)
{
    running.removeOne(run);
    toolOf.remove(run);
    partitionsInMaking.remove(partitionKey(run->unit()));
    run->deleteLater();
    if (!run->wasCancelled()) {
        ++ended;
        emit unitEnded(run->unit().index, run->record().succeeded);
        emit progressChanged(ended, total);
    }
    startUnits();
    if (running.isEmpty() && (cancelling || waiting.isEmpty())) {
        waiting.clear();
        emit finished();
    }
}
