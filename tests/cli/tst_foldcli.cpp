#include "experiment/CrossValidationFixtures.h"
#include "experiment/ExperimentFixtures.h"
#include "experiment/ExperimentFolder.h"
#include "experiment/ExperimentUnit.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace CrossValidationFixtures;
using ExperimentFixtures::FakeUnitTools;

namespace {

constexpr int runTimeout = 120000;

} // namespace

// ondrel-fold as a node runs it: the real program on a prepared results folder, with the fake
// tools.
class TestFoldCli : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void chunkRunsItsUnitsOneAfterAnother();
    void chunkKilledMidwayKeepsTheUnitsThatEnded();
    void unitStoppedFromOutsideKeepsNoRecord_data();
    void unitStoppedFromOutsideKeepsNoRecord();

private:
    QStringList foldArguments(const QString &units) const;

    QTemporaryDir *dir = nullptr;
    FakeUnitTools *fake = nullptr;
    Experiment experiment;
};

void TestFoldCli::init()
{
    dir = new QTemporaryDir;
    QDir(dir->path()).mkpath(QStringLiteral("tools"));
    fake = new FakeUnitTools(dir->filePath(QStringLiteral("tools")), kovaScript(), 3);
    experiment = ExperimentFixtures::smallExperiment(dir->path());
    QCOMPARE(ExperimentFolder::prepare(experiment), QList<ExperimentFile::Problem>());
}

void TestFoldCli::cleanup()
{
    delete fake;
    delete dir;
}

QStringList TestFoldCli::foldArguments(const QString &units) const
{
    return {QStringLiteral("--kova"), fake->tools.kovaPath, QStringLiteral("--peltrix"),
            fake->tools.peltrixPath,  experiment.folder,    units};
}

void TestFoldCli::chunkRunsItsUnitsOneAfterAnother()
{
    fake->kova.setScript(kovaScript("if data1_variant1_rep1_fold2: exit 3\n"));
    QProcess fold;
    fold.start(QStringLiteral(ONDREL_FOLD_PATH), foldArguments(QStringLiteral("0-2,5")));
    QVERIFY(fold.waitForFinished(runTimeout));
    QCOMPARE(fold.exitCode(), 1);
    const QList<std::optional<UnitRecord>> records = ExperimentFolder::records(experiment);
    for (int unit = 0; unit < experiment.unitCount(); ++unit) {
        const bool inChunk = unit <= 2 || unit == 5;
        QCOMPARE(bool(records[unit]), inChunk);
        if (inChunk)
            QCOMPARE(records[unit]->succeeded, unit != 1);
    }
    QVERIFY(fold.readAllStandardError().contains("unit 1 (data1_variant1_rep1_fold2) failed: "));
}

void TestFoldCli::chunkKilledMidwayKeepsTheUnitsThatEnded()
{
    fake->kova.setScript(kovaScript("if data1_variant1_rep1_fold3: await " +
                                    dir->filePath(QStringLiteral("never")).toUtf8() + "\n"));
    QProcess fold;
    fold.start(QStringLiteral(ONDREL_FOLD_PATH), foldArguments(QStringLiteral("0-3")));
    QTRY_VERIFY_WITH_TIMEOUT(fake->kova.hasRecord() &&
                                 fake->kova.arguments().join(' ').contains("_rep1_fold3"),
                             runTimeout);
    const qint64 tool = fake->kova.processId();
    fold.kill();
    QVERIFY(fold.waitForFinished(runTimeout));
    ::kill(pid_t(tool), SIGKILL);
    const QList<std::optional<UnitRecord>> records = ExperimentFolder::records(experiment);
    QVERIFY(records[0] && records[0]->succeeded);
    QVERIFY(records[1] && records[1]->succeeded);
    QVERIFY(!records[2]);
    QVERIFY(!records[3]);
}

void TestFoldCli::unitStoppedFromOutsideKeepsNoRecord_data()
{
    // A scheduler that stops a job signals each of its processes, in an order of its own.
    QTest::addColumn<bool>("toolSignalled");
    QTest::addColumn<bool>("foldSignalled");
    QTest::newRow("the tool first, then ondrel-fold") << true << true;
    QTest::newRow("the tool alone") << true << false;
    QTest::newRow("ondrel-fold alone") << false << true;
}

void TestFoldCli::unitStoppedFromOutsideKeepsNoRecord()
{
    QFETCH(bool, toolSignalled);
    QFETCH(bool, foldSignalled);
    fake->kova.setScript(
        kovaScript("await " + dir->filePath(QStringLiteral("never")).toUtf8() + "\n"));
    QProcess fold;
    fold.start(QStringLiteral(ONDREL_FOLD_PATH), foldArguments(QStringLiteral("0")));
    QTRY_VERIFY_WITH_TIMEOUT(fake->kova.hasRecord(), runTimeout);
    if (toolSignalled)
        ::kill(pid_t(fake->kova.processId()), SIGTERM);
    if (foldSignalled)
        ::kill(pid_t(fold.processId()), SIGTERM);
    QVERIFY(fold.waitForFinished(runTimeout));
    QCOMPARE(fold.exitStatus(), QProcess::NormalExit);
    QCOMPARE(fold.exitCode(), 128 + SIGTERM);
    QVERIFY2(fold.readAllStandardError().contains("stopped before its end; no record written"),
             "ondrel-fold says why there is no record");
    QVERIFY(!ExperimentFolder::record(experiment, ExperimentUnit::at(experiment, 0)));
    QVERIFY(processGone(fake->kova.processId()));
}

QTEST_GUILESS_MAIN(TestFoldCli)
#include "tst_foldcli.moc"
