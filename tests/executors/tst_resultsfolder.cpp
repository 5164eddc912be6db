#include "crossval/CrossValidationRun.h"
#include "executors/LocalExecutor.h"
#include "experiment/CrossValidationFixtures.h"
#include "experiment/ExperimentFixtures.h"
#include "experiment/ExperimentFolder.h"
#include "experiment/ExperimentLayout.h"
#include "platform/FolderLock.h"
#include "support/FakeTool.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace CrossValidationFixtures;
using namespace ExperimentFixtures;

namespace {

constexpr int runTimeout = 120000;

void makeLink(const QString &target, const QString &link)
{
    QVERIFY2(
        ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0,
        qPrintable(link));
}

QString problemsText(const QList<ExperimentFile::Problem> &problems)
{
    QStringList lines;
    for (const ExperimentFile::Problem &problem : problems)
        lines << problem.text();
    return lines.join(QLatin1Char('\n'));
}

ino_t inodeOf(const QString &path)
{
    struct stat status = {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status.st_ino;
}

// Every file below the folder with its bytes, so that a test sees whether anything changed.
QMap<QString, QByteArray> contentOf(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator entries(folder, QDir::Files | QDir::Hidden | QDir::System,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        files.insert(QDir(folder).relativeFilePath(path), testFileContent(path));
    }
    return files;
}

} // namespace

class TestResultsFolder : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void rerunWithNothingNewLeavesTheCopyAlone();
    void emptyOrDamagedRecordCountsAsNotRun_data();
    void emptyOrDamagedRecordCountsAsNotRun();
    void fullDiskDuringARunAndARerunLosesNothing();
    void linkInTheFolderIsRefusedAndNamed_data();
    void linkInTheFolderIsRefusedAndNamed();
    void linkMadeDuringARunIsNotFollowed_data();
    void linkMadeDuringARunIsNotFollowed();
    void folderOthersMayChangeIsRefusedUnlessShared();
    void secondRunOfTheFolderIsRefused();
    void foldsFolderWithALinkIsRefused();

private:
    // Runs the units to their end; returns how many ended, succeeded or not.
    int runUnits(const Experiment &experiment, const QList<int> &units);

    QTemporaryDir *dir = nullptr;
    QTemporaryDir *outside = nullptr;
    FakeUnitTools *fake = nullptr;
    Experiment experiment;
    ExperimentTools tools;
};

void TestResultsFolder::init()
{
    dir = new QTemporaryDir;
    outside = new QTemporaryDir;
    fake = new FakeUnitTools(dir->path(), secondVariantPerfectScript(), 3);
    experiment = smallExperiment(dir->path());
    tools = fake->tools;
    writeTestFile(outside->filePath(QStringLiteral("precious")), "precious");
}

void TestResultsFolder::cleanup()
{
    delete fake;
    delete dir;
    delete outside;
    experiment = Experiment();
}

int TestResultsFolder::runUnits(const Experiment &unitExperiment, const QList<int> &units)
{
    LocalExecutor executor(tools, 4);
    QSignalSpy ended(&executor, &ExperimentExecutor::unitEnded);
    QSignalSpy finished(&executor, &ExperimentExecutor::finished);
    executor.submit(unitExperiment, units);
    return finished.wait(runTimeout) ? int(ended.size()) : -1;
}

void TestResultsFolder::rerunWithNothingNewLeavesTheCopyAlone()
{
    const ExperimentLayout layout(experiment.folder);
    QCOMPARE(problemsText(ExperimentFolder::prepare(experiment)), QString());
    const ino_t first = inodeOf(layout.experimentCopy());
    QCOMPARE(problemsText(ExperimentFolder::prepare(experiment)), QString());
    QCOMPARE(inodeOf(layout.experimentCopy()), first);
    // A change that the units do not depend on is written, whole.
    experiment.significance = 0.01;
    QCOMPARE(problemsText(ExperimentFolder::prepare(experiment)), QString());
    QVERIFY(inodeOf(layout.experimentCopy()) != first);
    QCOMPARE(ExperimentFolder::open(experiment.folder).experiment.significance, 0.01);
}

void TestResultsFolder::emptyOrDamagedRecordCountsAsNotRun_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("warning");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("is empty");
    QTest::newRow("cut short") << QByteArray("{\"format\": \"ondrel-unit-res")
                               << QStringLiteral("is not a record of its unit");
    QTest::newRow("another unit's")
        << QByteArray(R"({"format": "ondrel-unit-result", "version": 1, "unit": 5,
                          "succeeded": true})")
        << QStringLiteral("is not a record of its unit");
}

void TestResultsFolder::emptyOrDamagedRecordCountsAsNotRun()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, warning);
    QCOMPARE(problemsText(ExperimentFolder::prepare(experiment)), QString());
    QCOMPARE(runUnits(experiment, {0, 1}), 2);
    const ExperimentLayout layout(experiment.folder);
    const QString damaged = layout.recordPath(ExperimentUnit::at(experiment, 1));
    writeTestFile(damaged, content);

    QStringList warnings;
    const QList<int> pending = ExperimentFolder::pendingUnits(experiment, &warnings);
    QCOMPARE(pending.first(), 1);
    QCOMPARE(pending.size(), 23);
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.first().contains(damaged + QLatin1Char(' ') + warning),
             qPrintable(warnings.first()));
    QVERIFY(warnings.first().endsWith(QStringLiteral("its unit counts as not run.")));
    // Redone, it is whole again.
    QCOMPARE(runUnits(experiment, {1}), 1);
    QVERIFY(ExperimentFolder::record(experiment, ExperimentUnit::at(experiment, 1))->succeeded);
}

void TestResultsFolder::fullDiskDuringARunAndARerunLosesNothing()
{
    SmallFileSystem disk(4096);
    if (!disk.unavailable().isEmpty())
        QSKIP(qPrintable(disk.unavailable()));
    experiment.folder = disk.filePath(QStringLiteral("results"));
    const ExperimentLayout layout(experiment.folder);
    QCOMPARE(problemsText(ExperimentFolder::prepare(experiment)), QString());
    // The first data file's twelve units run with room; the second's find the disk full.
    QList<int> first;
    QList<int> second;
    for (int unit = 0; unit < experiment.unitCount(); ++unit)
        (unit < 12 ? first : second) << unit;
    QCOMPARE(runUnits(experiment, first), 12);
    const QMap<QString, QByteArray> before = contentOf(experiment.folder);
    QVERIFY(disk.fill());
    QCOMPARE(runUnits(experiment, second), 12);

    // Whatever is in the folder is whole: no record is empty, the first records and the
    // copy are as they were.
    const QMap<QString, QByteArray> after = contentOf(experiment.folder);
    for (auto file = after.cbegin(); file != after.cend(); ++file) {
        if (file.key().startsWith(QStringLiteral("records/")))
            QVERIFY2(before.value(file.key()) == file.value(), qPrintable(file.key()));
    }
    QCOMPARE(after.value(QStringLiteral("experiment.json")),
             before.value(QStringLiteral("experiment.json")));
    QCOMPARE(ExperimentFolder::pendingUnits(experiment), second);

    // A re-run on the full disk: with nothing new the copy is not touched; with a change that
    // cannot be written the old copy stays, and the reason is the system's.
    QCOMPARE(problemsText(ExperimentFolder::prepare(experiment)), QString());
    Experiment changed = experiment;
    changed.significance = 0.01;
    const QString refused = problemsText(ExperimentFolder::prepare(changed));
    QVERIFY2(refused.contains(QStringLiteral("kept as it was: ")) &&
                 refused.contains(QStringLiteral("No space left on device")),
             qPrintable(refused));
    QCOMPARE(testFileContent(layout.experimentCopy()),
             before.value(QStringLiteral("experiment.json")));
    QCOMPARE(ExperimentFolder::open(experiment.folder).problems.size(), 0);

    // With room again the run does the rest, and every record is there.
    disk.unfill();
    QCOMPARE(problemsText(ExperimentFolder::prepare(experiment)), QString());
    QCOMPARE(runUnits(experiment, ExperimentFolder::pendingUnits(experiment)), 12);
    QCOMPARE(ExperimentFolder::pendingUnits(experiment), QList<int>());
    for (int unit : std::as_const(first))
        QCOMPARE(testFileContent(layout.recordPath(ExperimentUnit::at(experiment, unit))),
                 before.value(QStringLiteral("records/") +
                              ExperimentUnit::at(experiment, unit).name() +
                              QStringLiteral(".json")));
}

void TestResultsFolder::linkInTheFolderIsRefusedAndNamed_data()
{
    QTest::addColumn<QString>("link"); // below the results folder
    QTest::addColumn<bool>("toFolder");
    QTest::newRow("record") << QStringLiteral("records/data1_variant1_rep1_fold2.json") << false;
    QTest::newRow("unit folder") << QStringLiteral("units/data1_variant1_rep1_fold1") << true;
    QTest::newRow("partition") << QStringLiteral("partitions/data1_rep1") << true;
    QTest::newRow("script") << QStringLiteral("slurm/units.sh") << false;
    QTest::newRow("records folder") << QStringLiteral("records") << true;
    QTest::newRow("copy") << QStringLiteral("experiment.json") << false;
}

void TestResultsFolder::linkInTheFolderIsRefusedAndNamed()
{
    QFETCH(QString, link);
    QFETCH(bool, toFolder);
    QCOMPARE(problemsText(ExperimentFolder::prepare(experiment)), QString());
    QCOMPARE(runUnits(experiment, {0}), 1);
    const QString path = experiment.folder + QLatin1Char('/') + link;
    QDir(experiment.folder).mkpath(QFileInfo(link).path());
    removeTree(path);
    QFile::remove(path);
    makeLink(toFolder ? outside->path() : outside->filePath(QStringLiteral("precious")), path);
    const QMap<QString, QByteArray> outsideBefore = contentOf(outside->path());

    const QString refused = problemsText(ExperimentFolder::prepare(experiment));
    QVERIFY2(refused.contains(path + QStringLiteral(": it is a symbolic link, which is not "
                                                    "followed here")),
             qPrintable(refused));
    QCOMPARE(contentOf(outside->path()), outsideBefore);
    // Reading the folder does not go through it either.
    if (link.startsWith(QStringLiteral("records")))
        QVERIFY(!ExperimentFolder::records(experiment).at(1).has_value());
}

void TestResultsFolder::linkMadeDuringARunIsNotFollowed_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("toFolder");
    QTest::addColumn<QString>("failure"); // empty: the unit succeeds
    QTest::newRow("record") << QStringLiteral("records/data1_variant1_rep1_fold1.json") << false
                            << QString();
    QTest::newRow("unit folder") << QStringLiteral("units/data1_variant1_rep1_fold1") << true
                                 << QStringLiteral("The unit's folder cannot be cleared: ");
    QTest::newRow("partition") << QStringLiteral("partitions/data1_rep1") << true
                               << QStringLiteral("The partition folder ");
    QTest::newRow("fold file") << QStringLiteral("partitions/data1_rep1/data_fold1_train.dat")
                               << false << QStringLiteral("The fold file cannot be read: ");
}

// A shared folder may change under a run that has passed its checks: each step refuses the
// link it meets, and what lies outside stays as it was.
void TestResultsFolder::linkMadeDuringARunIsNotFollowed()
{
    QFETCH(QString, link);
    QFETCH(bool, toFolder);
    QFETCH(QString, failure);
    QCOMPARE(problemsText(ExperimentFolder::prepare(experiment)), QString());
    if (link.startsWith(QStringLiteral("partitions/data1_rep1/")))
        QCOMPARE(runUnits(experiment, {1}), 1); // the partition is there to be tampered with
    const QString path = experiment.folder + QLatin1Char('/') + link;
    writeTestFile(outside->filePath(QStringLiteral("train.dat")), "outside");
    QFile::remove(path);
    makeLink(toFolder ? outside->path() : outside->filePath(QStringLiteral("precious")), path);
    const QMap<QString, QByteArray> outsideBefore = contentOf(outside->path());

    QCOMPARE(runUnits(experiment, {0}), 1);
    const std::optional<UnitRecord> record =
        ExperimentFolder::record(experiment, ExperimentUnit::at(experiment, 0));
    QVERIFY(record);
    if (failure.isEmpty()) {
        QVERIFY2(record->succeeded, qPrintable(record->failure));
        QVERIFY(!QFileInfo(path).isSymLink());
    } else {
        QVERIFY(!record->succeeded);
        QVERIFY2(record->failure.startsWith(failure) && record->failure.contains(path) &&
                     record->failure.contains(QStringLiteral("symbolic link")),
                 qPrintable(record->failure));
    }
    QCOMPARE(contentOf(outside->path()), outsideBefore);
}

void TestResultsFolder::folderOthersMayChangeIsRefusedUnlessShared()
{
    QCOMPARE(problemsText(ExperimentFolder::prepare(experiment)), QString());
    for (const QString &folder :
         {experiment.folder, ExperimentLayout(experiment.folder).recordsFolder()}) {
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
        const QString refused = problemsText(ExperimentFolder::prepare(experiment));
        QVERIFY2(refused.startsWith(folder + QStringLiteral(": other users may write into it")) &&
                     refused.contains(QStringLiteral("\"sharedFolder\": true")),
                 qPrintable(refused));
        experiment.sharedFolder = true;
        QCOMPARE(problemsText(ExperimentFolder::prepare(experiment)), QString());
        experiment.sharedFolder = false;
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    }
    // Shared, it still follows no link.
    experiment.sharedFolder = true;
    const QString record = ExperimentLayout(experiment.folder).recordsFolder() + "/x.json";
    makeLink(outside->filePath(QStringLiteral("precious")), record);
    QVERIFY(problemsText(ExperimentFolder::prepare(experiment))
                .contains(record + QStringLiteral(": it is a symbolic link")));
    QFile::remove(record);
    experiment.sharedFolder = false;
    if (::geteuid() != 0)
        QSKIP("Only root can give the folder to another user here.");
    giveToOrdinaryUser(experiment.folder);
    QVERIFY(problemsText(ExperimentFolder::prepare(experiment))
                .startsWith(experiment.folder +
                            QStringLiteral(": it belongs to another user (nobody)")));
}

void TestResultsFolder::secondRunOfTheFolderIsRefused()
{
    FolderLock first;
    QCOMPARE(problemsText(
                 ExperimentFolder::prepare(experiment, ExperimentFolder::Removed::Refuse, &first)),
             QString());
    QVERIFY(first.isLocked());
    FolderLock second;
    const QString refused = problemsText(
        ExperimentFolder::prepare(experiment, ExperimentFolder::Removed::Refuse, &second));
    QCOMPARE(refused, experiment.folder + QStringLiteral(": another run uses the folder: ") +
                          FolderLock::thisProgram() +
                          QStringLiteral(" holds it; wait for that run to end, or stop it"));
    QVERIFY(FolderLock::thisProgram().startsWith(QStringLiteral("tst_resultsfolder, process ") +
                                                 QString::number(::getpid())));
    first.unlock();
    QCOMPARE(problemsText(
                 ExperimentFolder::prepare(experiment, ExperimentFolder::Removed::Refuse, &second)),
             QString());
    // A folder it refuses for another reason is not left locked.
    FolderLock third;
    Experiment other = experiment;
    other.folds = 2;
    second.unlock();
    QVERIFY(!ExperimentFolder::prepare(other, ExperimentFolder::Removed::Refuse, &third).isEmpty());
    QVERIFY(!third.isLocked());
}

// The tools write the folds folder's files as any program does, through links: none may be there.
void TestResultsFolder::foldsFolderWithALinkIsRefused()
{
    const QString folds = CrossValidationRun::workingFolderFor(experiment.dataFiles[0]);
    QVERIFY(QDir().mkpath(folds));
    makeLink(outside->filePath(QStringLiteral("precious")), folds + QStringLiteral("/a.dat"));
    CrossValidationRun run;
    QSignalSpy finished(&run, &CrossValidationRun::finished);
    CrossValidationRun::Setup setup;
    setup.dataFile = experiment.dataFiles[0];
    setup.folds = 3;
    setup.kovaPath = tools.kovaPath;
    setup.peltrixPath = tools.peltrixPath;
    run.start(setup);
    QVERIFY(finished.wait(runTimeout));
    QCOMPARE(run.state(), CrossValidationRun::State::Failed);
    QCOMPARE(run.failure(), QStringLiteral("The working folder %1 holds a symbolic link, a.dat, "
                                           "which is not followed: remove it and start again.")
                                .arg(folds));
    QCOMPARE(testFileContent(outside->filePath(QStringLiteral("precious"))),
             QByteArray("precious"));
    QFile::remove(folds + QStringLiteral("/a.dat"));
    run.start(setup);
    QVERIFY(finished.wait(runTimeout));
    QCOMPARE(run.state(), CrossValidationRun::State::Completed);
    QVERIFY(!QFileInfo(folds + QStringLiteral("/a.dat")).isSymLink());
}

QTEST_GUILESS_MAIN(TestResultsFolder)
#include "tst_resultsfolder.moc"
