#include "crossval/CrossValidationFigures.h"
#include "crossval/CrossValidationFixtures.h"
#include "crossval/CrossValidationRun.h"
#include "support/FakeTool.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace CrossValidationFixtures;

namespace {

constexpr int runTimeout = 60000;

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
    void partitionFailureNamesPeltrixText();
    void missingKovaFailsEveryFoldOnce();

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

void TestCrossValidationRun::partitionFailureNamesPeltrixText()
{
    CrossValidationRun run;
    auto runSetup = setup(20, 2);
    peltrix->setScript("connect\nsend ERROR: the number of folds is 20; it must lie from 2 to "
                       "the number of objects (1)\\r\\n\nclose\nexit 1\n");
    QList<CrossValidationRun::Step> steps;
    connect(&run, &CrossValidationRun::toolStarted, this,
            [&](int, CrossValidationRun::Step step, qint64, quint16) { steps << step; });
    runToEnd(run, runSetup);
    QCOMPARE(run.state(), CrossValidationRun::State::Failed);
    QVERIFY(run.failure().startsWith(
        QStringLiteral("PELTRIX did not write weather_fold1_train.dat.\nPELTRIX said:\n")));
    QVERIFY(run.failure().endsWith(QStringLiteral(
        "PELTRIX said:\nERROR: the number of folds is 20; it must lie from 2 to the number of "
        "objects (1)")));
    QCOMPARE(steps, QList<CrossValidationRun::Step>{CrossValidationRun::Step::Partition});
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
                                                        "started: ")
                                             .arg(fold.fold)),
                 qPrintable(fold.failure));
    }
}

QTEST_GUILESS_MAIN(TestCrossValidationRun)
#include "tst_crossvalrun.moc"
