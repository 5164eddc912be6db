#pragma once

#include "experiment/FoldPipeline.h"
#include "experiment/FoldResult.h"
#include "toolprocess/RunSlots.h"
#include "toolprocess/ToolProcessRun.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

// A whole cross-validation: PELTRIX partitions a copy of the data file in a working folder
// beside it, then each fold's KOVA learning run and recognition run follow, several folds at
// once: as many as asked for and as the machine's memory holds, judged from the peak of the
// runs that ended. Before one has, the folds all start when an estimate of a run's peak leaves
// room for them; otherwise the first fold runs alone until its learning run has ended. A fold that
// ends makes room for the next at once. Nothing blocks: every step starts from the signal
// that ended the one before. The tools are those of the program's KOVA and PELTRIX links.
class CrossValidationRun : public QObject
{
    Q_OBJECT

public:
    struct Setup
    {
        QString dataFile;
        int folds = 10;
        int parallel = 1; // folds run at once, at most
        QString kovaPath;
        QString peltrixPath;
        int connectTimeout = ToolProcessRun::defaultConnectTimeout;
        RunSlots::MemoryReader memory = RunSlots::systemMemory;
        // What a fold's KOVA run is expected to take before one has ended, in bytes
        // (FoldPipeline::estimatedPeak); 0 runs the first fold alone to learn it.
        qint64 estimatedPeak = 0;
    };

    enum class State { Idle, Partitioning, RunningFolds, Completed, Failed, Cancelled };
    using Step = FoldPipeline::Step;

    explicit CrossValidationRun(QObject *parent = nullptr);
    ~CrossValidationRun() override;

    // The working folder beside the data file: "<stem>_crossval".
    static QString workingFolderFor(const QString &dataFile);
    static int defaultParallel();

    void start(const Setup &setup);
    // Stops every tool this run started; cancelled() follows once they have all ended.
    void cancel();
    // Forgets the last run's results (never while a run lasts): they belong to its data file
    // and folds, not to others chosen since. The files of its folds stay.
    void clear();

    State state() const { return runState; }
    bool isActive() const;
    const QList<FoldResult> &folds() const { return results; }
    int foldsEnded() const;
    // Each fold's learning and recognition runs: a fold that failed at its learning run counts
    // both, since its recognition run will not come.
    int runsEnded() const;
    int runsTotal() const { return 2 * int(results.size()); }
    // The KOVA runs going on now, and whether further folds wait for memory alone.
    int foldsRunning() const;
    bool waitingForMemory() const;
    // The largest peak memory of a KOVA run so far, in bytes; 0 before one has ended.
    qint64 peakMemory() const { return foldSlots.peak(); }
    // Wall-clock time from the start to the end of the run (or until now while it lasts).
    double elapsedSeconds() const;
    QString workingFolder() const { return folder; }
    // Why the run failed before its folds (no folder, no copy, PELTRIX's failure).
    QString failure() const { return failureText; }
    // The fold's file stem in the working folder: "<folder>/<stem>_fold3".
    QString foldStem(int fold) const;

signals:
    // For each tool process once it runs: fold 0 is the partition.
    void toolStarted(int fold, CrossValidationRun::Step step, qint64 processId, quint16 port);
    void partitioned();
    void foldFinished(int fold);
    // A fold's learning run has ended, or its folds started or began to wait for memory: the
    // counts above have changed.
    void progressed();
    // The run has ended: completed (whatever became of the folds), failed or cancelled.
    void finished();

private:
    struct ActiveRun
    {
        int fold = 0;
        Step step = Step::Partition;
        ToolProcessRun *run = nullptr;
    };

    bool prepareFolder();
    void startPartition();
    void onPartitionEnded();
    QString partitionFailure(const ToolProcessRun &run) const;
    void startNextFolds();
    qint64 memoryInUse() const;
    void startStep(int fold, Step step, const QStringList &commandPart);
    void onStepEnded(ToolProcessRun *run);
    // The fold's recognition report has been read already, to check its end marker.
    void finishFold(int fold, const QByteArray &recognitionReport);
    void failFold(int fold, Step step, const QString &what, const QByteArray &toolText);
    void removeStepResults(int fold, Step step) const;
    void removeEarlierFolds() const;
    void removePartition() const;
    void endRun(State state);
    QString foldFile(int fold, const char *part) const;

    Setup setup;
    State runState = State::Idle;
    QString folder;
    QString stem;
    QString failureText;
    QList<FoldResult> results;
    QList<ActiveRun> active;
    QList<QElapsedTimer> foldClocks;
    QList<bool> learned; // the fold's learning run has ended
    QElapsedTimer clock;
    qint64 elapsedMs = -1; // once the run has ended
    RunSlots foldSlots;
    QTimer memoryWait; // asks again while folds wait for memory that others hold
    int nextFold = 1;
};
