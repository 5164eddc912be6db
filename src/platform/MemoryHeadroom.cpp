#include "platform/MemoryHeadroom.h"

#include <QFile>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <unistd.h>
#endif

namespace MemoryHeadroom {

#ifdef Q_OS_LINUX

namespace {

// The process's address space in use, the first figure of /proc/self/statm, in pages.
qint64 addressSpaceInUse()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    const qint64 pages = statm.readLine().split(' ').value(0).toLongLong(&ok);
    return ok ? pages * ::sysconf(_SC_PAGESIZE) : -1;
}

qint64 belowLimit()
{
    rlimit limit = {};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return -1;
    const qint64 inUse = addressSpaceInUse();
    return inUse < 0 ? -1 : qMax<qint64>(0, qint64(limit.rlim_cur) - inUse);
}

qint64 machineMemory()
{
    struct sysinfo info = {};
    if (::sysinfo(&info) != 0)
        return -1;
    return (qint64(info.totalram) + qint64(info.totalswap)) * info.mem_unit;
}

} // namespace

qint64 available()
{
    const qint64 limited = belowLimit();
    const qint64 machine = machineMemory();
    if (limited < 0 || machine < 0)
        return qMax(limited, machine);
    return qMin(limited, machine);
}

#else

qint64 available()
{
    return -1;
}

#endif

} // namespace MemoryHeadroom
