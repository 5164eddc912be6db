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

// The script that every task of a unit array runs: it works out its unit from the task id and
// the offset given as its first argument, sends its output to the unit's log and runs the
// per-unit program (foldCommand: the program and its options) on the experiment folder.
QString unitScript(const QStringList &foldCommand, const QString &experimentFolder,
                   const QString &logFolder);
// sbatch's --output for the array's tasks, task-<job>_<task>.log in the folder; "/dev/null"
// where the folder's name would stop Slurm from filling in the pattern.
QString outputPattern(const QString &logFolder);
// The script of the first tiny job: from a node, it writes what it finds of the given programs
// and folder into resultFile, which the submitting side then reads with checkReport().
QString checkScript(const QStringList &programs, const QString &experimentFolder,
                    const QString &resultFile);
// What the check job found wrong, one sentence a line; empty when everything was there.
QStringList checkReport(const QByteArray &result);

// "0-3,7,9-12" for the indices 0, 1, 2, 3, 7, 9, 10, 11 and 12, in any order.
QString arrayRanges(QList<int> indices);
// The number of tasks an array range names.
int arrayTaskCount(const QString &ranges);

// A part of the units submitted as one array: task t runs unit offset + t.
struct ArrayChunk
{
    int offset = 0;
    QString ranges;
};
// The units split into arrays whose task ids stay below maxArraySize, as Slurm requires.
QList<ArrayChunk> arrayChunks(QList<int> units, int maxArraySize);
// MaxArraySize from the text of `scontrol show config`; Slurm's default when it is not there.
int maxArraySize(const QByteArray &config);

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
