#include "executors/LocalExecutor.h"
#include "experiment/CrossValidationFixtures.h"
#include "experiment/ExperimentFixtures.h"
#include "experiment/ExperimentFolder.h"
#include "experiment/ExperimentLayout.h"
#include "experiment/ExperimentSummary.h"
#include "experiment/ExperimentTables.h"
#include "params/ParameterStatements.h"
#include "platform/FileName.h"
#include "support/FakeTool.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using namespace CrossValidationFixtures;
using namespace ExperimentFixtures;

namespace {

constexpr int runTimeout = 120000;

// The summary without its seconds, which no two runs share.
ExperimentTables::Table timelessSummary(const Experiment &experiment)
{
    ExperimentTables::Table table = ExperimentTables::summaryTable(
        ExperimentSummary::of(experiment, ExperimentFolder::records(experiment)));
    for (QStringList &row : table)
        row.removeAt(9);
    return table;
}

// Every record file of the folder, by name, with its bytes.
QMap<QString, QByteArray> recordFiles(const Experiment &experiment)
{
    QMap<QString, QByteArray> files;
    const QString folder = ExperimentLayout(experiment.folder).recordsFolder();
    for (const QString &name : QDir(folder).entryList(QDir::Files))
        files.insert(name, testFileContent(folder + QLatin1Char('/') + name));
    return files;
}

// The units' table without the seconds, which no two runs share.
ExperimentTables::Table timelessUnits(const Experiment &experiment)
{
    ExperimentTables::Table table =
        ExperimentTables::unitTable(ExperimentFolder::records(experiment));
    for (QStringList &row : table)
        row.remove(13, 2);
    return table;
}

const char threeObjects[] = "concept_list([play(X)=.yes,play(X)=.no]).\r\nmaxstar(5).\r\n"
                            "object(a).\r\nobject(b).\r\nobject(c).\r\n";

} // namespace

class TestExperimentRun : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyUnitWritesItsRecordWithTheVariantApplied();
    void stoppedRunKeepsFinishedUnitsAndRerunDoesTheRest();
    void failedUnitsAreRecordedWithWhyAndTriedAgain();
    void destroyedExecutorLeavesNoToolAndNoRecord();
    void partitionEndedInErrorFailsItsUnitsAsInTheWindow();
    void folderOfAnotherExperimentIsRefused();
    void changedDataFileIsRefused();
    void grownExperimentRunsOnlyItsNewUnits_data();
    void grownExperimentRunsOnlyItsNewUnits();
    void removedUnitsAreRefusedUnlessTheirRecordsAreDropped_data();
    void removedUnitsAreRefusedUnlessTheirRecordsAreDropped();

private:
    // Runs the units to their end; returns how many started.
    int runUnits(const Experiment &experiment, const QList<int> &units, int jobs);
    // Runs every unit of the experiment in a folder of its own; false when one fails.
    bool runFresh(Experiment &fresh, const QString &folderName);

    QTemporaryDir *dir = nullptr;
    FakeUnitTools *fake = nullptr;
    Experiment experiment;
    ExperimentTools tools;
};

void TestExperimentRun::init()
{
    dir = new QTemporaryDir;
    fake = new FakeUnitTools(dir->path(), secondVariantPerfectScript(), 3);
    experiment = smallExperiment(dir->path());
    tools = fake->tools;
}

void TestExperimentRun::cleanup()
{
    removeTree(dir->path()); // names that are not UTF-8 included
    delete fake;
    delete dir;
    experiment = Experiment();
}

int TestExperimentRun::runUnits(const Experiment &unitExperiment, const QList<int> &units, int jobs)
{
    LocalExecutor executor(tools, jobs);
    QSignalSpy started(&executor, &ExperimentExecutor::unitStarted);
    QSignalSpy finished(&executor, &ExperimentExecutor::finished);
    int inFlight = 0;
    int mostInFlight = 0;
    connect(&executor, &ExperimentExecutor::unitStarted, this,
            [&] { mostInFlight = qMax(mostInFlight, ++inFlight); });
    connect(&executor, &ExperimentExecutor::unitEnded, this, [&] { --inFlight; });
    executor.submit(unitExperiment, units);
    if (!finished.wait(runTimeout))
        return -1;
    if (mostInFlight > jobs)
        return -2;
    return int(started.size());
}

void TestExperimentRun::everyUnitWritesItsRecordWithTheVariantApplied()
{
    QCOMPARE(ExperimentFolder::prepare(experiment), QList<ExperimentFile::Problem>());
    QCOMPARE(ExperimentFolder::pendingUnits(experiment).size(), 24);
    QCOMPARE(runUnits(experiment, ExperimentFolder::pendingUnits(experiment), 4), 24);

    const ExperimentLayout layout(experiment.folder);
    const QList<std::optional<UnitRecord>> records = ExperimentFolder::records(experiment);
    for (const ExperimentUnit &unit : ExperimentUnit::all(experiment)) {
        const std::optional<UnitRecord> &record = records[unit.index];
        QVERIFY2(record && record->succeeded, qPrintable(unit.name()));
        QCOMPARE(record->variant, experiment.variants[unit.variant].name);
        QCOMPARE(record->correct, unit.variant == 1 ? 3 : 2);
        QCOMPARE(record->trainingObjects, 1);
        QCOMPARE(record->confusion, (QList<QList<int>>{{1, 1}, {0, 1}}));
        const QByteArray training =
            testFileContent(layout.unitFolder(unit) + QStringLiteral("/train.dat"));
        const DataFileParts parts = splitDataFile(training);
        QCOMPARE(readLearningParameters(parts.parameterPart).maxstar,
                 unit.variant == 1 ? QByteArray("10") : QByteArray("5"));
        QCOMPARE(parts.objectPart, QByteArray("object(a).\r\n"));
    }
    // One partition for each data file and repetition, each whole, none half-made.
    QCOMPARE(QDir(layout.partitionsFolder())
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             (QStringList{"data1_rep1", "data1_rep2", "data2_rep1", "data2_rep2"}));
    QCOMPARE(ExperimentFolder::pendingUnits(experiment), QList<int>());
    const ExperimentSummary summary =
        ExperimentSummary::of(experiment, ExperimentFolder::records(experiment));
    QCOMPARE(summary.cell(0, 1).mark, ExperimentSummary::Mark::Better);
    QCOMPARE(summary.scores[1].wins, 2);
}

void TestExperimentRun::stoppedRunKeepsFinishedUnitsAndRerunDoesTheRest()
{
    // The second repetition's learning waits until it is stopped.
    fake->kova.setScript(secondVariantPerfectScript("if _rep2_: wait 60000\n"));
    QCOMPARE(ExperimentFolder::prepare(experiment), QList<ExperimentFile::Problem>());
    QList<qint64> processes;
    {
        LocalExecutor executor(tools, 4);
        QSignalSpy finished(&executor, &ExperimentExecutor::finished);
        int ended = 0;
        connect(&executor, &LocalExecutor::toolStarted, this,
                [&](int, qint64 pid) { processes << pid; });
        connect(&executor, &ExperimentExecutor::unitEnded, this, [&] {
            if (++ended == 2) // the first repetition's two partition makers end in any case
                executor.cancel();
        });
        executor.submit(experiment, ExperimentFolder::pendingUnits(experiment));
        QVERIFY(finished.wait(runTimeout));
        QCOMPARE(ended, 2);
    }
    for (qint64 pid : std::as_const(processes))
        QVERIFY2(processGone(pid), qPrintable(QString::number(pid)));
    const QList<int> missing = ExperimentFolder::pendingUnits(experiment);
    QCOMPARE(missing.size(), 24 - 2);

    fake->kova.setScript(secondVariantPerfectScript());
    QCOMPARE(ExperimentFolder::prepare(experiment), QList<ExperimentFile::Problem>());
    QCOMPARE(runUnits(experiment, missing, 3), 22);
    QCOMPARE(ExperimentFolder::pendingUnits(experiment), QList<int>());

    // The same table as a run that was never stopped.
    Experiment whole = experiment;
    whole.folder = dir->filePath(QStringLiteral("whole"));
    QCOMPARE(ExperimentFolder::prepare(whole), QList<ExperimentFile::Problem>());
    QCOMPARE(runUnits(whole, ExperimentFolder::pendingUnits(whole), 8), 24);
    QCOMPARE(timelessSummary(experiment), timelessSummary(whole));
}

// The units run in worker threads: destroying the executor stops them there.
void TestExperimentRun::destroyedExecutorLeavesNoToolAndNoRecord()
{
    fake->kova.setScript(kovaScript("if learn: await release\n"));
    QCOMPARE(ExperimentFolder::prepare(experiment), QList<ExperimentFile::Problem>());
    QList<qint64> processes;
    // Without the machine's memory figures, four units run at once from the start.
    auto *executor = new LocalExecutor(tools, 4, [] { return RunSlots::Memory{}; });
    connect(executor, &LocalExecutor::toolStarted, this,
            [&](int, qint64 pid) { processes << pid; });
    executor->submit(experiment, ExperimentFolder::pendingUnits(experiment));
    QTRY_COMPARE_WITH_TIMEOUT(executor->runningTools().size(), 4, runTimeout);
    delete executor;

    for (qint64 pid : std::as_const(processes))
        QVERIFY2(processGone(pid), qPrintable(QString::number(pid)));
    const ExperimentLayout layout(experiment.folder);
    for (const std::optional<UnitRecord> &record : ExperimentFolder::records(experiment))
        QVERIFY2(!record, qPrintable(record ? record->failure : QString()));
    // No partition is left half-made under its temporary name.
    for (const QString &name :
         QDir(layout.partitionsFolder())
             .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        QVERIFY2(!name.startsWith(QLatin1Char('.')), qPrintable(name));
}

// PELTRIX wrote every fold file but said it failed: the unit does not trust the folds, as the
// Cross-validation window does not, and says so in the window's words.
void TestExperimentRun::partitionEndedInErrorFailsItsUnitsAsInTheWindow()
{
    experiment.dataFiles.removeLast();
    experiment.repetitions = 1;
    fake->peltrix.setScript(partitionScript(3) + "exit 5\n");
    QCOMPARE(ExperimentFolder::prepare(experiment), QList<ExperimentFile::Problem>());
    QCOMPARE(runUnits(experiment, ExperimentFolder::pendingUnits(experiment), 2), 6);
    for (const std::optional<UnitRecord> &record : ExperimentFolder::records(experiment)) {
        QVERIFY(record && !record->succeeded);
        QCOMPARE(record->failure, QStringLiteral("PELTRIX ended with exit status 5. PELTRIX said: "
                                                 "PELTRIX 1.0 partition process | End of "
                                                 "partition process"));
    }
    QVERIFY(!QFileInfo::exists(ExperimentLayout(experiment.folder).partitionFolder(0, 1)));
}

void TestExperimentRun::failedUnitsAreRecordedWithWhyAndTriedAgain()
{
    // The words of the cross-validation's failures, with what KOVA said on one line.
    const QByteArray cut = scriptEscaped(recognitionReport(false));
    fake->kova.setScript(
        kovaScript("if variant2_rep1_fold2: exit 3\n",
                   "if data2_variant1_rep2_fold1/test: write {arg3}.rec " + cut +
                       "\nif data2_variant1_rep2_fold1/test: send cut\\r\\nshort\\r\\n\n"));
    QCOMPARE(ExperimentFolder::prepare(experiment), QList<ExperimentFile::Problem>());
    QCOMPARE(runUnits(experiment, ExperimentFolder::pendingUnits(experiment), 4), 24);
    const QList<int> failed = ExperimentFolder::pendingUnits(experiment);
    QCOMPARE(failed, (QList<int>{ExperimentUnit::indexOf(experiment, 0, 1, 1, 2),
                                 ExperimentUnit::indexOf(experiment, 1, 0, 2, 1),
                                 ExperimentUnit::indexOf(experiment, 1, 1, 1, 2)}));
    const QList<std::optional<UnitRecord>> records = ExperimentFolder::records(experiment);
    const std::optional<UnitRecord> record = records[failed[0]];
    QVERIFY(record && !record->succeeded);
    QCOMPARE(record->failure, QStringLiteral("KOVA ended without connecting (exit code 3)."));
    QCOMPARE(records[failed[1]]->failure,
             QStringLiteral("KOVA's report test.rec lacks its end marker (exit code 0). "
                            "KOVA said: cut | short"));
    QCOMPARE(
        ExperimentSummary::of(experiment, ExperimentFolder::records(experiment)).cell(0, 1).failed,
        1);

    fake->kova.setScript(kovaScript());
    QCOMPARE(runUnits(experiment, failed, 4), 3);
    QCOMPARE(ExperimentFolder::pendingUnits(experiment), QList<int>());
}

void TestExperimentRun::folderOfAnotherExperimentIsRefused()
{
    QCOMPARE(ExperimentFolder::prepare(experiment), QList<ExperimentFile::Problem>());
    Experiment other = experiment;
    other.seed = 2;
    const QList<ExperimentFile::Problem> problems = ExperimentFolder::prepare(other);
    QCOMPARE(problems.size(), 1);
    QCOMPARE(problems[0].file, experiment.folder);
    QVERIFY(problems[0].reason.contains(QStringLiteral("another experiment")));
    // The baseline and the significance only change the report.
    other = experiment;
    other.baseline = 1;
    other.significance = 0.01;
    QCOMPARE(ExperimentFolder::prepare(other), QList<ExperimentFile::Problem>());

    Experiment elsewhere = experiment;
    elsewhere.folder = dir->filePath(QStringLiteral("tools"));
    QVERIFY(ExperimentFolder::prepare(elsewhere)[0].reason.contains(
        QStringLiteral("holds other files")));
    QVERIFY(!QFileInfo::exists(dir->filePath(QStringLiteral("tools/records"))));
}

void TestExperimentRun::changedDataFileIsRefused()
{
    QCOMPARE(ExperimentFolder::prepare(experiment), QList<ExperimentFile::Problem>());
    writeTestFile(experiment.dataFiles[1], "concept_list([play(X)=.yes]).\r\nobject(z).\r\n");
    const QList<ExperimentFile::Problem> problems = ExperimentFolder::prepare(experiment);
    QCOMPARE(problems.size(), 1);
    QCOMPARE(problems[0].reason,
             QStringLiteral("the folder cannot take this experiment's results: the data file %1 "
                            "has changed since the experiment began")
                 .arg(experiment.dataFiles[1]));
}

bool TestExperimentRun::runFresh(Experiment &fresh, const QString &folderName)
{
    fresh.folder = dir->filePath(folderName);
    return ExperimentFolder::prepare(fresh).isEmpty() &&
           runUnits(fresh, ExperimentFolder::pendingUnits(fresh), 8) == fresh.unitCount() &&
           ExperimentFolder::pendingUnits(fresh).isEmpty();
}

void TestExperimentRun::grownExperimentRunsOnlyItsNewUnits_data()
{
    QTest::addColumn<QString>("growth");
    QTest::newRow("by repetitions") << "repetitions";
    QTest::newRow("by variants") << "variants";
    QTest::newRow("by data files") << "data files";
}

void TestExperimentRun::grownExperimentRunsOnlyItsNewUnits()
{
    QFETCH(QString, growth);
    QCOMPARE(ExperimentFolder::prepare(experiment), QList<ExperimentFile::Problem>());
    QCOMPARE(runUnits(experiment, ExperimentFolder::pendingUnits(experiment), 4), 24);
    const QMap<QString, QByteArray> before = recordFiles(experiment);
    QCOMPARE(before.size(), 24);

    Experiment grown = experiment;
    if (growth == QLatin1String("repetitions")) {
        grown.repetitions = 3;
    } else if (growth == QLatin1String("variants")) {
        grown.variants << ExperimentVariant{QStringLiteral("one"), {"maxstar(1)."}};
    } else {
        // Named by bytes that are not UTF-8, as a data file may be anywhere else.
        const QByteArray name = QFile::encodeName(dir->path()) + "/caf\xe9.dat";
        grown.dataFiles << FileName::fromNative(name);
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, threeObjects, sizeof threeObjects - 1),
                 ssize_t(sizeof threeObjects - 1));
        ::close(fd);
    }
    QCOMPARE(ExperimentFolder::changeFrom(grown).removed, QStringList());
    QCOMPARE(ExperimentFolder::prepare(grown), QList<ExperimentFile::Problem>());
    const QList<int> pending = ExperimentFolder::pendingUnits(grown);
    QCOMPARE(pending.size(), grown.unitCount() - 24);
    for (int index : pending) {
        const ExperimentUnit unit = ExperimentUnit::at(grown, index);
        QVERIFY2(unit.repetition > experiment.repetitions ||
                     unit.variant >= experiment.variants.size() ||
                     unit.dataFile >= experiment.dataFiles.size(),
                 qPrintable(unit.name()));
    }
    QCOMPARE(runUnits(grown, pending, 4), int(pending.size()));
    QVERIFY(ExperimentFolder::pendingUnits(grown).isEmpty());
    const QMap<QString, QByteArray> after = recordFiles(grown);
    for (auto record = before.begin(); record != before.end(); ++record)
        QCOMPARE(after.value(record.key()), record.value());

    // What a run of the grown experiment from the start gives.
    Experiment fresh = grown;
    QVERIFY(runFresh(fresh, QStringLiteral("fresh")));
    QCOMPARE(timelessSummary(grown), timelessSummary(fresh));
    QCOMPARE(timelessUnits(grown), timelessUnits(fresh));
}

void TestExperimentRun::removedUnitsAreRefusedUnlessTheirRecordsAreDropped_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("said");
    QTest::addColumn<int>("dropped");

    QTest::newRow("fewer repetitions") << "repetitions"
                                       << "repetition 2 is no longer in the "
                                          "experiment"
                                       << 12;
    QTest::newRow("variant removed") << "variant removed"
                                     << "the variant \"ten\" is no longer in the experiment" << 12;
    QTest::newRow("variant changed") << "variant changed"
                                     << "the variant \"ten\" has other statements now" << 12;
    QTest::newRow("data file changed") << "data file changed"
                                       << "has changed since the experiment began" << 12;
    QTest::newRow("data file removed") << "data file removed"
                                       << "b.dat is no longer in the experiment" << 12;
    QTest::newRow("other seed") << "seed"
                                << "another experiment (other folds or seed)" << 24;
}

void TestExperimentRun::removedUnitsAreRefusedUnlessTheirRecordsAreDropped()
{
    QFETCH(QString, change);
    QFETCH(QString, said);
    QFETCH(int, dropped);
    QCOMPARE(ExperimentFolder::prepare(experiment), QList<ExperimentFile::Problem>());
    QCOMPARE(runUnits(experiment, ExperimentFolder::pendingUnits(experiment), 4), 24);
    const QMap<QString, QByteArray> before = recordFiles(experiment);

    Experiment changed = experiment;
    if (change == QLatin1String("repetitions"))
        changed.repetitions = 1;
    else if (change == QLatin1String("variant removed"))
        changed.variants.removeLast();
    else if (change == QLatin1String("variant changed"))
        changed.variants[1].statements = {"maxstar(12)."};
    else if (change == QLatin1String("data file changed"))
        writeTestFile(changed.dataFiles[1],
                      QByteArray(threeObjects).replace("object(c)", "object(d)"));
    else if (change == QLatin1String("data file removed"))
        changed.dataFiles.removeLast();
    else
        changed.seed = 9;

    const QList<ExperimentFile::Problem> problems = ExperimentFolder::prepare(changed);
    QCOMPARE(problems.size(), 1);
    QVERIFY2(problems[0].reason.contains(said), qPrintable(problems[0].reason));
    QVERIFY2(
        problems[0].reason.contains(
            QStringLiteral("the records of %1 finished unit(s) would be dropped").arg(dropped)),
        qPrintable(problems[0].reason));
    QCOMPARE(recordFiles(experiment), before);
    QCOMPARE(ExperimentFolder::changeFrom(changed).droppedRecords, qint64(dropped));

    // A link in place of a unit folder to drop goes itself; what it points at stays.
    const QString unitFolder = ExperimentLayout(changed.folder).unitsFolder() +
                               QStringLiteral("/data1_variant1_rep2_fold1");
    const QString outside = dir->filePath(QStringLiteral("outside"));
    if (change == QLatin1String("repetitions")) {
        QVERIFY(QDir(unitFolder).removeRecursively());
        QVERIFY(QDir().mkpath(outside));
        writeTestFile(outside + QStringLiteral("/keep"), "mine");
        QVERIFY(QFile::link(outside, unitFolder));
    }
    QCOMPARE(ExperimentFolder::prepare(changed, ExperimentFolder::Removed::Drop),
             QList<ExperimentFile::Problem>());
    if (change == QLatin1String("repetitions"))
        QCOMPARE(testFileContent(outside + QStringLiteral("/keep")), QByteArray("mine"));
    const QMap<QString, QByteArray> kept = recordFiles(changed);
    QCOMPARE(kept.size(), before.size() - dropped);
    // The units' working folders go with their records.
    QCOMPARE(QDir(ExperimentLayout(changed.folder).unitsFolder())
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                 .size(),
             kept.size());
    for (auto record = kept.begin(); record != kept.end(); ++record)
        QCOMPARE(record.value(), before.value(record.key()));
    // Nothing is left over to be taken for the changed units.
    const QList<int> pending = ExperimentFolder::pendingUnits(changed);
    QCOMPARE(pending.size(), changed.unitCount() - kept.size());
    QCOMPARE(runUnits(changed, pending, 4), int(pending.size()));
    Experiment fresh = changed;
    QVERIFY(runFresh(fresh, QStringLiteral("fresh")));
    QCOMPARE(timelessSummary(changed), timelessSummary(fresh));
    QCOMPARE(timelessUnits(changed), timelessUnits(fresh));
    // The units were dealt from the data files as they are now.
    for (int dataFile = 0; dataFile < changed.dataFiles.size(); ++dataFile) {
        for (int repetition = 1; repetition <= changed.repetitions; ++repetition)
            QCOMPARE(testFileContent(
                         ExperimentLayout(changed.folder).partitionDataFile(dataFile, repetition)),
                     testFileContent(
                         ExperimentLayout(fresh.folder).partitionDataFile(dataFile, repetition)));
    }
}

QTEST_MAIN(TestExperimentRun)
#include "tst_experimentrun.moc"
