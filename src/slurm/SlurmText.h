#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The texts that the cluster executor writes for Slurm and reads back from it: the batch
// scripts, the array ranges of sbatch and the tables of squeue and sacct. Functions on text
// only, so that they can be checked without a cluster.
namespace SlurmText {

// The text in single quotes for a POSIX shell, so that any byte but NUL reaches the program as
// it is.
QString shellQuoted(const QString &text);

// The exit status of a task whose node lacks a program the units need.
constexpr int requirementExit = 97;

// The script that every task of a unit array runs: line t + 1 of the list file given as its
// argument names the units of task t ("0-4,9"); it checks that the node can run the programs
// (saying what it misses and exiting with requirementExit when it cannot), then runs the
// per-unit program (foldCommand: the program and its options) on those units of the
// experiment folder, one after another.
QString unitScript(const QStringList &foldCommand, const QStringList &programs,
                   const QString &experimentFolder);
// sbatch's --output for the array's tasks, task-<job>_<task>.log in the folder; "/dev/null"
// where the folder's name would stop Slurm from filling in the pattern.
QString outputPattern(const QString &logFolder);
// What a task's log says the node lacks, one sentence a line; empty when nothing.
QStringList checkReport(const QByteArray &log);

// "0-3,7,9-12" for the indices 0, 1, 2, 3, 7, 9, 10, 11 and 12, in any order.
QString arrayRanges(QList<int> indices);
// The number of tasks an array range names.
int arrayTaskCount(const QString &ranges);

// The units in order, cut into chunks of perChunk (the last one may be smaller), so that
// the units of one partition mostly share a task.
QList<QList<int>> packedChunks(QList<int> units, int perChunk);
// The list file of the chunks: the ranges of chunk t on line t + 1.
QByteArray chunkList(const QList<QList<int>> &chunks);
// How many units each task runs: as many as last about taskSeconds, but no more than leave
// three tasks for each of the slots the cluster runs at once, and no fewer than keep the
// tasks within maxTasks.
int unitsPerTask(int units, double unitSeconds, int taskSeconds, int slotCount, int maxTasks);

// What the cluster allows, from `scontrol show config`: Slurm's defaults where it says
// nothing.
struct ClusterLimits
{
    int maxArraySize = 1001; // task ids stay below it
    int maxJobCount = 10000; // jobs the controller holds at once, array tasks counted
    bool accounting = false; // whether sacct and sacctmgr have a database to ask
};
ClusterLimits clusterLimits(const QByteArray &config);
// MaxSubmitJobs from `sacctmgr --noheader --parsable2 show association user=... format=MaxSubmit`:
// the smallest one given, 0 when none is.
int maxSubmitJobs(const QByteArray &associations);
// How many more tasks the cluster takes now, from the users of the jobs in its queue
// (`squeue --noheader --array --format=%u`, a line a job or array task), against its
// MaxJobCount and MaxArraySize and the user's MaxSubmitJobs (0 for none).
struct QueueRoom
{
    int jobs = 0; // everyone's
    int mine = 0; // the user's
    int room = 0;
    bool userLimited = false; // the user's limit leaves no room, whatever the cluster's
};
QueueRoom queueRoom(const QByteArray &queueUsers, const QString &user, const ClusterLimits &limits,
                    int maxSubmitJobs);
// The CPUs of the partition from `sinfo --noheader --format=%C` ("allocated/idle/other/total"
// a line); 0 when it says nothing.
int partitionCpus(const QByteArray &sinfo);

// One array task as squeue or sacct reports it.
struct TaskState
{
    QString jobId;  // the array's job id
    int task = -1;  // the task id within the array; -1 for the tasks not listed one by one
    QString state;  // PENDING, RUNNING, COMPLETED, FAILED, CANCELLED, TIMEOUT, ...
    QString reason; // why it waits or ended, in Slurm's words
    QString node;
    int exitStatus = 0; // the exit status, or the signal's number when signal is set
    bool signal = false;
};

// The squeue arguments that list every task of the given arrays, pending ones one by one.
QStringList squeueArguments(const QStringList &jobIds);
QList<TaskState> parseSqueue(const QByteArray &output);
// The same for sacct, where the cluster keeps accounting.
QStringList sacctArguments(const QStringList &jobIds);
QList<TaskState> parseSacct(const QByteArray &output);

// Whether a task in this state will run no more.
bool isFinal(const QString &state);
bool isPending(const QString &state);
// The cluster's words for a task that ended without its unit's result: state, reason, node and
// exit, as one sentence.
QString clusterWords(const TaskState &task);

} // namespace SlurmText
