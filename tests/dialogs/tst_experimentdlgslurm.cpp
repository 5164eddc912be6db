#include "dialogs/CExperimentDlg.h"
#include "experiment/CrossValidationFixtures.h"
#include "experiment/ExperimentFile.h"
#include "experiment/ExperimentFolder.h"
#include "platform/Controls.h"
#include "session/SessionSettings.h"
#include "support/FakeTool.h"
#include "support/OneNodeSlurm.h"
#include "support/ScriptedUi.h"
#include "support/TestFiles.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace CrossValidationFixtures;
using Id = CExperimentDlg::ControlId;

namespace {

constexpr int runTimeout = 240000; // ms: through the cluster's scheduler, under asan

} // namespace

// The Experiment window run on a one-node Slurm cluster of this machine.
class TestExperimentDlgSlurm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void clusterSettingsComeFromTheFileAndGoBackIntoIt();
    void windowRunsTheUnitsOnTheClusterAndShowsTheTable();
    void cancelInTheWindowLeavesNoJob();
    void statusLineCountsRunningAndPendingUnits();

private:
    QString writeExperiment(const SlurmSettings &slurm);
    QString startHeldRun(CExperimentDlg &dlg);

    OneNodeSlurm *cluster = nullptr;
    QByteArray savedPath;
    QTemporaryDir *dir = nullptr;
    ScriptedUi *ui = nullptr;
    FakeTool *kova = nullptr;
    FakeTool *peltrix = nullptr;
};

void TestExperimentDlgSlurm::initTestCase()
{
    cluster = new OneNodeSlurm;
    QVERIFY2(cluster->isUp(), qPrintable(cluster->failure()));
    // The window's executor finds ondrel-fold on the PATH, as beside an installed ondrel.
    savedPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(QFileInfo(QStringLiteral(ONDREL_FOLD_PATH)).absolutePath()) +
                        ':' + savedPath);
}

void TestExperimentDlgSlurm::cleanupTestCase()
{
    qputenv("PATH", savedPath);
    delete cluster;
}

void TestExperimentDlgSlurm::init()
{
    dir = new QTemporaryDir;
    ui = new ScriptedUi;
    kova = new FakeTool(dir->path(), QStringLiteral("kova.exe"), kovaScript());
    peltrix = new FakeTool(dir->path(), QStringLiteral("peltrix.exe"), partitionScript(3));
    sessionSettings = SessionSettings();
    sessionSettings.kovaPath = kova->path();
    sessionSettings.peltrixPath = peltrix->path();
}

void TestExperimentDlgSlurm::cleanup()
{
    QVERIFY(cluster->drainQueue());
    delete kova;
    delete peltrix;
    delete ui;
    delete dir;
}

QString TestExperimentDlgSlurm::writeExperiment(const SlurmSettings &slurm)
{
    Experiment experiment;
    for (const char *name : {"a.dat", "b.dat"}) {
        experiment.dataFiles << dir->filePath(QLatin1String(name));
        writeTestFile(experiment.dataFiles.last(), "concept_list([play(X)=.yes,play(X)=.no]).\r\n"
                                                   "object(a).\r\nobject(b).\r\nobject(c).\r\n");
    }
    experiment.variants = {{QStringLiteral("five"), {"maxstar(5)."}},
                           {QStringLiteral("ten"), {"maxstar(10)."}}};
    experiment.repetitions = 2;
    experiment.folds = 3;
    experiment.slurm = slurm;
    const QString file = dir->filePath(QStringLiteral("maxstar.json"));
    writeTestFile(file, ExperimentFile::toJson(experiment, file));
    return file;
}

// Starts the 24 units two tasks at once, each task held at its first unit until the file whose
// path is returned exists: the other units wait in the queue or behind them.
QString TestExperimentDlgSlurm::startHeldRun(CExperimentDlg &dlg)
{
    const QString release = dir->filePath(QStringLiteral("release"));
    kova->setScript("await " + release.toUtf8() + "\n" + kovaScript());
    SlurmSettings slurm;
    slurm.runOnCluster = true;
    slurm.memoryPerUnit = QStringLiteral("200M");
    slurm.maxRunning = 2;
    dlg.show();
    if (dlg.loadExperiment(writeExperiment(slurm)))
        dlg.start();
    return release;
}

void TestExperimentDlgSlurm::clusterSettingsComeFromTheFileAndGoBackIntoIt()
{
    SlurmSettings slurm;
    slurm.runOnCluster = true;
    slurm.partition = cluster->partition();
    slurm.timeLimit = QStringLiteral("0:30:00");
    slurm.memoryPerUnit = QStringLiteral("300M");
    slurm.maxRunning = 7;
    const QString file = writeExperiment(slurm);
    CExperimentDlg dlg{QString()};
    QVERIFY(dlg.loadExperiment(file));
    QCOMPARE(findControl<QComboBox>(&dlg, Id::RunOnCombo)->currentText(),
             QStringLiteral("Slurm cluster"));
    QCOMPARE(findControl<QLineEdit>(&dlg, Id::PartitionEdit)->text(), cluster->partition());
    QCOMPARE(findControl<QLineEdit>(&dlg, Id::TimeLimitEdit)->text(), QStringLiteral("0:30:00"));
    QCOMPARE(findControl<QLineEdit>(&dlg, Id::MemoryEdit)->text(), QStringLiteral("300M"));
    QCOMPARE(findControl<QLineEdit>(&dlg, Id::MaxRunningEdit)->text(), QStringLiteral("7"));
    QVERIFY(findControl<QLineEdit>(&dlg, Id::PartitionEdit)->isEnabled());

    findControl<QLineEdit>(&dlg, Id::MemoryEdit)->setText(QStringLiteral("1G"));
    ui->fileAnswers.enqueue(file);
    dlg.saveExperiment();
    slurm.memoryPerUnit = QStringLiteral("1G");
    QCOMPARE(ExperimentFile::read(file).experiment.slurm, slurm);

    findControl<QComboBox>(&dlg, Id::RunOnCombo)->setCurrentIndex(0);
    QVERIFY(!findControl<QLineEdit>(&dlg, Id::PartitionEdit)->isEnabled());
}

void TestExperimentDlgSlurm::windowRunsTheUnitsOnTheClusterAndShowsTheTable()
{
    SlurmSettings slurm;
    slurm.runOnCluster = true;
    slurm.partition = cluster->partition();
    slurm.memoryPerUnit = QStringLiteral("200M");
    const QString file = writeExperiment(slurm);
    CExperimentDlg dlg{QString()};
    dlg.show();
    QVERIFY(dlg.loadExperiment(file));
    dlg.start();
    QVERIFY(dlg.isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isRunning(), runTimeout);

    QCOMPARE(ui->messages.size(), 0);
    const Experiment experiment = ExperimentFile::read(file).experiment;
    QVERIFY(ExperimentFolder::pendingUnits(experiment).isEmpty());
    auto *table = findControl<QTableWidget>(&dlg, Id::ResultsTable);
    QCOMPARE(table->rowCount(), 2); // a row for each data file
    const QString said = findControl<QPlainTextEdit>(&dlg, Id::ProblemsEdit)->toPlainText();
    QVERIFY2(said.contains(QStringLiteral("Submitted units 0-23 as job array")), qPrintable(said));
}

void TestExperimentDlgSlurm::cancelInTheWindowLeavesNoJob()
{
    CExperimentDlg dlg{QString()};
    startHeldRun(dlg);
    QVERIFY(dlg.isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(cluster->queuedJobs().size() > 2, runTimeout);

    dlg.cancel();
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isRunning(), runTimeout);
    QCOMPARE(cluster->queuedJobs(), QStringList());
    QCOMPARE(ui->messages.size(), 0);
}

void TestExperimentDlgSlurm::statusLineCountsRunningAndPendingUnits()
{
    CExperimentDlg dlg{QString()};
    const QString release = startHeldRun(dlg);
    QVERIFY(dlg.isRunning());
    auto *status = findControl<QLabel>(&dlg, Id::StatusLabel);
    QTRY_COMPARE_WITH_TIMEOUT(status->text(),
                              QStringLiteral("0 of 24 units done; 2 running, 22 "
                                             "pending..."),
                              runTimeout);

    writeTestFile(release, "");
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isRunning(), runTimeout);
    QVERIFY2(status->text().startsWith(QStringLiteral("24 of 24 units succeeded, 0 failed")),
             qPrintable(status->text()));
    QCOMPARE(ui->messages.size(), 0);
}

QTEST_MAIN(TestExperimentDlgSlurm)
#include "tst_experimentdlgslurm.moc"
