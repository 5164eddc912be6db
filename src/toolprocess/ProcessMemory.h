#pragma once

#include <QByteArray>
#include <QtGlobal>

// What a process holds in memory, from Linux's /proc and getrusage. Every figure is in bytes
// and 0 when it cannot be read (another system, or a process that has ended).
namespace ProcessMemory {

// The value of "Key:   1234 kB" in the text of /proc/meminfo or /proc/<pid>/status; -1 when the
// key is missing.
qint64 field(const QByteArray &text, const QByteArray &key);

// VmHWM, the largest resident size the process has had so far.
qint64 peakResident(qint64 pid);
// VmRSS, its resident size now.
qint64 resident(qint64 pid);
// The largest peak of the children this process has reaped.
qint64 largestChildPeak();
// What this process may still take: the memory the system has available (MemAvailable), or
// less where the process's address-space limit (RLIMIT_AS) leaves less beyond its size now.
qint64 available();

} // namespace ProcessMemory
