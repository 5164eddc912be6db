#include "toolprocess/ProcessMemory.h"
#include "toolprocess/RunSlots.h"

#include <QCoreApplication>
#include <QTest>

namespace {

constexpr qint64 mb = 1024 * 1024;

} // namespace

class TestRunSlots : public QObject
{
    Q_OBJECT

private slots:
    void memInfoIsRead_data();
    void memInfoIsRead();
    void oneRunsUntilAPeakIsKnown();
    void anEstimateThatLeavesRoomForAllStartsThemAll_data();
    void anEstimateThatLeavesRoomForAllStartsThemAll();
    void runsFitTheMemoryAboveTheReserve_data();
    void runsFitTheMemoryAboveTheReserve();
    void aToolEndingAsTheFiguresAreReadIsCountedOnce();
    void withoutFiguresTheLimitAlone();
    void aFreedSlotIsFreeAtOnce();
    void largestPeakStands();
    void ownProcessFigures();
};

void TestRunSlots::memInfoIsRead_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("available");
    QTest::newRow("linux") << QByteArray("MemTotal:       24000000 kB\nMemFree:         1000 kB\n"
                                         "MemAvailable:   12000000 kB\nBuffers:  12 kB\n")
                           << qint64(24000000) * 1024 << qint64(12000000) * 1024;
    // Kernels before 3.14 have no MemAvailable: no figures rather than a guess.
    QTest::newRow("no MemAvailable")
        << QByteArray("MemTotal:       24000000 kB\nMemFree:  1000 kB\n") << qint64(0) << qint64(0);
    QTest::newRow("garbage") << QByteArray("MemTotal: lots\nMemAvailable: 5 kB\n") << qint64(0)
                             << qint64(0);
    QTest::newRow("empty") << QByteArray() << qint64(0) << qint64(0);
}

void TestRunSlots::memInfoIsRead()
{
    QFETCH(QByteArray, text);
    QFETCH(qint64, total);
    QFETCH(qint64, available);
    const RunSlots::Memory memory = RunSlots::parseMemInfo(text);
    QCOMPARE(memory.total, total);
    QCOMPARE(memory.available, available);
}

void TestRunSlots::oneRunsUntilAPeakIsKnown()
{
    RunSlots runs(4, [] { return RunSlots::Memory{1000 * mb, 900 * mb}; });
    QCOMPARE(runs.startable(), 1);
    runs.runStarted();
    QCOMPARE(runs.startable(), 0);
    QVERIFY(runs.waitingForMemory());
    runs.runFinished(0); // a run that failed to start tells nothing
    QVERIFY(!runs.peakKnown());
    QCOMPARE(runs.startable(), 1);
    runs.runStarted();
    runs.notePeak(100 * mb);
    QVERIFY(runs.peakKnown());
    QCOMPARE(runs.startable(100 * mb), 3);
}

void TestRunSlots::anEstimateThatLeavesRoomForAllStartsThemAll_data()
{
    QTest::addColumn<qint64>("estimate");
    QTest::addColumn<qint64>("available");
    QTest::addColumn<int>("running");
    QTest::addColumn<qint64>("inUse");
    QTest::addColumn<int>("startable");
    // Total 1000 MB, so 100 MB stay free; a limit of 4.
    QTest::newRow("room for all") << qint64(100) << qint64(500) << 0 << qint64(0) << 4;
    QTest::newRow("room for three: one alone") << qint64(100) << qint64(499) << 0 << qint64(0) << 1;
    QTest::newRow("no estimate: one alone") << qint64(0) << qint64(900) << 0 << qint64(0) << 1;
    // Two run, holding 30 of the 200 MB they are expected to reach.
    QTest::newRow("room for the rest") << qint64(100) << qint64(470) << 2 << qint64(30) << 2;
    QTest::newRow("no room for the rest") << qint64(100) << qint64(469) << 2 << qint64(30) << 0;
}

void TestRunSlots::anEstimateThatLeavesRoomForAllStartsThemAll()
{
    QFETCH(qint64, estimate);
    QFETCH(qint64, available);
    QFETCH(int, running);
    QFETCH(qint64, inUse);
    QFETCH(int, startable);
    RunSlots runs(4, [=] { return RunSlots::Memory{1000 * mb, available * mb}; });
    runs.setEstimate(estimate * mb);
    for (int i = 0; i < running; ++i)
        runs.runStarted();
    QCOMPARE(runs.startable(inUse * mb), startable);
    // Once a run has shown what it takes, its peak stands and the estimate does not.
    runs.notePeak(400 * mb);
    const qint64 room = available - 100 - qMax(qint64(0), running * 400 - inUse);
    QCOMPARE(runs.startable(inUse * mb), int(qBound(qint64(0), room / 400, qint64(4 - running))));
}

void TestRunSlots::runsFitTheMemoryAboveTheReserve_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<qint64>("available");
    QTest::addColumn<int>("running");
    QTest::addColumn<qint64>("inUse");
    QTest::addColumn<int>("startable");
    // Total 1000 MB, so 100 MB stay free; every run takes 100 MB at its peak.
    QTest::newRow("plenty, up to the limit") << 4 << qint64(900) << 0 << qint64(0) << 4;
    QTest::newRow("three fit") << 8 << qint64(400) << 0 << qint64(0) << 3;
    QTest::newRow("just below four") << 8 << qint64(499) << 0 << qint64(0) << 3;
    QTest::newRow("exactly four") << 8 << qint64(500) << 0 << qint64(0) << 4;
    QTest::newRow("none above the reserve") << 8 << qint64(150) << 0 << qint64(0) << 0;
    QTest::newRow("below the reserve") << 8 << qint64(50) << 0 << qint64(0) << 0;
    // Two running that have not grown yet will take 200 MB more.
    QTest::newRow("running still grow") << 8 << qint64(400) << 2 << qint64(0) << 1;
    // Two at their peak already hold their memory: it is no longer available.
    QTest::newRow("running at their peak") << 8 << qint64(400) << 2 << qint64(200) << 3;
    QTest::newRow("running above the peak") << 8 << qint64(400) << 2 << qint64(500) << 3;
    QTest::newRow("limit reached") << 2 << qint64(900) << 2 << qint64(200) << 0;
}

void TestRunSlots::runsFitTheMemoryAboveTheReserve()
{
    QFETCH(int, limit);
    QFETCH(qint64, available);
    QFETCH(int, running);
    QFETCH(qint64, inUse);
    QFETCH(int, startable);
    RunSlots runs(limit, [available] { return RunSlots::Memory{1000 * mb, available * mb}; });
    runs.notePeak(100 * mb);
    for (int i = 0; i < running; ++i)
        runs.runStarted();
    QCOMPARE(runs.startable(inUse * mb), startable);
    QCOMPARE(runs.waitingForMemory(inUse * mb), startable == 0 && running < limit);
}

// A fold keeps its slot between its two tools. When its first tool ends as the machine's
// figures are read, they show its memory free; taking the size it had a moment before as still
// held would count that memory twice, and the fold's next tool would find it taken.
void TestRunSlots::aToolEndingAsTheFiguresAreReadIsCountedOnce()
{
    bool toolEnded = false;
    // Total 1000 MB, so 100 MB stay free; once the tool of 100 MB has ended, 250 MB above that.
    RunSlots runs(4, [&toolEnded] {
        toolEnded = true;
        return RunSlots::Memory{1000 * mb, 350 * mb};
    });
    runs.runStarted();
    runs.notePeak(100 * mb);
    QCOMPARE(runs.startable([&toolEnded] { return toolEnded ? 0 : 100 * mb; }), 1);
}

void TestRunSlots::withoutFiguresTheLimitAlone()
{
    RunSlots runs(3, [] { return RunSlots::Memory{}; });
    QCOMPARE(runs.startable(), 3);
    runs.runStarted();
    QCOMPARE(runs.startable(), 2);
    RunSlots noReader(0, {});
    QCOMPARE(noReader.limit(), 1);
    QCOMPARE(noReader.startable(), 1);
}

void TestRunSlots::aFreedSlotIsFreeAtOnce()
{
    RunSlots runs(3, [] { return RunSlots::Memory{1000 * mb, 800 * mb}; });
    runs.notePeak(100 * mb);
    for (int i = 0; i < 3; ++i)
        runs.runStarted();
    QCOMPARE(runs.startable(300 * mb), 0);
    QVERIFY(!runs.waitingForMemory(300 * mb));
    runs.runFinished(100 * mb);
    QCOMPARE(runs.running(), 2);
    QCOMPARE(runs.startable(200 * mb), 1);
    runs.setLimit(5);
    QCOMPARE(runs.startable(200 * mb), 3);
}

void TestRunSlots::largestPeakStands()
{
    RunSlots runs(8, [] { return RunSlots::Memory{1000 * mb, 700 * mb}; });
    runs.runStarted();
    runs.runFinished(200 * mb);
    runs.runStarted();
    runs.runFinished(50 * mb);
    QCOMPARE(runs.peak(), 200 * mb);
    QCOMPARE(runs.startable(), 3);
}

void TestRunSlots::ownProcessFigures()
{
    const qint64 self = QCoreApplication::applicationPid();
    // The peak never falls, so one read after the resident size is at least that size.
    const qint64 resident = ProcessMemory::resident(self);
    QVERIFY(resident > 0);
    QVERIFY(ProcessMemory::peakResident(self) >= resident);
    QCOMPARE(ProcessMemory::resident(0), 0);
    QCOMPARE(ProcessMemory::field("VmHWM:\t  2048 kB\nVmRSS:  1 kB\n", "VmHWM"), 2048 * 1024);
    QCOMPARE(ProcessMemory::field("VmRSS:  1 kB\n", "VmHWM"), -1);
    const RunSlots::Memory machine = RunSlots::systemMemory();
    QVERIFY(machine.total > 0);
    QVERIFY(machine.available > 0 && machine.available <= machine.total);
}

QTEST_GUILESS_MAIN(TestRunSlots)
#include "tst_runslots.moc"
