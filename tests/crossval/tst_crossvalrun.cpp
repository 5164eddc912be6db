#include "crossval/CrossValidationRun.h"
#include "experiment/CrossValidationFigures.h"
#include "experiment/CrossValidationFixtures.h"
#include "experiment/CrossValidationTables.h"
#include "support/FakeTool.h"
#include "support/TestFiles.h"
#include "toolprocess/ProcessMemory.h"
#include "toolprocess/ToolProcessRun.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace CrossValidationFixtures;

namespace {

constexpr int runTimeout = 60000;
constexpr qint64 mb = 1024 * 1024;

// A machine whose memory figures cannot be read: the folds at once asked for, and no more.
RunSlots::Memory noFigures()
{
    return {};
}

} // namespace

class TestCrossValidationRun : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void foldsRunSideBySideOnPortsOfTheirOwn();
    void failingFoldsAreReportedWhileOthersFinish();
    void cancelEndsEveryTool();
    void partitionFailureSaysPeltrixWordsFirst_data();
    void partitionFailureSaysPeltrixWordsFirst();
    void missingKovaFailsEveryFoldOnce();
    void earlierRunsFoldsAreRemoved();
    void memoryBoundsTheFoldsAtOnce();
    void anEstimateWithRoomForEveryFoldStartsThemAll_data();
    void anEstimateWithRoomForEveryFoldStartsThemAll();
    void freedSlotStartsTheNextFoldAtOnce();
    void foldsWaitForMemoryOthersHold();
    void foreignConnectionClosedUnread();
    void racingForgerIsNeverTaken();

private:
    CrossValidationRun::Setup setup(int folds, int parallel) const;
    void runToEnd(CrossValidationRun &run, const CrossValidationRun::Setup &runSetup);

    QTemporaryDir *dir = nullptr;
    FakeTool *kova = nullptr;
    FakeTool *peltrix = nullptr;
    QString dataFile;
};

void TestCrossValidationRun::init()
{
    dir = new QTemporaryDir;
    QDir(dir->path()).mkpath(QStringLiteral("tools"));
    QDir(dir->path()).mkpath(QStringLiteral("my data"));
    kova = new FakeTool(dir->filePath(QStringLiteral("tools")), QStringLiteral("kova.exe"));
    peltrix = new FakeTool(dir->filePath(QStringLiteral("tools")), QStringLiteral("peltrix.exe"));
    dataFile = dir->filePath(QStringLiteral("my data/weather.dat"));
    writeTestFile(dataFile, "concept_list([play(X)=.yes,play(X)=.no]).\r\nobject(a).\r\n");
}

void TestCrossValidationRun::cleanup()
{
    delete kova;
    delete peltrix;
    delete dir;
}

CrossValidationRun::Setup TestCrossValidationRun::setup(int folds, int parallel) const
{
    CrossValidationRun::Setup s;
    s.dataFile = dataFile;
    s.folds = folds;
    s.parallel = parallel;
    s.kovaPath = kova->path();
    s.peltrixPath = peltrix->path();
    s.memory = noFigures;
    peltrix->setScript(partitionScript(folds));
    return s;
}

void TestCrossValidationRun::runToEnd(CrossValidationRun &run,
                                      const CrossValidationRun::Setup &runSetup)
{
    QSignalSpy finished(&run, &CrossValidationRun::finished);
    run.start(runSetup);
    QVERIFY(finished.wait(runTimeout));
    QCOMPARE(finished.size(), 1);
}

void TestCrossValidationRun::foldsRunSideBySideOnPortsOfTheirOwn()
{
    // Every learning run waits until all four are running at once.
    kova->setScript(kovaScript("if learn: gather 4\n"));
    CrossValidationRun run;
    QList<quint16> learningPorts;
    connect(&run, &CrossValidationRun::toolStarted, this,
            [&](int, CrossValidationRun::Step step, qint64, quint16 port) {
                if (step == CrossValidationRun::Step::Learning)
                    learningPorts << port;
            });
    runToEnd(run, setup(4, 4));

    QCOMPARE(run.state(), CrossValidationRun::State::Completed);
    QCOMPARE(run.workingFolder(), dir->filePath(QStringLiteral("my data/weather_crossval")));
    QCOMPARE(QDir(dir->filePath(QStringLiteral("my data")))
                 .entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             (QStringList{"weather.dat", "weather_crossval"}));
    QCOMPARE(testFileContent(run.workingFolder() + QStringLiteral("/weather.dat")),
             testFileContent(dataFile));
    QCOMPARE(learningPorts.size(), 4);
    QCOMPARE(QSet<quint16>(learningPorts.begin(), learningPorts.end()).size(), 4);
    for (const FoldResult &fold : run.folds()) {
        QCOMPARE(fold.state, FoldResult::State::Done);
        QCOMPARE(fold.recognition.correct, 2);
        QCOMPARE(fold.rules.literals, 2);
        // Each tool was told its own run's port.
        const quint16 port =
            quint16(testFileContent(run.foldStem(fold.fold) + "_train.port").toUInt());
        QVERIFY(learningPorts.contains(port));
        for (const char *file : {"_train.out", "_train.rul", "_test.rec"})
            QVERIFY(QFileInfo::exists(run.foldStem(fold.fold) + QLatin1String(file)));
    }
    const CrossValidationFigures figures(run.folds());
    QCOMPARE(figures.objects(), 12);
    QCOMPARE(figures.correct(), 8);
    QCOMPARE(figures.confusion(0, 1), 4);
}

void TestCrossValidationRun::failingFoldsAreReportedWhileOthersFinish()
{
    const QByteArray stopped = scriptEscaped(CrossValidationFixtures::recognitionReport(false) +
                                             "The recognition process was stopped.\r\n");
    kova->setScript(
        kovaScript("if fold2_train: wait 30000\n"
                   "if fold5_train: exit 3\n"
                   "if fold3_train: connect\n"
                   "if fold3_train: send going down\\r\\n\n"
                   "if fold3_train: crash\n",
                   "if fold4_test: write {arg3}.rec " + stopped + "\n" +
                       "if fold4_test: send error: the rule file is cut short\\r\\n\n"));
    auto runSetup = setup(5, 5);
    runSetup.connectTimeout = 3000;
    CrossValidationRun run;
    QList<qint64> processes;
    connect(&run, &CrossValidationRun::toolStarted, this,
            [&](int, CrossValidationRun::Step, qint64 pid, quint16) { processes << pid; });
    runToEnd(run, runSetup);

    QCOMPARE(run.state(), CrossValidationRun::State::Completed);
    const QList<FoldResult> &folds = run.folds();
    QCOMPARE(folds[0].state, FoldResult::State::Done);
    QCOMPARE(folds[0].recognition.objects, 3);
    const QStringList expected{
        QString(), QStringLiteral("Fold 2, learning: KOVA did not connect within 3 seconds."),
        QStringLiteral("Fold 3, learning: KOVA crashed.\nKOVA said:\ngoing down"),
        QStringLiteral("Fold 4, recognition: KOVA's report weather_fold4_test.rec lacks its end "
                       "marker (exit code 0).\nKOVA said:\nerror: the rule file is cut short"),
        QStringLiteral("Fold 5, learning: KOVA ended without connecting (exit code 3).")};
    for (int i = 1; i < 5; ++i) {
        QCOMPARE(folds[i].state, FoldResult::State::Failed);
        QCOMPARE(folds[i].failure, expected[i]);
    }
    // The report without its marker stays for the user to read; a crashed run leaves nothing.
    QVERIFY(QFileInfo::exists(run.foldStem(4) + "_test.rec"));
    QVERIFY(!QFileInfo::exists(run.foldStem(3) + "_train.out"));
    for (qint64 pid : std::as_const(processes))
        QVERIFY2(processGone(pid), qPrintable(QString::number(pid)));
    const CrossValidationFigures figures(folds);
    QCOMPARE(figures.foldsDone(), 1);
    QCOMPARE(figures.pooledAccuracy(), 100.0 * 2 / 3);
}

void TestCrossValidationRun::cancelEndsEveryTool()
{
    kova->setScript("connect\nwrite {arg3}.out half a rep\nsend learning\\r\\n\nwait 30000\n"
                    "close\n");
    CrossValidationRun run;
    QList<qint64> processes;
    connect(&run, &CrossValidationRun::toolStarted, this,
            [&](int fold, CrossValidationRun::Step, qint64 pid, quint16) {
                if (fold > 0)
                    processes << pid;
            });
    QSignalSpy finished(&run, &CrossValidationRun::finished);
    run.start(setup(6, 4));
    QTRY_COMPARE_WITH_TIMEOUT(processes.size(), 4, runTimeout);
    for (int fold = 1; fold <= 4; ++fold)
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(run.foldStem(fold) + "_train.out"), runTimeout);

    run.cancel();
    QVERIFY(finished.wait(runTimeout));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(run.state(), CrossValidationRun::State::Cancelled);
    QCOMPARE(processes.size(), 4); // the waiting folds never started
    for (qint64 pid : std::as_const(processes))
        QVERIFY2(processGone(pid), qPrintable(QString::number(pid)));
    for (const FoldResult &fold : run.folds()) {
        QCOMPARE(fold.state, FoldResult::State::Cancelled);
        QVERIFY(!QFileInfo::exists(run.foldStem(fold.fold) + "_train.out"));
    }
}

void TestCrossValidationRun::partitionFailureSaysPeltrixWordsFirst_data()
{
    QTest::addColumn<int>("folds");
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("failure");
    const QString partitionText = QStringLiteral(
        "PELTRIX said:\nPELTRIX 1.0 partition process\nEnd of partition process\n\n");
    QTest::newRow("refuses the fold count")
        << 20
        << QByteArray("connect\nsend ERROR: the number of folds is 20; it must lie from 2 to "
                      "the number of objects (1)\\r\\n\nclose\nexit 1\n")
        << QStringLiteral("PELTRIX said:\nERROR: the number of folds is 20; it must lie from 2 to "
                          "the number of objects (1)\n\nPELTRIX ended with exit status 1.\n"
                          "PELTRIX did not write weather_fold1_train.dat and 39 other fold files.");
    QTest::newRow("fails after writing every fold")
        << 2 << partitionScript(2) + "exit 2\n"
        << partitionText + QStringLiteral("PELTRIX ended with exit status 2.");
    QTest::newRow("writes one fold of two")
        << 2 << partitionScript(1)
        << partitionText +
               QStringLiteral(
                   "PELTRIX did not write weather_fold2_train.dat and 1 other fold file.");
    // Only the tail of a long text is kept: its first line, cut, is left out, and a long line
    // loses its middle.
    const QByteArray path = "/data/" + QByteArray(600, 'd') + "/votes.dat";
    QTest::newRow("long text")
        << 20
        << "connect\nsendrepeat 5000 x\nsend \\r\\nReading " + path +
               "\\r\\nERROR: 20 folds\\r\\n\nclose\nexit 1\n"
        << QStringLiteral("PELTRIX said:\nReading /data/") + QString(106, QLatin1Char('d')) +
               QChar(0x2026) + QString(109, QLatin1Char('d')) +
               QStringLiteral("/votes.dat\nERROR: 20 folds\n\nPELTRIX ended with exit status 1.\n"
                              "PELTRIX did not write weather_fold1_train.dat and 39 other fold "
                              "files.");
    QTest::newRow("crashes") << 2 << QByteArray("connect\nsend disk full\\n\ncrash\n")
                             << QStringLiteral("PELTRIX said:\ndisk full\n\nPELTRIX crashed.");
}

void TestCrossValidationRun::partitionFailureSaysPeltrixWordsFirst()
{
    QFETCH(int, folds);
    QFETCH(QByteArray, script);
    QFETCH(QString, failure);
    CrossValidationRun run;
    auto runSetup = setup(folds, 2);
    peltrix->setScript(script);
    QList<CrossValidationRun::Step> steps;
    connect(&run, &CrossValidationRun::toolStarted, this,
            [&](int, CrossValidationRun::Step step, qint64, quint16) { steps << step; });
    runToEnd(run, runSetup);
    QCOMPARE(run.state(), CrossValidationRun::State::Failed);
    QCOMPARE(run.failure(), failure);
    QCOMPARE(steps, QList<CrossValidationRun::Step>{CrossValidationRun::Step::Partition});
    // The user cancelled nothing: the folds were never started.
    const CrossValidationTables::Table table = CrossValidationTables::foldTable(
        run.folds(), CrossValidationFigures(run.folds()), run.elapsedSeconds());
    for (const FoldResult &fold : run.folds()) {
        QCOMPARE(fold.state, FoldResult::State::NotRun);
        QCOMPARE(table.at(fold.fold).last(), QStringLiteral("not run"));
    }
}

void TestCrossValidationRun::missingKovaFailsEveryFoldOnce()
{
    auto runSetup = setup(3, 2);
    runSetup.kovaPath = dir->filePath(QStringLiteral("nowhere/kova.exe"));
    CrossValidationRun run;
    QSignalSpy folds(&run, &CrossValidationRun::foldFinished);
    runToEnd(run, runSetup);
    QCOMPARE(run.state(), CrossValidationRun::State::Completed);
    QCOMPARE(folds.size(), 3);
    for (const FoldResult &fold : run.folds()) {
        QCOMPARE(fold.state, FoldResult::State::Failed);
        QVERIFY2(fold.failure.startsWith(QStringLiteral("Fold %1, learning: KOVA could not be "
                                                        "started from %2: ")
                                             .arg(fold.fold)
                                             .arg(runSetup.kovaPath)),
                 qPrintable(fold.failure));
    }
    // Over no fold there is no accuracy: the summary rows hold no figure, not a zero.
    const CrossValidationTables::Table table = CrossValidationTables::foldTable(
        run.folds(), CrossValidationFigures(run.folds()), run.elapsedSeconds());
    const QStringList blank(6);
    QCOMPARE(table.at(4), QStringList{"Total"} + blank + QStringList{"no fold succeeded"});
    QCOMPARE(table.at(5), QStringList{"Mean"} + blank + QStringList{QString()});
    QCOMPARE(table.at(6),
             QStringList{"Sample standard deviation"} + blank + QStringList{QString()});
}

// A run with fewer folds than the one before leaves none of the older folds' files behind,
// and nothing else of the folder is touched.
void TestCrossValidationRun::earlierRunsFoldsAreRemoved()
{
    kova->setScript(kovaScript(""));
    const QString folder = CrossValidationRun::workingFolderFor(dataFile);
    QDir().mkpath(folder);
    const QStringList earlier{"weather_fold3_train.dat", "weather_fold3_test.dat",
                              "weather_fold3_train.out", "weather_fold3_train.rul",
                              "weather_fold12_test.rec"};
    const QStringList kept{"notes.txt", "other_fold3_train.dat", "weather_fold3_train.dat.bak"};
    for (const QString &name : earlier + kept)
        writeTestFile(folder + QLatin1Char('/') + name, "old\r\n");
    CrossValidationRun run;
    runToEnd(run, setup(2, 2));
    QCOMPARE(run.state(), CrossValidationRun::State::Completed);
    for (const QString &name : earlier)
        QVERIFY2(!QFileInfo::exists(folder + QLatin1Char('/') + name), qPrintable(name));
    for (const QString &name : kept)
        QVERIFY2(QFileInfo::exists(folder + QLatin1Char('/') + name), qPrintable(name));
    QVERIFY(QFileInfo::exists(run.foldStem(2) + QStringLiteral("_test.rec")));
}

// Each KOVA takes 64 MB more than it needs to run; the machine has room for two and a half of
// whatever one takes above its reserve, less what the tools hold at the moment.
void TestCrossValidationRun::memoryBoundsTheFoldsAtOnce()
{
    // Each run stays until the front end has closed its end, so the memory that the run
    // showed when it wrote is read while it lasts, however slow the machine.
    kova->setScript(kovaScript("allocate 64\n", "linger\n"));
    CrossValidationRun run;
    QList<qint64> tools;
    auto runSetup = setup(6, 4);
    constexpr qint64 total = 8192 * mb;
    runSetup.memory = [&] {
        qint64 inUse = 0;
        for (qint64 pid : std::as_const(tools))
            inUse += ProcessMemory::resident(pid);
        const qint64 each = qMax(run.peakMemory(), 64 * mb);
        return RunSlots::Memory{total,
                                total / 100 * RunSlots::reservePercent + each * 5 / 2 - inUse};
    };
    int most = 0;
    bool secondAfterFirstLearned = false;
    connect(&run, &CrossValidationRun::toolStarted, this,
            [&](int fold, CrossValidationRun::Step step, qint64 pid, quint16) {
                if (fold == 0)
                    return;
                tools << pid;
                most = qMax(most, run.foldsRunning());
                if (fold == 2 && step == CrossValidationRun::Step::Learning)
                    secondAfterFirstLearned = run.runsEnded() >= 1;
            });
    runToEnd(run, runSetup);

    QCOMPARE(run.state(), CrossValidationRun::State::Completed);
    for (const FoldResult &fold : run.folds())
        QCOMPARE(fold.state, FoldResult::State::Done);
    QVERIFY2(run.peakMemory() >= 64 * mb, qPrintable(QString::number(run.peakMemory())));
    // Until a run had shown what it takes, one ran; then two fitted, never three.
    QVERIFY(secondAfterFirstLearned);
    QCOMPARE(most, 2);
}

void TestCrossValidationRun::anEstimateWithRoomForEveryFoldStartsThemAll_data()
{
    QTest::addColumn<qint64>("room"); // above the reserve
    QTest::addColumn<int>("atOnce");
    QTest::newRow("room for every fold") << 4 * 64 * mb << 4;
    QTest::newRow("room for three: the first alone") << 4 * 64 * mb - 1 << 1;
}

void TestCrossValidationRun::anEstimateWithRoomForEveryFoldStartsThemAll()
{
    QFETCH(qint64, room);
    QFETCH(int, atOnce);
    const QString release = dir->filePath(QStringLiteral("tools/release"));
    kova->setScript(kovaScript("if learn: await release\n"));
    CrossValidationRun run;
    auto runSetup = setup(4, 4);
    runSetup.estimatedPeak = 64 * mb;
    constexpr qint64 total = 8192 * mb;
    runSetup.memory = [=] {
        return RunSlots::Memory{total, total / 100 * RunSlots::reservePercent + room};
    };
    int runningAtFirstStart = 0;
    connect(&run, &CrossValidationRun::toolStarted, this,
            [&](int fold, CrossValidationRun::Step step, qint64, quint16) {
                if (fold == 0 || step != CrossValidationRun::Step::Learning ||
                    runningAtFirstStart > 0)
                    return;
                // Every fold to start before any has run started with the first.
                runningAtFirstStart = run.foldsRunning();
                writeTestFile(release, "go");
            });
    runToEnd(run, runSetup);

    QCOMPARE(run.state(), CrossValidationRun::State::Completed);
    QCOMPARE(runningAtFirstStart, atOnce);
    for (const FoldResult &fold : run.folds())
        QCOMPARE(fold.state, FoldResult::State::Done);
}

// Fold 1 holds its slot; the other slot serves every other fold meanwhile.
void TestCrossValidationRun::freedSlotStartsTheNextFoldAtOnce()
{
    const QString release = dir->filePath(QStringLiteral("tools/release"));
    kova->setScript(kovaScript({}, "if fold1_train: await release\n"));
    CrossValidationRun run;
    QList<int> ended;
    QList<int> runsEnded;
    QList<int> runningAtStart;
    connect(&run, &CrossValidationRun::toolStarted, this,
            [&](int fold, CrossValidationRun::Step step, qint64, quint16) {
                if (fold > 0 && step == CrossValidationRun::Step::Learning)
                    runningAtStart << run.foldsRunning();
            });
    connect(&run, &CrossValidationRun::foldFinished, this, [&](int fold) {
        ended << fold;
        runsEnded << run.runsEnded();
        if (fold == 4)
            writeTestFile(release, "go");
    });
    runToEnd(run, setup(4, 2));

    QCOMPARE(run.state(), CrossValidationRun::State::Completed);
    QCOMPARE(ended, (QList<int>{2, 3, 4, 1}));
    QCOMPARE(runningAtStart, (QList<int>{2, 2, 2, 2}));
    // Each fold is two runs; fold 1's learning run had not ended while the others finished.
    QCOMPARE(run.runsTotal(), 8);
    QCOMPARE(runsEnded, (QList<int>{2, 4, 6, 8}));
}

// No tool starts while the machine has no more than its reserve free; once another program
// frees memory, the folds go on by themselves.
void TestCrossValidationRun::foldsWaitForMemoryOthersHold()
{
    kova->setScript(kovaScript());
    CrossValidationRun run;
    auto runSetup = setup(3, 2);
    bool freed = false;
    constexpr qint64 total = 8192 * mb;
    runSetup.memory = [&freed] {
        return RunSlots::Memory{total,
                                total / 100 * RunSlots::reservePercent + (freed ? 4096 * mb : 0)};
    };
    QList<int> started;
    connect(&run, &CrossValidationRun::toolStarted, this,
            [&](int fold, CrossValidationRun::Step, qint64, quint16) { started << fold; });
    QSignalSpy progressed(&run, &CrossValidationRun::progressed);
    QSignalSpy finished(&run, &CrossValidationRun::finished);
    run.start(runSetup);
    QTRY_VERIFY_WITH_TIMEOUT(run.waitingForMemory(), runTimeout);
    QCOMPARE(started, QList<int>{0}); // the partition only
    QCOMPARE(run.foldsRunning(), 0);
    QVERIFY(!progressed.isEmpty());

    freed = true;
    QVERIFY(finished.wait(runTimeout));
    QCOMPARE(run.state(), CrossValidationRun::State::Completed);
    QVERIFY(!run.waitingForMemory());
    for (const FoldResult &fold : run.folds())
        QCOMPARE(fold.state, FoldResult::State::Done);
}

QTEST_GUILESS_MAIN(TestCrossValidationRun)
#include "tst_crossvalrun.moc"

// Another local program connects to a tool run's port first: it is closed unread, and the text
// of the tool that the run started arrives whole.
void TestCrossValidationRun::foreignConnectionClosedUnread()
{
    const QString go = dir->filePath(QStringLiteral("tools/go"));
    kova->setScript("await go\nconnect\nsendrepeat 3000 t\nsend end\nclose\n");
    ToolProcessRun run(
        ToolRun::Tool{QStringLiteral("kova.exe"), QStringLiteral("kova"), QStringLiteral("KOVA")},
        kova->path(), {QStringLiteral("learn"), QStringLiteral("x")}, runTimeout);
    QTcpSocket intruder;
    connect(&run, &ToolProcessRun::started, this,
            [&] { intruder.connectToHost(QHostAddress::LocalHost, run.port()); });
    connect(&intruder, &QTcpSocket::connected, this, [&] { intruder.write("intruder's text"); });
    // The tool connects only once the run has closed the intruder. A close that comes before
    // the intruder has seen its connection made ends it with an error, not disconnected().
    connect(&intruder, &QTcpSocket::stateChanged, this, [&](QAbstractSocket::SocketState state) {
        if (state != QAbstractSocket::UnconnectedState)
            return;
        QFile flag(go);
        QVERIFY(flag.open(QIODevice::WriteOnly));
    });
    QSignalSpy finished(&run, &ToolProcessRun::finished);
    run.start();
    QVERIFY(finished.wait(runTimeout));

    QCOMPARE(run.outcome(), ToolProcessRun::Outcome::Completed);
    QCOMPARE(run.text(), QByteArray(3000, 't') + "end");
    QVERIFY(QFileInfo::exists(go));
}

// A tool that connects, sends and exits at once, and another local program that connects to
// the run's port as soon as it is listened on, sends and closes at once: the forged text is
// never the run's. Each run ends with the tool's text, or fails saying that the connection
// could not be traced, whichever way the race goes.
void TestCrossValidationRun::racingForgerIsNeverTaken()
{
    kova->setScript("connect\nsend the tool's text\nquit 0\n");
    QDir(dir->path()).mkpath(QStringLiteral("racer"));
    const FakeTool racer(dir->filePath(QStringLiteral("racer")), QStringLiteral("racer"),
                         "connect\nsend forged text\nquit 0\n");
    constexpr int rounds = 40;
    int taken = 0;
    int untraced = 0;
    for (int round = 0; round < rounds; ++round) {
        ToolProcessRun run(ToolRun::Tool{QStringLiteral("kova.exe"), QStringLiteral("kova"),
                                         QStringLiteral("KOVA")},
                           kova->path(), {QStringLiteral("learn"), QStringLiteral("x")},
                           runTimeout);
        QProcess forger;
        connect(&run, &ToolProcessRun::started, this,
                [&] { forger.start(racer.path(), {QString::number(run.port())}); });
        QSignalSpy finished(&run, &ToolProcessRun::finished);
        run.start();
        QVERIFY(finished.wait(runTimeout));
        // A forger that came too late keeps trying a port no longer listened on: it has
        // nothing left to race.
        forger.kill();
        forger.waitForFinished(-1);
        QVERIFY2(!run.text().contains("forged"), run.text().constData());
        if (run.outcome() == ToolProcessRun::Outcome::Completed) {
            QCOMPARE(run.text(), QByteArray("the tool's text"));
            ++taken;
        } else {
            QCOMPARE(run.outcome(), ToolProcessRun::Outcome::NoConnection);
            QVERIFY2(run.failureText().contains(QStringLiteral("could be traced to it")),
                     qPrintable(run.failureText()));
            ++untraced;
        }
    }
    qInfo("%d of %d runs took the tool's text, %d could not trace it", taken, rounds, untraced);
}
