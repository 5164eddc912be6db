#include "toolprocess/ProcessMemory.h"

#include <QFile>
#include <QList>

#include <sys/resource.h>
#include <unistd.h>

namespace ProcessMemory {

namespace {

qint64 statusField(qint64 pid, const QByteArray &key)
{
    if (pid <= 0)
        return 0;
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return qMax(qint64(0), field(file.readAll(), key));
}

} // namespace

qint64 field(const QByteArray &text, const QByteArray &key)
{
    const QByteArray start = key + ':';
    for (const QByteArray &line : text.split('\n')) {
        if (!line.startsWith(start))
            continue;
        const QList<QByteArray> words = line.mid(start.size()).simplified().split(' ');
        bool ok = false;
        const qint64 value = words.value(0).toLongLong(&ok);
        if (!ok || value < 0)
            return -1;
        return words.value(1) == "kB" ? value * 1024 : value;
    }
    return -1;
}

qint64 peakResident(qint64 pid)
{
    return statusField(pid, "VmHWM");
}

qint64 resident(qint64 pid)
{
    return statusField(pid, "VmRSS");
}

qint64 largestChildPeak()
{
    rusage usage{};
    if (::getrusage(RUSAGE_CHILDREN, &usage) != 0)
        return 0;
    return qint64(usage.ru_maxrss) * 1024; // Linux gives kilobytes
}

qint64 available()
{
    QFile info(QStringLiteral("/proc/meminfo"));
    qint64 free = info.open(QIODevice::ReadOnly) ? field(info.readAll(), "MemAvailable") : -1;
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        const qint64 room =
            qMax(qint64(0), qint64(limit.rlim_cur) - statusField(::getpid(), "VmSize"));
        free = free < 0 ? room : qMin(free, room);
    }
    return qMax(qint64(0), free);
}

} // namespace ProcessMemory
