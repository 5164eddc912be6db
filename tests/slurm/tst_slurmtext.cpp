#include "slurm/SlurmText.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace SlurmText;

// The texts the cluster executor exchanges with Slurm. The scripts are run by a real shell, so
// that a path that a shell would take apart reaches the program whole.
class TestSlurmText : public QObject
{
    Q_OBJECT

private slots:
    void quotedTextReachesTheProgramWhole_data();
    void quotedTextReachesTheProgramWhole();
    void unitScriptRunsTheUnitOfItsTask();
    void checkScriptNamesWhatTheNodeLacks();
    void arrayRangesCompressIndices_data();
    void arrayRangesCompressIndices();
    void arraysStayBelowTheClustersSize();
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

void TestSlurmText::unitScriptRunsTheUnitOfItsTask()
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

    runShell(unitScript({program, QStringLiteral("--kova"), QStringLiteral("a b")}, folder, folder),
             {QStringLiteral("1000")}, {QStringLiteral("SLURM_ARRAY_TASK_ID=7")});
    QFile log(QDir(folder).filePath(QStringLiteral("unit-1007.log")));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(log.readAll(),
             (QStringLiteral("--kova\na b\n") + folder + QStringLiteral("\n1007\nerr\n")).toUtf8());
}

void TestSlurmText::checkScriptNamesWhatTheNodeLacks()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("no such/kova.exe"));
    const QString result = dir.filePath(QStringLiteral("check.txt"));
    runShell(checkScript({QStringLiteral("/bin/sh"), missing}, dir.path(), result));
    QFile file(result);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList problems = checkReport(file.readAll());
    QCOMPARE(problems.size(), 1);
    QVERIFY2(problems[0].startsWith(missing + QStringLiteral(" cannot be run on the node ")),
             qPrintable(problems[0]));
    QVERIFY(!QFile::exists(result + QStringLiteral(".part")));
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

void TestSlurmText::arraysStayBelowTheClustersSize()
{
    QCOMPARE(maxArraySize("AuthType                = auth/munge\nMaxArraySize            = 40\n"),
             40);
    QCOMPARE(maxArraySize("AuthType = auth/munge\n"), 1001);
    const QList<ArrayChunk> chunks = arrayChunks({5, 39, 40, 41, 130, 0}, 40);
    QCOMPARE(chunks.size(), 3);
    QCOMPARE(chunks[0].offset, 0);
    QCOMPARE(chunks[0].ranges, QStringLiteral("0,5,39"));
    QCOMPARE(chunks[1].offset, 40);
    QCOMPARE(chunks[1].ranges, QStringLiteral("0-1"));
    QCOMPARE(chunks[2].offset, 120);
    QCOMPARE(chunks[2].ranges, QStringLiteral("10"));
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
