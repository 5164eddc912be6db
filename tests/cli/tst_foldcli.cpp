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
