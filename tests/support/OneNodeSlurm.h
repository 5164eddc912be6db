#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A Slurm cluster of one node, this machine, for the tests and benchmarks: munge with a key of
// its own and slurmctld and slurmd on free ports, every file of theirs in a temporary folder.
// The daemons are this process's children and end with it. While it lives, SLURM_CONF points
// the Slurm commands that this process and its children run at it. Where the cluster cannot be
// brought up, failure() says why.
class OneNodeSlurm
{
public:
    // extraSettings: slurm.conf lines after the tests' own, such as a site's limits.
    explicit OneNodeSlurm(const QString &extraSettings = {});
    ~OneNodeSlurm();
    OneNodeSlurm(const OneNodeSlurm &) = delete;
    OneNodeSlurm &operator=(const OneNodeSlurm &) = delete;

    bool isUp() const { return failureText.isEmpty(); }
    QString failure() const { return failureText; }

    QString nodeName() const { return node; }
    QString partition() const { return QStringLiteral("ondrel"); }
    QString configPath() const { return folder.filePath(QStringLiteral("slurm.conf")); }

    // Runs a Slurm command to its end; its standard output, or empty when it failed.
    QByteArray command(const QString &program, const QStringList &arguments) const;
    // The ids of the jobs in the queue, array tasks one by one, finished ones left out.
    QStringList queuedJobs() const;
    // Cancels every job and waits until the queue is empty.
    bool drainQueue();

private:
    struct Daemon;

    void bringUp();
    QString prepareMunge();
    QString writeConfig();
    QString startDaemon(Daemon &daemon, const QString &program, const QStringList &arguments);
    QString waitForNodeIdle();
    QString daemonsSay() const;
    void stopDaemon(Daemon &daemon);

    QTemporaryDir folder;
    QString extra;
    QString node;
    QString failureText;
    QByteArray savedConf;
    bool hadConf = false;
    std::unique_ptr<Daemon> munged;
    std::unique_ptr<Daemon> slurmctld;
    std::unique_ptr<Daemon> slurmd;
};
