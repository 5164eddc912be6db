#include "toolprocess/RunSlots.h"

#include "toolprocess/ProcessMemory.h"

#include <QFile>

#include <algorithm>

RunSlots::RunSlots(int limit, MemoryReader reader)
    : readMemory(std::move(reader))
    , most(qMax(1, limit))
{}

RunSlots::Memory RunSlots::systemMemory()
{
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parseMemInfo(file.readAll());
}

RunSlots::Memory RunSlots::parseMemInfo(const QByteArray &text)
{
    const qint64 total = ProcessMemory::field(text, "MemTotal");
    const qint64 available = ProcessMemory::field(text, "MemAvailable");
    if (total <= 0 || available < 0)
        return {};
    return {total, available};
}

void RunSlots::setLimit(int limit)
{
    most = qMax(1, limit);
}

int RunSlots::startable(qint64 inUse) const
{
    return startable([inUse] { return inUse; });
}

int RunSlots::startable(const InUseReader &readInUse) const
{
    const int free = most - runs;
    if (free <= 0)
        return 0;
    const Memory memory = readMemory ? readMemory() : Memory();
    if (memory.total <= 0)
        return free; // no figures: the limit alone
    const qint64 inUse = readInUse();
    const qint64 reserve = memory.total / 100 * reservePercent;
    if (!measured) {
        // All or one: the estimate is trusted only where it leaves room for every run.
        const qint64 growth = qMax(qint64(0), runs * estimate - qMax(qint64(0), inUse));
        if (estimate > 0 && memory.available - reserve - growth >= free * estimate)
            return free;
        return runs == 0 && memory.available > reserve ? 1 : 0;
    }
    const qint64 growth = qMax(qint64(0), runs * largestPeak - qMax(qint64(0), inUse));
    const qint64 room = memory.available - reserve - growth;
    return room <= 0 ? 0 : int(std::min<qint64>(free, room / largestPeak));
}

bool RunSlots::waitingForMemory(qint64 inUse) const
{
    return runs < most && startable(inUse) == 0;
}

bool RunSlots::waitingForMemory(const InUseReader &inUse) const
{
    return runs < most && startable(inUse) == 0;
}

void RunSlots::runStarted()
{
    ++runs;
}

// A run that never started, or whose peak could not be read, tells nothing.
void RunSlots::notePeak(qint64 peakBytes)
{
    if (peakBytes <= 0)
        return;
    measured = true;
    largestPeak = qMax(largestPeak, peakBytes);
}

void RunSlots::runFinished(qint64 peakBytes)
{
    runs = qMax(0, runs - 1);
    notePeak(peakBytes);
}
