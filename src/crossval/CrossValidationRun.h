#pragma once

#include "crossval/FoldResult.h"
#include "crossval/ToolProcessRun.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>

// A whole cross-validation: PELTRIX partitions a copy of the data file in a working folder
// beside it, then each fold's KOVA learning run and recognition run follow, several folds at
// once. Nothing blocks: every step starts from the signal that ended the one before. The tools
// are those of the program's KOVA and PELTRIX links.
class CrossValidationRun : public QObject
{
    Q_OBJECT

public:
    struct Setup
    {
        QString dataFile;
        int folds = 10;
        int parallel = 1; // folds run at once
        QString kovaPath;
        QString peltrixPath;
        int connectTimeout = ToolProcessRun::defaultConnectTimeout;
    };

    enum class State { Idle, Partitioning, RunningFolds, Completed, Failed, Cancelled };
    enum class Step { Partition, Learning, Recognition };

    explicit CrossValidationRun(QObject *parent = nullptr);
    ~CrossValidationRun() override;

    // The working folder beside the data file: "<stem>_crossval".
    static QString workingFolderFor(const QString &dataFile);
    static int defaultParallel();

    void start(const Setup &setup);
    // Stops every tool this run started; cancelled() follows once they have all ended.
    void cancel();

    State state() const { return runState; }
    bool isActive() const;
    const QList<FoldResult> &folds() const { return results; }
    int foldsEnded() const;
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
    void startNextFolds();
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
    int nextFold = 1;
};
