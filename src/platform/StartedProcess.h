#pragma once

#include <QList>
#include <QtGlobal>

// A process this program started, known by its id and the moment it started, so that a later
// process that is given the same id is never taken for it. The process need not be a child:
// a detached tool belongs to the system's init once it runs.
class StartedProcess
{
public:
    StartedProcess() = default;

    // The process that runs under the id now; an empty one when none does.
    static StartedProcess find(qint64 processId);

    bool isEmpty() const { return pid <= 0; }
    qint64 processId() const { return pid; }
    // Whether the process still runs: the same id started at the same moment, not yet ended.
    bool isRunning() const;
    // Signals the process only while it is the one started; false otherwise.
    bool sendSignal(int signalNumber) const;
    // Asks the process to end and, should it still run after the grace time, kills it.
    void stop(int graceMilliseconds = defaultStopGrace) const;
    // The ids of the process and of its descendants, while it runs.
    QList<qint64> processTree() const;

    static constexpr int defaultStopGrace = 3000;

private:
    StartedProcess(qint64 processId, quint64 startTicks);

    qint64 pid = 0;
    quint64 startTicks = 0; // since the system's boot, from /proc/<pid>/stat
};
