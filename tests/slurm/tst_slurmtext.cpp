#include "experiment/ExperimentUnit.h"
#include "slurm/SlurmText.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <numeric>

using namespace SlurmText;

// The texts the cluster executor exchanges with Slurm. The scripts are run by a real shell, so
// that a path that a shell would take apart reaches the program whole.
class TestSlurmText : public QObject
{
    Q_OBJECT

private slots:
    void quotedTextReachesTheProgramWhole_data();
    void quotedTextReachesTheProgramWhole();
    void unitScriptRunsTheUnitsOfItsTask();
    void unitScriptNamesWhatTheNodeLacks();
    void arrayRangesCompressIndices_data();
    void arrayRangesCompressIndices();
    void rangesReadBackAsIndices_data();
    void rangesReadBackAsIndices();
    void chunksAreSizedByTimeSlotsAndLimits_data();
    void chunksAreSizedByTimeSlotsAndLimits();
    void clusterLimitsAreRead();
    void squeueTableGivesEachTask();
    void sacctTableGivesEachTask();
    void clusterWordsSayStateNodeAndExit_data();
    void clusterWordsSayStateNodeAndExit();
};

namespace {

// Runs a script with sh; its standard output.
QByteArray runShell(const QString &script, const QStringList &arguments = {},
                    const QStringList &environment = {})
{
    QProcess shell;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &entry : environment)
        env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    shell.setProcessEnvironment(env);
    shell.start(QStringLiteral("/bin/sh"),
                QStringList{QStringLiteral("-c"), script, QStringLiteral("sh")} + arguments);
    shell.waitForFinished(60000);
    return shell.readAllStandardOutput();
}

} // namespace

void TestSlurmText::quotedTextReachesTheProgramWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("blank") << QStringLiteral("my data/x.dat");
    QTest::newRow("quotes") << QStringLiteral("it's \"here\"");
    QTest::newRow("shell words") << QStringLiteral("$(touch /tmp/x) `id` $HOME ; | & * ?");
    QTest::newRow("line break") << QStringLiteral("two\nlines");
    QTest::newRow("empty") << QString();
    QTest::newRow("non-ASCII") << QStringLiteral("Daten/Übung ščř");
}

void TestSlurmText::quotedTextReachesTheProgramWhole()
{
    QFETCH(QString, text);
    QCOMPARE(QString::fromUtf8(runShell(QStringLiteral("printf '%s' ") + shellQuoted(text))), text);
}

void TestSlurmText::unitScriptRunsTheUnitsOfItsTask()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("it's $HOME"));
    QDir().mkpath(folder);
    // A stand-in for the per-unit program that prints its arguments one a line.
    const QString program = dir.filePath(QStringLiteral("fold `x`"));
    QFile file(program);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\nfor a; do printf '%s\\n' \"$a\"; done\necho err >&2\n");
    file.close();
    file.setPermissions(file.permissions() | QFile::ExeOwner);
    const QString list = dir.filePath(QStringLiteral("round 1.units"));
    QFile units(list);
    QVERIFY(units.open(QIODevice::WriteOnly));
    units.write(chunkList({{0, 1, 2}, {3, 4, 7}}));
    units.close();

    const QByteArray said =
        runShell(unitScript({program, QStringLiteral("--kova"), QStringLiteral("a b")},
                            {program, QStringLiteral("/bin/sh")}, folder),
                 {list}, {QStringLiteral("SLURM_ARRAY_TASK_ID=1")});
    QCOMPARE(said,
             (QStringLiteral("--kova\na b\n") + folder + QStringLiteral("\n3-4,7\n")).toUtf8());
}

void TestSlurmText::unitScriptNamesWhatTheNodeLacks()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("no such/kova.exe"));
    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"),
                 unitScript({QStringLiteral("/bin/true")}, {QStringLiteral("/bin/sh"), missing},
                            dir.path()),
                 QStringLiteral("sh"), dir.filePath(QStringLiteral("list"))});
    QVERIFY(shell.waitForFinished(60000));
    QCOMPARE(shell.exitCode(), requirementExit);
    const QStringList problems = checkReport(shell.readAllStandardOutput());
    QCOMPARE(problems.size(), 1);
    QVERIFY2(problems[0].startsWith(missing + QStringLiteral(" cannot be run on the node ")),
             qPrintable(problems[0]));
}

void TestSlurmText::arrayRangesCompressIndices_data()
{
    QTest::addColumn<QList<int>>("indices");
    QTest::addColumn<QString>("ranges");
    QTest::newRow("none") << QList<int>{} << QString();
    QTest::newRow("one") << QList<int>{4} << QStringLiteral("4");
    QTest::newRow("run") << QList<int>{0, 1, 2, 3} << QStringLiteral("0-3");
    QTest::newRow("gaps, unordered, twice")
        << QList<int>{12, 0, 1, 2, 3, 7, 9, 10, 11, 3} << QStringLiteral("0-3,7,9-12");
}

void TestSlurmText::arrayRangesCompressIndices()
{
    QFETCH(QList<int>, indices);
    QFETCH(QString, ranges);
    QCOMPARE(arrayRanges(indices), ranges);
    QList<int> distinct = indices;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    QCOMPARE(arrayTaskCount(ranges + QStringLiteral("%4")), int(distinct.size()));
}

void TestSlurmText::rangesReadBackAsIndices_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QList<int>>("indices");
    QTest::newRow("one") << QStringLiteral("7") << true << QList<int>{7};
    QTest::newRow("ranges") << QStringLiteral("0-2,5,9-10") << true
                            << QList<int>{0, 1, 2, 5, 9, 10};
    QTest::newRow("backwards") << QStringLiteral("5-3") << false << QList<int>{};
    QTest::newRow("negative") << QStringLiteral("-1") << false << QList<int>{};
    QTest::newRow("empty part") << QStringLiteral("1,,2") << false << QList<int>{};
    QTest::newRow("empty") << QString() << false << QList<int>{};
    QTest::newRow("too large") << QStringLiteral("99999999999") << false << QList<int>{};
}

void TestSlurmText::rangesReadBackAsIndices()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QList<int>, indices);
    const std::optional<QList<int>> read = ExperimentUnit::indexesIn(text);
    QCOMPARE(read.has_value(), valid);
    if (valid) {
        QCOMPARE(*read, indices);
        QCOMPARE(arrayRanges(*read), text);
    }
}

void TestSlurmText::chunksAreSizedByTimeSlotsAndLimits_data()
{
    QTest::addColumn<int>("units");
    QTest::addColumn<double>("unitSeconds");
    QTest::addColumn<int>("slotCount");
    QTest::addColumn<int>("maxTasks");
    QTest::addColumn<int>("perTask");
    QTest::newRow("a minute of units, many slots") << 100000 << 0.5 << 1000 << 100000 << 33;
    QTest::newRow("a minute of units, few slots") << 100000 << 0.5 << 10 << 100000 << 120;
    QTest::newRow("three tasks a slot") << 2000 << 0.01 << 8 << 1001 << 83;
    QTest::newRow("the array limit") << 1000 << 0.01 << 50 << 101 << 10;
    QTest::newRow("units longer than a task") << 30 << 600.0 << 4 << 1001 << 1;
    QTest::newRow("nothing measured") << 30 << 0.0 << 4 << 1001 << 1;
}

void TestSlurmText::chunksAreSizedByTimeSlotsAndLimits()
{
    QFETCH(int, units);
    QFETCH(double, unitSeconds);
    QFETCH(int, slotCount);
    QFETCH(int, maxTasks);
    QFETCH(int, perTask);
    const int sized = unitsPerTask(units, unitSeconds, 60, slotCount, maxTasks);
    QCOMPARE(sized, perTask);
    QList<int> all(units);
    std::iota(all.begin(), all.end(), 0);
    const QList<QList<int>> chunks = packedChunks(all, sized);
    QVERIFY(chunks.size() <= maxTasks);
    QList<int> joined;
    for (const QList<int> &chunk : chunks) {
        QVERIFY(!chunk.isEmpty() && chunk.size() <= sized);
        joined << chunk;
    }
    QCOMPARE(joined, all);
}

void TestSlurmText::clusterLimitsAreRead()
{
    const ClusterLimits set =
        clusterLimits("AccountingStorageType   = accounting_storage/slurmdbd\n"
                      "MaxArraySize            = 101\n"
                      "MaxJobCount             = 500\n");
    QCOMPARE(set.maxArraySize, 101);
    QCOMPARE(set.maxJobCount, 500);
    QVERIFY(set.accounting);
    const ClusterLimits defaults =
        clusterLimits("AccountingStorageType = accounting_storage/none\nAuthType = auth/munge\n");
    QCOMPARE(defaults.maxArraySize, 1001);
    QCOMPARE(defaults.maxJobCount, 10000);
    QVERIFY(!defaults.accounting);
    QCOMPARE(maxSubmitJobs("\n50\n20\n\n"), 20);
    QCOMPARE(maxSubmitJobs("\n\n"), 0);
    QCOMPARE(partitionCpus("2/14/0/16\n0/8/0/8\n"), 24);
    QCOMPARE(partitionCpus(""), 0);

    // The room a submission has: the cluster's limits and the user's, whichever is less.
    const QByteArray queue = "me\nother\nme\n  me  \nother\n";
    const QueueRoom cluster = queueRoom(queue, QStringLiteral("me"), set, 0);
    QCOMPARE(cluster.jobs, 5);
    QCOMPARE(cluster.mine, 3);
    QCOMPARE(cluster.room, 101);
    QCOMPARE(queueRoom(queue, QStringLiteral("me"), set, 10).room, 7);
    const QueueRoom full = queueRoom(queue, QStringLiteral("me"), set, 3);
    QCOMPARE(full.room, 0);
    QVERIFY(full.userLimited);
    ClusterLimits crowded = set;
    crowded.maxJobCount = 5;
    QCOMPARE(queueRoom(queue, QStringLiteral("me"), crowded, 0).room, 0);
    QVERIFY(!queueRoom(queue, QStringLiteral("me"), crowded, 0).userLimited);
}

void TestSlurmText::squeueTableGivesEachTask()
{
    const QList<TaskState> tasks =
        parseSqueue("17       |3        |PENDING  |JobArrayTaskLimit  |        |0    |\n"
                    "17|0|COMPLETED|None|vm|0|\n"
                    "17|2|FAILED|NonZeroExitCode|node-b|768|\n"
                    "17|1|CANCELLED by 0|None|vm|15|\n"
                    "garbage line\n");
    QCOMPARE(tasks.size(), 4);
    QCOMPARE(tasks[0].task, 3);
    QVERIFY(isPending(tasks[0].state));
    QCOMPARE(tasks[0].reason, QStringLiteral("JobArrayTaskLimit"));
    QCOMPARE(tasks[1].reason, QString());
    QVERIFY(isFinal(tasks[1].state));
    QCOMPARE(tasks[2].node, QStringLiteral("node-b"));
    QCOMPARE(tasks[2].exitStatus, 3);
    QVERIFY(!tasks[2].signal);
    QCOMPARE(tasks[3].state, QStringLiteral("CANCELLED"));
    QVERIFY(tasks[3].signal);
    QCOMPARE(tasks[3].exitStatus, 15);
    QVERIFY(!isFinal(QStringLiteral("RUNNING")) && !isPending(QStringLiteral("RUNNING")));
}

void TestSlurmText::sacctTableGivesEachTask()
{
    const QList<TaskState> tasks =
        parseSacct("21_[4-9]|PENDING|JobArrayTaskLimit|None assigned|0:0\n"
                   "21_0|COMPLETED|None|vm|0:0\n"
                   "21_1|OUT_OF_MEMORY|OutOfMemory|vm|0:125\n"
                   "21_2|FAILED|NonZeroExitCode|vm|1:0\n");
    QCOMPARE(tasks.size(), 3);
    QCOMPARE(tasks[0].jobId, QStringLiteral("21"));
    QCOMPARE(tasks[1].task, 1);
    QVERIFY(tasks[1].signal);
    QCOMPARE(tasks[2].exitStatus, 1);
    QVERIFY(!tasks[2].signal);
}

void TestSlurmText::clusterWordsSayStateNodeAndExit_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("words");
    QTest::newRow("failed") << QByteArray("5|2|FAILED|NonZeroExitCode|vm|256|")
                            << QStringLiteral("Slurm: FAILED on the node vm (NonZeroExitCode), "
                                              "exit status 1.");
    QTest::newRow("killed") << QByteArray("5|2|TIMEOUT|TimeLimit|vm|9|")
                            << QStringLiteral("Slurm: TIMEOUT on the node vm (TimeLimit), ended "
                                              "by signal 9.");
    QTest::newRow("never ran") << QByteArray("5|2|CANCELLED|None||0|")
                               << QStringLiteral("Slurm: CANCELLED.");
}

void TestSlurmText::clusterWordsSayStateNodeAndExit()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, words);
    const QList<TaskState> tasks = parseSqueue(line);
    QCOMPARE(tasks.size(), 1);
    QCOMPARE(clusterWords(tasks[0]), words);
}

QTEST_GUILESS_MAIN(TestSlurmText)
#include "tst_slurmtext.moc"
