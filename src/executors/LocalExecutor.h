#pragma once

#include "executors/ExperimentExecutor.h"
#include "experiment/ExperimentUnit.h"
#include "toolprocess/RunSlots.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QTimer>

class QThread;
class UnitRun;

// Runs units on this machine, several at once: at most `jobs`, and no more than the machine's
// memory leaves room for. Units whose repetition has no partition yet wait while another
// unit makes it, so that each partition is made once. Each unit's work (its files, the
// variant, the tool runs, the record) goes on in one of a few worker threads, so that the
// thread that coordinates them only starts units and counts their ends; the tools remain
// this process's children.
class LocalExecutor : public ExperimentExecutor
{
    Q_OBJECT

public:
    explicit LocalExecutor(const ExperimentTools &tools, int jobs = defaultJobs(),
                           RunSlots::MemoryReader memory = RunSlots::systemMemory,
                           QObject *parent = nullptr);
    ~LocalExecutor() override;

    static int defaultJobs();

    void submit(const Experiment &experiment, const QList<int> &units) override;
    void cancel() override;
    bool isActive() const override { return !running.isEmpty() || !waiting.isEmpty(); }

    int jobs() const { return maxJobs; }
    // Each tool process that one of the units has started.
    QList<qint64> runningTools() const;

signals:
    void toolStarted(int unit, qint64 processId);

private:
    QThread *workerFor(qsizetype started);
    void startUnits();
    int freeSlots() const;
    // The next waiting unit that may start now, or -1.
    qsizetype nextStartable() const;
    void onUnitFinished(UnitRun *run);
    static int partitionKey(const ExperimentUnit &unit)
    {
        return unit.dataFile * 100000 + unit.repetition;
    }

    ExperimentTools tools;
    int maxJobs;
    RunSlots runSlots;
    QTimer memoryWait; // asks again while units wait for memory that others hold
    Experiment experiment;
    QList<ExperimentUnit> waiting;
    QList<UnitRun *> running;
    QSet<int> partitionsInMaking;
    QHash<UnitRun *, qint64> toolOf;
    QList<QThread *> workers; // made as units need them, at most one per core
    int total = 0;
    int ended = 0;
    qsizetype startedUnits = 0; // ever, to spread the units over the workers
    bool cancelling = false;
};
