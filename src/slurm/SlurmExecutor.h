#pragma once

#include "executors/ExperimentExecutor.h"
#include "experiment/ExperimentLayout.h"
#include "experiment/SlurmSettings.h"
#include "slurm/SlurmText.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class QProcess;

// Runs an experiment's units on a Slurm cluster as one job array of ondrel-fold tasks, with
// the cluster doing the scheduling. Before anything is submitted it checks what it needs
// (sbatch on the PATH, a folder it can write) and, with a first tiny job, that a node sees the
// folder and can run ondrel-fold and the tools. It follows the array with squeue (and sacct
// where the cluster keeps accounting) and the result records in the folder. A task that ends
// without a record gets one that says failed, in the cluster's words and the unit's log.
class SlurmExecutor : public ExperimentExecutor
{
    Q_OBJECT

public:
    SlurmExecutor(const ExperimentTools &tools, const SlurmSettings &settings,
                  QObject *parent = nullptr);
    ~SlurmExecutor() override;

    // ondrel-fold beside the running program, or on the PATH.
    static QString defaultFoldProgram();
    void setFoldProgram(const QString &path) { foldProgram = path; }

    void submit(const Experiment &experiment, const QList<int> &units) override;
    void cancel() override;
    bool isActive() const override { return phase != Phase::Idle; }
    QString failure() const override { return failureText; }

    // The arrays submitted, and the sbatch --array value of each.
    QStringList jobIds() const { return arrays.keys(); }
    QStringList arrayRanges() const;
    // What the cluster says of a unit now: pending, running or how it ended.
    QString unitState(int unit) const override { return states.value(unit); }

private:
    enum class Phase { Idle, Checking, Submitting, Following, Cancelling };
    struct Array
    {
        int offset = 0;
        QString ranges;
    };
    using Done =
        std::function<void(int exitCode, const QByteArray &output, const QByteArray &errors)>;

    QString localProblem() const;
    QStringList nodePrograms() const;
    QString slurmFolder() const;
    void startCheck();
    void onCheckEnded(int exitCode, const QByteArray &errors);
    void readArraySize();
    void discardFailedRecords() const;
    void submitChunks(QList<SlurmText::ArrayChunk> chunks);
    void startFollowing();
    void poll();
    void onQueue(int exitCode, const QByteArray &output, const QByteArray &errors);
    void onAccounting(const QByteArray &output);
    // The array that runs the unit.
    QString arrayOf(int unit) const;
    void followUnit(int unit, const SlurmText::TaskState *task);
    void endUnit(int unit, bool succeeded);
    void stopUnit(int unit);
    void removeEmptyTaskLog(int unit) const;
    void failUnit(int unit, const QString &clusterWords);
    void setState(int unit, const QString &state);
    QString logTail(int unit, const QString &jobId, int task) const;
    void giveUp(const QString &text);
    void finishIfDone();
    void run(const QString &program, const QStringList &arguments, Done done);

    ExperimentTools tools;
    SlurmSettings settings;
    QString foldProgram;
    Experiment experiment;
    ExperimentLayout layout{QString()};
    QList<int> submitted;
    QSet<int> open;    // submitted units that have not ended
    QSet<int> started; // units seen running
    QMap<QString, Array> arrays;
    QHash<int, QString> states;
    QSet<int> absentOnce; // units that were missing from one squeue answer
    QString checkJob;
    QString checkResult;
    QString failureText;
    QProcess *checkProcess = nullptr;
    QTimer pollTimer;
    Phase phase = Phase::Idle;
    int maxArray = 1001;
    int ended = 0;
    int queueFailures = 0;
    bool polling = false;
    bool accountingAsked = false;
};
