#pragma once

#include "executors/ExperimentExecutor.h"
#include "experiment/SlurmSettings.h"
#include "slurm/SlurmText.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class QProcess;

// Runs an experiment's units on a Slurm cluster, the cluster doing the scheduling. Units are
// packed into array tasks of ondrel-fold that run a chunk of units one after another, sized
// by the units' measured times to last about settings.taskSeconds, with at least three tasks
// for each slot the cluster runs at once; a first probe task of a few units measures them
// when nothing is known yet, and checks on its node that the programs and the folder are
// there. Each submission round is one sbatch, kept within the cluster's MaxArraySize,
// MaxJobCount and the user's MaxSubmitJobs; each look at the queue is one squeue (and one
// sacct where the cluster keeps accounting and tasks have left the queue) for every array of
// the run, at intervals growing from 1 s to 30 s while nothing changes. Units without a
// record of success once their task has ended go into one follow-up array, at most
// settings.retries times; a unit whose last try left no record gets one that says failed, in
// the cluster's words and its task's log.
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

    // The arrays submitted, in order.
    QStringList jobIds() const { return arrayOrder; }
    // The units of each task of the array, task 0 first.
    QList<QList<int>> chunksOf(const QString &jobId) const;
    // How many times the run called a command of Slurm's ("sbatch", "squeue", "sacct", ...).
    int calls(const QString &program) const { return callCounts.value(program); }
    // What the cluster says of a unit now: pending, running or how it ended.
    QString unitState(int unit) const override { return states.value(unit); }

private:
    enum class Phase { Idle, Preparing, Following, Cancelling };
    struct Task
    {
        QString jobId;
        int id = 0;
        QList<int> units;
        SlurmText::TaskState state;
        bool listed = false;  // squeue has shown it
        int absent = 0;       // looks at the queue in a row that did not show it
        bool settled = false; // ended, or all its units ended, and its units dealt with
        QString seen;         // its state, reason and node at the last look
    };
    using Done =
        std::function<void(int exitCode, const QByteArray &output, const QByteArray &errors)>;

    QString localProblem() const;
    QString slurmFolder() const;
    bool writeSlurmFile(const QString &name, const QByteArray &text, QString &why) const;
    void readLimits();
    void readSubmitLimit();
    void readSlots();
    void discardFailedRecords(const QList<int> &units);
    void submitRound();
    void onRoom(const QByteArray &queue);
    void submitChunks(const QList<QList<int>> &chunks);
    double measuredUnitSeconds() const;
    void schedulePoll(bool changed);
    void poll();
    void onQueue(int exitCode, const QByteArray &output, const QByteArray &errors);
    void onAccounting(const QByteArray &output);
    void applyState(const SlurmText::TaskState &state, bool fromQueue);
    bool evaluate();
    void lookAtRecords();
    bool followTask(Task &task);
    bool settleTask(Task &task);
    bool requirementFailed(const Task &task);
    // What the task's log says its node lacks.
    QStringList nodeLacks(const Task &task) const;
    void nextRound();
    void endUnit(int unit, bool succeeded);
    void stopUnit(int unit);
    void retryOrFail(int unit, const QString &failure);
    void failUnit(int unit, const QString &failure);
    void setState(int unit, const QString &state);
    void markRequirementsMet();
    QString taskLogName(const Task &task) const;
    QString logTail(const Task &task) const;
    void removeEmptyTaskLog(const Task &task) const;
    void giveUp(const QString &text);
    void stopWatching();
    void finishIfDone();
    void run(const QString &program, const QStringList &arguments, Done done);

    ExperimentTools tools;
    SlurmSettings settings;
    QString foldProgram;
    Experiment experiment;
    QList<int> submitted;
    QSet<int> open;              // submitted units that have not ended
    QSet<int> started;           // units seen running
    QList<int> toSubmit;         // units of the current try not yet in an array
    QList<int> toRetry;          // units for the next try
    QHash<int, QString> earlier; // a retried unit's failure in its last try
    QList<Task> tasks;
    QHash<QString, QList<int>> tasksOfJob; // job id → indexes into tasks
    QStringList arrayOrder;
    QHash<QString, int> callCounts;
    QHash<int, QString> states;
    QString failureText;
    QString waitingForRoom; // said once while a round waits
    SlurmText::ClusterLimits limits;
    QTimer pollTimer;
    QTimer recordsTimer;
    QElapsedTimer sinceLastPoll;
    QFileSystemWatcher recordsWatcher;
    Phase phase = Phase::Idle;
    int pollInterval = 0;
    int maxSubmit = 0; // the user's MaxSubmitJobs; 0 for none
    int slotCount = 0; // tasks the cluster may run at once
    int tryNumber = 0;
    int round = 0;
    int ended = 0;
    int queueFailures = 0;
    bool probing = false;
    bool polling = false;
    bool submitting = false; // a round between its look at the room and sbatch's answer
    bool accountingAsked = false;
    bool checked = false; // a task got past the node's check
};
