#include "executors/LocalExecutor.h"
#include "experiment/CrossValidationFixtures.h"
#include "experiment/ExperimentFixtures.h"
#include "experiment/ExperimentFolder.h"
#include "experiment/ExperimentLayout.h"
#include "experiment/ExperimentSummary.h"
#include "experiment/ExperimentTables.h"
#include "slurm/SlurmExecutor.h"
#include "slurm/SlurmText.h"
#include "support/FakeTool.h"
#include "support/OneNodeSlurm.h"
#include "support/TestFiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <numeric>

using namespace CrossValidationFixtures;
using ExperimentFixtures::FakeUnitTools;

namespace {

constexpr int runTimeout = 240000; // ms: a whole experiment through the scheduler, under asan
constexpr int maxArraySize = 101;

// The record without its seconds, which no two runs share.
UnitRecord timeless(UnitRecord record)
{
    record.learningSeconds = 0;
    record.recognitionSeconds = 0;
    return record;
}

ExperimentTables::Table timelessSummary(const Experiment &experiment)
{
    ExperimentTables::Table table = ExperimentTables::summaryTable(
        ExperimentSummary::of(experiment, ExperimentFolder::records(experiment)));
    for (QStringList &row : table)
        row.removeAt(9);
    return table;
}

QList<int> allUnits(int count)
{
    QList<int> units(count);
    std::iota(units.begin(), units.end(), 0);
    return units;
}

// The units of every task the executor submitted, in order.
QList<int> unitsSubmitted(const SlurmExecutor &executor)
{
    QList<int> units;
    for (const QString &job : executor.jobIds()) {
        for (const QList<int> &chunk : executor.chunksOf(job))
            units << chunk;
    }
    return units;
}

// The processes running the program at path, found by their executable.
QList<qint64> processesOf(const QString &path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    QList<qint64> found;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (isPid && QFileInfo(QStringLiteral("/proc/%1/exe").arg(entry)).symLinkTarget() == target)
            found << pid;
    }
    return found;
}

} // namespace

// The Slurm executor on a one-node cluster of this machine, with the fake tools and the real
// ondrel-fold on the node.
class TestSlurmExecutor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void clusterAndLocalRunsGiveTheSameRecordsAndTable();
    void crashingToolFailsItsUnitWhileOthersFinish();
    void toolGoneFromTheNodeIsReportedInTheClustersWords();
    void cancelLeavesNoJobAndNoToolAndRerunSubmitsOnlyTheRest();
    void cancelNeverLeavesAFailedRecord();
    void chunkKilledMidwayLosesOnlyItsUnfinishedUnits();
    void thousandUnitsRunWithinTheArrayLimit();
    void commandLineRunsTheFileOnTheCluster_data();
    void commandLineRunsTheFileOnTheCluster();
    void requirementFailuresAreExplainedBeforeSubmitting_data();
    void requirementFailuresAreExplainedBeforeSubmitting();

private:
    // Runs the units on the cluster to their end; false when it did not end in time.
    bool runOnCluster(SlurmExecutor &executor, const Experiment &toRun, const QList<int> &units);
    Experiment experimentIn(const QString &folderName) const;
    SlurmSettings settings() const;

    OneNodeSlurm *cluster = nullptr;
    QTemporaryDir *dir = nullptr;
    FakeUnitTools *fake = nullptr;
    ExperimentTools tools;
    QStringList dataFiles;
};

void TestSlurmExecutor::initTestCase()
{
    // A site's array limit, well below Slurm's default.
    cluster = new OneNodeSlurm(QStringLiteral("MaxArraySize=%1\n").arg(maxArraySize));
    QVERIFY2(cluster->isUp(), qPrintable(cluster->failure()));
}

void TestSlurmExecutor::cleanupTestCase()
{
    delete cluster;
}

void TestSlurmExecutor::init()
{
    dir = new QTemporaryDir;
    fake = new FakeUnitTools(dir->path(), kovaScript(), 5);
    dataFiles.clear();
    for (const char *name : {"a.dat", "b.dat"}) {
        const QString path = dir->filePath(QLatin1String(name));
        writeTestFile(path, "concept_list([play(X)=.yes,play(X)=.no]).\r\nmaxstar(5).\r\n"
                            "object(a).\r\nobject(b).\r\nobject(c).\r\nobject(d).\r\n"
                            "object(e).\r\n");
        dataFiles << path;
    }
    tools = fake->tools;
}

void TestSlurmExecutor::cleanup()
{
    QVERIFY(cluster->drainQueue());
    delete fake;
    delete dir;
}

Experiment TestSlurmExecutor::experimentIn(const QString &folderName) const
{
    Experiment experiment;
    experiment.dataFiles = dataFiles;
    experiment.variants = {{QStringLiteral("five"), {}}, {QStringLiteral("ten"), {"maxstar(10)."}}};
    experiment.repetitions = 2;
    experiment.folds = 5;
    experiment.folder = dir->filePath(folderName);
    return experiment;
}

SlurmSettings TestSlurmExecutor::settings() const
{
    SlurmSettings slurm;
    slurm.runOnCluster = true;
    slurm.partition = cluster->partition();
    slurm.timeLimit = QStringLiteral("10");
    slurm.memoryPerUnit = QStringLiteral("200M");
    return slurm;
}

bool TestSlurmExecutor::runOnCluster(SlurmExecutor &executor, const Experiment &toRun,
                                     const QList<int> &units)
{
    executor.setFoldProgram(QStringLiteral(ONDREL_FOLD_PATH));
    QSignalSpy finished(&executor, &ExperimentExecutor::finished);
    executor.submit(toRun, units);
    return finished.wait(runTimeout) && !executor.isActive();
}

void TestSlurmExecutor::clusterAndLocalRunsGiveTheSameRecordsAndTable()
{
    const Experiment here = experimentIn(QStringLiteral("here"));
    const Experiment there = experimentIn(QStringLiteral("there"));
    QCOMPARE(here.unitCount(), 40);
    QCOMPARE(ExperimentFolder::prepare(here), QList<ExperimentFile::Problem>());
    QCOMPARE(ExperimentFolder::prepare(there), QList<ExperimentFile::Problem>());

    LocalExecutor local(tools, 4);
    QSignalSpy localFinished(&local, &ExperimentExecutor::finished);
    local.submit(here, ExperimentFolder::pendingUnits(here));
    QVERIFY(localFinished.wait(runTimeout));

    SlurmExecutor slurm(tools, settings());
    QSignalSpy ended(&slurm, &ExperimentExecutor::unitEnded);
    QVERIFY(runOnCluster(slurm, there, ExperimentFolder::pendingUnits(there)));
    QCOMPARE(slurm.failure(), QString());
    QCOMPARE(ended.size(), 40);
    // Fewer units than three tasks for each of the node's CPUs: one array, a unit a task, with
    // nothing to measure first.
    QCOMPARE(slurm.calls(QStringLiteral("sbatch")), 1);
    QCOMPARE(unitsSubmitted(slurm), allUnits(40));

    const QList<std::optional<UnitRecord>> localRecords = ExperimentFolder::records(here);
    const QList<std::optional<UnitRecord>> clusterRecords = ExperimentFolder::records(there);
    for (int unit = 0; unit < here.unitCount(); ++unit) {
        QVERIFY2(localRecords[unit] && localRecords[unit]->succeeded,
                 qPrintable(QString::number(unit)));
        QVERIFY2(clusterRecords[unit], qPrintable(QString::number(unit)));
        QCOMPARE(timeless(*clusterRecords[unit]), timeless(*localRecords[unit]));
    }
    QCOMPARE(timelessSummary(there), timelessSummary(here));
    QVERIFY(ExperimentFolder::pendingUnits(there).isEmpty());
}

void TestSlurmExecutor::crashingToolFailsItsUnitWhileOthersFinish()
{
    fake->kova.setScript("if data2_variant2_rep1_fold3: crash\n" + kovaScript());
    const Experiment experiment = experimentIn(QStringLiteral("results"));
    QCOMPARE(ExperimentFolder::prepare(experiment), QList<ExperimentFile::Problem>());
    SlurmExecutor slurm(tools, settings());
    QVERIFY(runOnCluster(slurm, experiment, ExperimentFolder::pendingUnits(experiment)));
    QCOMPARE(slurm.failure(), QString());

    const int crashed = ExperimentUnit::indexOf(experiment, 1, 1, 1, 3);
    const QList<std::optional<UnitRecord>> records = ExperimentFolder::records(experiment);
    for (int unit = 0; unit < experiment.unitCount(); ++unit) {
        QVERIFY(records[unit]);
        QCOMPARE(records[unit]->succeeded, unit != crashed);
    }
    const QString failure = records[crashed]->failure;
    QVERIFY2(
        failure.contains(QStringLiteral("Slurm: FAILED on the node %1").arg(cluster->nodeName())),
        qPrintable(failure));
    QVERIFY2(failure.contains(QStringLiteral("KOVA crashed.")), qPrintable(failure));
    QCOMPARE(ExperimentFolder::pendingUnits(experiment), QList<int>{crashed});
}

void TestSlurmExecutor::toolGoneFromTheNodeIsReportedInTheClustersWords()
{
    const Experiment experiment = experimentIn(QStringLiteral("results"));
    QCOMPARE(ExperimentFolder::prepare(experiment), QList<ExperimentFile::Problem>());
    // One task at a time: a probe task of four units first, then the rest in tasks of two.
    SlurmSettings slurmSettings = settings();
    slurmSettings.retries = 0;
    slurmSettings.maxRunning = 1;
    SlurmExecutor slurm(tools, slurmSettings);
    // Gone once the first units have passed the check, as when a node lost the shared file
    // system.
    connect(&slurm, &SlurmExecutor::requirementsMet, this,
            [&] { QFile::rename(fake->kova.path(), fake->kova.path() + QStringLiteral(".gone")); });
    const QList<int> units = allUnits(10);
    QVERIFY(runOnCluster(slurm, experiment, units));
    QCOMPARE(slurm.failure(), QString());
    const QList<std::optional<UnitRecord>> records = ExperimentFolder::records(experiment);
    int failed = 0;
    for (int unit : units) {
        QVERIFY(records[unit]);
        if (records[unit]->succeeded)
            continue;
        ++failed;
        const QString failure = records[unit]->failure;
        const QString clusterWords =
            QStringLiteral("Slurm: FAILED on the node %1 (NonZeroExitCode), exit status ")
                .arg(cluster->nodeName());
        QVERIFY2(failure.startsWith(clusterWords), qPrintable(failure));
        QVERIFY2(
            failure.contains(QStringLiteral("could not be started")) ||
                failure.contains(fake->kova.path() + QStringLiteral(" cannot be run on the node ")),
            qPrintable(failure));
    }
    QVERIFY(failed >= 6);
}

void TestSlurmExecutor::cancelLeavesNoJobAndNoToolAndRerunSubmitsOnlyTheRest()
{
    // The last five units, the second file and variant, wait until the test lets them go.
    const QString release = dir->filePath(QStringLiteral("release"));
    fake->kova.setScript("if data2_variant2_rep1_: await " + release.toUtf8() + "\n" +
                         kovaScript());
    // One repetition: three at once, the scheduler starts the next task about once a second.
    Experiment experiment = experimentIn(QStringLiteral("results"));
    experiment.repetitions = 1;
    QCOMPARE(ExperimentFolder::prepare(experiment), QList<ExperimentFile::Problem>());
    SlurmSettings slurmSettings = settings();
    slurmSettings.maxRunning = 3;
    SlurmExecutor slurm(tools, slurmSettings);
    slurm.setFoldProgram(QStringLiteral(ONDREL_FOLD_PATH));
    QSignalSpy finished(&slurm, &ExperimentExecutor::finished);
    slurm.submit(experiment, ExperimentFolder::pendingUnits(experiment));

    // Wait until the other units are done and three of the five hold their tools.
    QDeadlineTimer deadline(runTimeout);
    while (!deadline.hasExpired() && (ExperimentFolder::pendingUnits(experiment).size() > 5 ||
                                      processesOf(fake->kova.path()).size() < 3))
        QTest::qWait(100);
    QCOMPARE(ExperimentFolder::pendingUnits(experiment).size(), 5);
    QCOMPARE(processesOf(fake->kova.path()).size(), 3);
    QVERIFY(!slurm.jobIds().isEmpty());

    slurm.cancel();
    QVERIFY(finished.wait(runTimeout));
    for (const QString &job : cluster->queuedJobs())
        QVERIFY2(!slurm.jobIds().contains(job.section(QLatin1Char('_'), 0, 0)), qPrintable(job));
    QCOMPARE(processesOf(fake->kova.path()), QList<qint64>());
    const QList<int> missing = ExperimentFolder::pendingUnits(experiment);
    QCOMPARE(missing.size(), 5);

    writeTestFile(release, "");
    SlurmExecutor rerun(tools, slurmSettings);
    QVERIFY(runOnCluster(rerun, experiment, missing));
    QCOMPARE(rerun.failure(), QString());
    QCOMPARE(unitsSubmitted(rerun), missing);
    QVERIFY(ExperimentFolder::pendingUnits(experiment).isEmpty());
}

void TestSlurmExecutor::cancelNeverLeavesAFailedRecord()
{
    // Slurm signals the tools and ondrel-fold in an order of its own: a stopped unit must not
    // read as one whose tool crashed, however the signals fall.
    fake->kova.setScript("await " + dir->filePath(QStringLiteral("never")).toUtf8() + "\n" +
                         kovaScript());
    Experiment experiment = experimentIn(QStringLiteral("results"));
    experiment.repetitions = 1;
    QCOMPARE(ExperimentFolder::prepare(experiment), QList<ExperimentFile::Problem>());
    SlurmSettings slurmSettings = settings();
    slurmSettings.maxRunning = 4;
    for (int attempt = 0; attempt < 5; ++attempt) {
        SlurmExecutor slurm(tools, slurmSettings);
        slurm.setFoldProgram(QStringLiteral(ONDREL_FOLD_PATH));
        QSignalSpy finished(&slurm, &ExperimentExecutor::finished);
        slurm.submit(experiment, ExperimentFolder::pendingUnits(experiment));
        QTRY_VERIFY_WITH_TIMEOUT(processesOf(fake->kova.path()).size() >= 1, runTimeout);
        slurm.cancel();
        QVERIFY(finished.wait(runTimeout));
        QCOMPARE(slurm.failure(), QString());
        for (const std::optional<UnitRecord> &record : ExperimentFolder::records(experiment))
            QVERIFY2(!record, record ? qPrintable(record->failure) : "");
        QTRY_COMPARE_WITH_TIMEOUT(processesOf(fake->kova.path()), QList<qint64>(), runTimeout);
        QVERIFY(cluster->drainQueue());
    }
}

void TestSlurmExecutor::chunkKilledMidwayLosesOnlyItsUnfinishedUnits()
{
    // One task at a time; the second array's second task waits in data2_variant1_rep1_fold3.
    const QString release = dir->filePath(QStringLiteral("release"));
    const QString waiting = dir->filePath(QStringLiteral("waiting"));
    fake->kova.setScript("if data2_variant1_rep1_fold3: write " + waiting.toUtf8() +
                         " x\nif data2_variant1_rep1_fold3: await " + release.toUtf8() + "\n" +
                         kovaScript());
    const Experiment experiment = experimentIn(QStringLiteral("results"));
    QCOMPARE(ExperimentFolder::prepare(experiment), QList<ExperimentFile::Problem>());
    SlurmSettings slurmSettings = settings();
    slurmSettings.maxRunning = 1;
    SlurmExecutor slurm(tools, slurmSettings);
    slurm.setFoldProgram(QStringLiteral(ONDREL_FOLD_PATH));
    QSignalSpy finished(&slurm, &ExperimentExecutor::finished);
    slurm.submit(experiment, ExperimentFolder::pendingUnits(experiment));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(waiting), runTimeout);
    const QList<qint64> folds = processesOf(QStringLiteral(ONDREL_FOLD_PATH));
    QCOMPARE(folds.size(), 1);
    const QList<int> unfinished = ExperimentFolder::pendingUnits(experiment);
    ::kill(pid_t(folds[0]), SIGKILL);
    writeTestFile(release, "");

    QVERIFY(finished.wait(runTimeout));
    QCOMPARE(slurm.failure(), QString());
    QVERIFY(ExperimentFolder::pendingUnits(experiment).isEmpty());
    // The follow-up array ran what the killed task had not finished, and nothing else.
    const int waitingUnit = ExperimentUnit::indexOf(experiment, 1, 0, 1, 3);
    QCOMPARE(slurm.jobIds().size(), 3);
    QList<int> retried;
    for (const QList<int> &chunk : slurm.chunksOf(slurm.jobIds().last()))
        retried << chunk;
    QVERIFY(retried.contains(waitingUnit));
    for (int unit : std::as_const(retried))
        QVERIFY2(unfinished.contains(unit), qPrintable(QString::number(unit)));
    QList<int> killedChunk;
    for (const QList<int> &chunk : slurm.chunksOf(slurm.jobIds()[1])) {
        if (chunk.contains(waitingUnit))
            killedChunk = chunk;
    }
    QCOMPARE(retried, killedChunk.mid(killedChunk.indexOf(waitingUnit)));
}

void TestSlurmExecutor::thousandUnitsRunWithinTheArrayLimit()
{
    Experiment experiment = experimentIn(QStringLiteral("results"));
    experiment.repetitions = 50;
    QCOMPARE(experiment.unitCount(), 1000);
    QCOMPARE(ExperimentFolder::prepare(experiment), QList<ExperimentFile::Problem>());
    // Three tasks for each of 50 slots would be more than the array may hold.
    SlurmSettings slurmSettings = settings();
    slurmSettings.maxRunning = 50;
    SlurmExecutor slurm(tools, slurmSettings);
    QVERIFY(runOnCluster(slurm, experiment, ExperimentFolder::pendingUnits(experiment)));
    QCOMPARE(slurm.failure(), QString());
    QVERIFY(ExperimentFolder::pendingUnits(experiment).isEmpty());
    QCOMPARE(slurm.calls(QStringLiteral("sbatch")), 2);
    for (const QString &job : slurm.jobIds())
        QVERIFY(slurm.chunksOf(job).size() <= maxArraySize);
    QCOMPARE(slurm.chunksOf(slurm.jobIds().last()).size(), maxArraySize - 1);
}

void TestSlurmExecutor::commandLineRunsTheFileOnTheCluster_data()
{
    QTest::addColumn<bool>("settingsInFile");
    QTest::addColumn<QStringList>("options");
    QTest::newRow("options on the command line")
        << false << QStringList{QStringLiteral("--executor"),     QStringLiteral("slurm"),
                                QStringLiteral("--partition"),    QStringLiteral("ondrel"),
                                QStringLiteral("--time"),         QStringLiteral("0:10:00"),
                                QStringLiteral("--mem-per-unit"), QStringLiteral("200M"),
                                QStringLiteral("--max-running"),  QStringLiteral("10")};
    QTest::newRow("settings in the file") << true << QStringList();
}

void TestSlurmExecutor::commandLineRunsTheFileOnTheCluster()
{
    QFETCH(bool, settingsInFile);
    QFETCH(QStringList, options);
    Experiment experiment = experimentIn(QStringLiteral("unused"));
    const QString file = dir->filePath(QStringLiteral("maxstar.json"));
    if (settingsInFile) {
        experiment.slurm = settings();
        experiment.slurm.maxRunning = 10;
    }
    writeTestFile(file, ExperimentFile::toJson(experiment, file));

    QProcess program;
    program.start(QStringLiteral(ONDREL_EXPERIMENT_PATH),
                  QStringList{QStringLiteral("run"), file, QStringLiteral("--kova"),
                              fake->kova.path(), QStringLiteral("--peltrix"),
                              fake->peltrix.path()} +
                      options);
    QVERIFY(program.waitForFinished(runTimeout));
    const QString said = QString::fromUtf8(program.readAllStandardError());
    QCOMPARE(program.exitCode(), 0);
    QVERIFY2(
        said.contains(QStringLiteral("40 of 40 units to run, on the Slurm cluster, 10 at once")),
        qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("Submitted units 0-39 as job array")), qPrintable(said));
    const ExperimentFile::Parsed parsed = ExperimentFile::read(file);
    QVERIFY(ExperimentFolder::pendingUnits(parsed.experiment).isEmpty());
}

void TestSlurmExecutor::requirementFailuresAreExplainedBeforeSubmitting_data()
{
    QTest::addColumn<QString>("lacking");
    QTest::addColumn<QString>("explanation");
    QTest::newRow("no sbatch") << QStringLiteral("sbatch")
                               << QStringLiteral("sbatch was not found on the PATH");
    QTest::newRow("folder the job cannot write")
        << QStringLiteral("folder") << QStringLiteral("could not be written from the node");
    QTest::newRow("tools not on the nodes")
        << QStringLiteral("tools") << QStringLiteral(" cannot be run on the node ");
    QTest::newRow("bad time limit")
        << QStringLiteral("time") << QStringLiteral("is not one Slurm takes");
}

void TestSlurmExecutor::requirementFailuresAreExplainedBeforeSubmitting()
{
    QFETCH(QString, lacking);
    QFETCH(QString, explanation);
    Experiment experiment = experimentIn(QStringLiteral("results"));
    SlurmSettings slurmSettings = settings();
    ExperimentTools unitTools = tools;
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir emptyPath;
    // Seen by this test alone: the node, started before, cannot see into it.
    SmallFileSystem unshared;
    if (lacking == QLatin1String("sbatch")) {
        qputenv("PATH", QFile::encodeName(emptyPath.path()));
    } else if (lacking == QLatin1String("time")) {
        slurmSettings.timeLimit = QStringLiteral("an hour");
    } else {
        if (!unshared.unavailable().isEmpty())
            QSKIP(qPrintable(unshared.unavailable()));
        if (lacking == QLatin1String("folder")) {
            experiment.folder = unshared.filePath(QStringLiteral("results"));
        } else {
            unitTools.kovaPath = unshared.filePath(QStringLiteral("kova.exe"));
            writeTestFile(unitTools.kovaPath, "#!/bin/sh\n");
            QFile::setPermissions(unitTools.kovaPath, QFile::ReadOwner | QFile::ExeOwner);
        }
    }
    QCOMPARE(ExperimentFolder::prepare(experiment), QList<ExperimentFile::Problem>());
    const QStringList jobsBefore = cluster->queuedJobs();

    SlurmExecutor slurm(unitTools, slurmSettings);
    const bool ended = runOnCluster(slurm, experiment, ExperimentFolder::pendingUnits(experiment));
    qputenv("PATH", path);
    QVERIFY(ended);
    QVERIFY2(slurm.failure().contains(explanation), qPrintable(slurm.failure()));
    // At most the first task ran, and it stopped the run: nothing of it is left queued.
    QVERIFY(slurm.jobIds().size() <= 1);
    if (lacking == QLatin1String("sbatch") || lacking == QLatin1String("time"))
        QCOMPARE(slurm.jobIds(), QStringList());
    QCOMPARE(slurm.calls(QStringLiteral("sbatch")), int(slurm.jobIds().size()));
    QTRY_COMPARE_WITH_TIMEOUT(cluster->queuedJobs(), jobsBefore, runTimeout);
    QCOMPARE(ExperimentFolder::pendingUnits(experiment).size(), experiment.unitCount());
}

QTEST_GUILESS_MAIN(TestSlurmExecutor)
#include "tst_slurmexecutor.moc"
