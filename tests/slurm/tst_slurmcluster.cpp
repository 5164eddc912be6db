#include "support/OneNodeSlurm.h"
#include "support/TestFiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

// The one-node cluster that the executor's tests run on: it comes up, takes a job array and
// reports its tasks' ends.
class TestSlurmCluster : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void jobArrayRunsOnTheNode();

private:
    OneNodeSlurm *cluster = nullptr;
};

void TestSlurmCluster::initTestCase()
{
    cluster = new OneNodeSlurm;
    QVERIFY2(cluster->isUp(), qPrintable(cluster->failure()));
}

void TestSlurmCluster::cleanupTestCase()
{
    delete cluster;
}

void TestSlurmCluster::jobArrayRunsOnTheNode()
{
    QTemporaryDir dir;
    // A folder the job's user can reach, as the nodes of a real cluster reach shared storage.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::ReadOther | QFile::ExeOther);
    const QString script = dir.filePath(QStringLiteral("job.sh"));
    writeTestFile(script, "#!/bin/sh\nhostname -s > \"$1/task-$SLURM_ARRAY_TASK_ID\"\n"
                          "[ \"$SLURM_ARRAY_TASK_ID\" != 2 ]\n");
    const QByteArray id = cluster->command(
        QStringLiteral("sbatch"), {QStringLiteral("--parsable"), QStringLiteral("--array=0-2%2"),
                                   QStringLiteral("--output=/dev/null"), script, dir.path()});
    QVERIFY2(!id.trimmed().isEmpty(), "sbatch did not take the job");

    QDeadlineTimer deadline(120000);
    QByteArray states;
    while (!deadline.hasExpired()) {
        states = cluster->command(QStringLiteral("squeue"),
                                  {QStringLiteral("-h"), QStringLiteral("-r"), QStringLiteral("-t"),
                                   QStringLiteral("all"), QStringLiteral("-j"),
                                   QString::fromLatin1(id.trimmed()), QStringLiteral("-o"),
                                   QStringLiteral("%K %t")});
        if (states.count("CD") == 2 && states.count(" F") == 1)
            break;
        QThread::msleep(100);
    }
    QVERIFY2(states.contains("2 F"), states.constData());
    for (int task = 0; task < 3; ++task) {
        QCOMPARE(testFileContent(dir.filePath(QStringLiteral("task-%1").arg(task))).trimmed(),
                 cluster->nodeName().toLocal8Bit());
    }
    QVERIFY(cluster->queuedJobs().isEmpty());
}

QTEST_GUILESS_MAIN(TestSlurmCluster)
#include "tst_slurmcluster.moc"
