/*
 * Recognises a process by its id together with the start time read from /proc/<pid>/stat. find()
 * records both once. Signalling, stopping and listing descendants then go through isRunning(),
 * which reads the file again and compares, so no answer rests on an earlier reading.
 */
#include "platform/StartedProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTimer>

#include <csignal>

namespace {

struct ProcessStat
{
    bool valid = false;
    char state = 0;
    qint64 parent = 0;
    quint64 startTicks = 0;
};

// /proc/<pid>/stat: "pid (name) state ppid ...", the start time being the 22nd field. The name
// may hold blanks and parentheses, so the fields are counted from its last ')'.
ProcessStat readStat(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = file.readAll();
    const qsizetype nameEnd = text.lastIndexOf(')');
    if (nameEnd < 0)
        return {};
    const QList<QByteArray> fields = text.mid(nameEnd + 1).simplified().split(' ');
    constexpr qsizetype startTimeField = 22 - 3; // counted from the state, the third field
    // The start time is at index 19, so fewer than 20 fields after the name leave the result
    // invalid.
    if (fields.size() <= startTimeField || fields.at(0).isEmpty())
        return {};
    ProcessStat stat;
    stat.state = fields.at(0).at(0);
    stat.parent = fields.at(1).toLongLong();
    stat.startTicks = fields.at(startTimeField).toULongLong(&stat.valid);
    return stat;
}

// A zombie keeps its /proc entry until its parent reaps it, so a readable stat file alone does not
// prove that the process runs.
bool hasEnded(char state)
{
    return state == 'Z' || state == 'X' || state == 'x';
}

} // namespace

StartedProcess::StartedProcess(qint64 processId, quint64 ticks)
    : pid(processId)
    , startTicks(ticks)
{}

StartedProcess StartedProcess::find(qint64 processId)
{
    if (processId <= 0)
        return {};
    const ProcessStat stat = readStat(processId);
    if (!stat.valid || hasEnded(stat.state))
        return {};
    return StartedProcess(processId, stat.startTicks);
}

bool StartedProcess::isRunning() const
{
    if (isEmpty())
        return false;
    const ProcessStat stat = readStat(pid);
    return stat.valid && stat.startTicks == startTicks && !hasEnded(stat.state);
}

bool StartedProcess::sendSignal(int signalNumber) const
{
    return isRunning() && ::kill(pid_t(pid), signalNumber) == 0;
}

void StartedProcess::stop(int graceMilliseconds) const
{
    if (!sendSignal(SIGTERM))
        return;
    // The timer holds a copy, so this object may be gone when it fires. The start time is compared
    // again then, which spares a process that has taken over the id.
    const StartedProcess process = *this;
    QTimer::singleShot(graceMilliseconds, QCoreApplication::instance(),
                       [process] { process.sendSignal(SIGKILL); });
}

QList<qint64> StartedProcess::processTree() const
{
    if (!isRunning())
        return {};
    // One pass over every process: a child list per process is not always offered by /proc.
    QMultiHash<qint64, qint64> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool numeric = false;
        const qint64 id = entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        const ProcessStat stat = readStat(id);
        if (stat.valid && !hasEnded(stat.state))
            children.insert(stat.parent, id);
    }
    QList<qint64> tree{pid};
    // The list grows while it is walked: with 10 the parent of 11 and 11 of 12, the passes add 11,
    // then 12, then nothing, which ends the loop.
    for (qsizetype i = 0; i < tree.size(); ++i)
        tree += children.values(tree.at(i));
    return tree;
}
