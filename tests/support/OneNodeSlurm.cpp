#include "support/OneNodeSlurm.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTcpServer>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

constexpr int commandTimeout = 60000;  // ms for one Slurm command on a loaded machine
constexpr int bringUpTimeout = 120000; // ms until the node is idle
constexpr int drainTimeout = 120000;   // ms until cancelled jobs have left the queue
constexpr int pollInterval = 100;      // ms between looks at the cluster's state

QString userName()
{
    const passwd *entry = ::getpwuid(::geteuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(::geteuid());
}

quint16 freePort()
{
    QTcpServer server;
    return server.listen(QHostAddress::Any, 0) ? server.serverPort() : 0;
}

// A key that only its owner can read, never shown anywhere.
bool writeMungeKey(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0400);
    if (fd < 0)
        return false;
    QByteArray key(1024, Qt::Uninitialized);
    QRandomGenerator::system()->generate(key.begin(), key.end());
    const bool written = ::write(fd, key.constData(), size_t(key.size())) == key.size();
    return ::close(fd) == 0 && written;
}

// The daemons live in /usr/sbin, which an ordinary user's PATH may lack.
QString findProgram(const QString &name)
{
    const QString onPath = QStandardPaths::findExecutable(name);
    return onPath.isEmpty() ? QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin")})
                            : onPath;
}

QString tail(const QByteArray &text, qsizetype size = 2000)
{
    return QString::fromLocal8Bit(text.right(size)).trimmed();
}

} // namespace

struct OneNodeSlurm::Daemon
{
    QString name;
    QProcess process;
};

OneNodeSlurm::OneNodeSlurm(const QString &extraSettings)
    : extra(extraSettings)
    , munged(std::make_unique<Daemon>())
    , slurmctld(std::make_unique<Daemon>())
    , slurmd(std::make_unique<Daemon>())
{
    hadConf = qEnvironmentVariableIsSet("SLURM_CONF");
    savedConf = qgetenv("SLURM_CONF");
    qputenv("SLURM_CONF", QFile::encodeName(configPath()));
    bringUp();
}

OneNodeSlurm::~OneNodeSlurm()
{
    if (slurmctld->process.state() != QProcess::NotRunning)
        drainQueue();
    stopDaemon(*slurmd);
    stopDaemon(*slurmctld);
    stopDaemon(*munged);
    if (hadConf)
        qputenv("SLURM_CONF", savedConf);
    else
        qunsetenv("SLURM_CONF");
}

void OneNodeSlurm::bringUp()
{
    if (!folder.isValid()) {
        failureText =
            QStringLiteral("No temporary folder for the cluster: %1").arg(folder.errorString());
        return;
    }
    for (const char *program : {"munged", "slurmctld", "slurmd", "sbatch", "sinfo"}) {
        if (findProgram(QString::fromLatin1(program)).isEmpty()) {
            failureText = QStringLiteral("%1 is not installed: scripts/prepare.sh installs "
                                         "Debian's slurm-wlm and munge")
                              .arg(QString::fromLatin1(program));
            return;
        }
    }
    failureText = prepareMunge();
    if (failureText.isEmpty())
        failureText = writeConfig();
    const QString conf = configPath();
    if (failureText.isEmpty())
        failureText =
            startDaemon(*slurmctld, QStringLiteral("slurmctld"),
                        {QStringLiteral("-D"), QStringLiteral("-i"), QStringLiteral("-f"), conf});
    if (failureText.isEmpty())
        failureText = startDaemon(*slurmd, QStringLiteral("slurmd"),
                                  {QStringLiteral("-D"), QStringLiteral("-f"), conf});
    if (failureText.isEmpty())
        failureText = waitForNodeIdle();
}

QString OneNodeSlurm::prepareMunge()
{
    // munged wants every folder above its socket searchable by all, and its key readable by
    // its owner alone.
    QDir root(folder.path());
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                             QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                             QFile::ExeOther);
    if (!root.mkpath(QStringLiteral("munge")) || !root.mkpath(QStringLiteral("key")) ||
        !root.mkpath(QStringLiteral("state")) || !root.mkpath(QStringLiteral("spool")))
        return QStringLiteral("The cluster's folders cannot be made in %1").arg(folder.path());
    QFile::setPermissions(root.filePath(QStringLiteral("key")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString key = root.filePath(QStringLiteral("key/munge.key"));
    if (!writeMungeKey(key))
        return QStringLiteral("The munge key cannot be written in %1").arg(folder.path());
    return startDaemon(
        *munged, QStringLiteral("munged"),
        {QStringLiteral("--foreground"),
         QStringLiteral("--socket=") + root.filePath(QStringLiteral("munge/socket")),
         QStringLiteral("--key-file=") + key,
         QStringLiteral("--pid-file=") + root.filePath(QStringLiteral("munge/pid")),
         QStringLiteral("--seed-file=") + root.filePath(QStringLiteral("munge/seed")),
         QStringLiteral("--log-file=") + root.filePath(QStringLiteral("munge/munged.log"))});
}

QString OneNodeSlurm::writeConfig()
{
    // slurmd measures the machine itself: its NodeName line has the real CPUs and memory.
    QProcess probe;
    probe.start(findProgram(QStringLiteral("slurmd")), {QStringLiteral("-C")});
    if (!probe.waitForFinished(commandTimeout) || probe.exitCode() != 0)
        return QStringLiteral("slurmd -C could not describe this machine: %1")
            .arg(tail(probe.readAllStandardError()));
    const QByteArray nodeLine = probe.readAllStandardOutput().split('\n').value(0).trimmed();
    if (!nodeLine.startsWith("NodeName="))
        return QStringLiteral("slurmd -C said: %1").arg(QString::fromLocal8Bit(nodeLine));
    node = QString::fromLocal8Bit(nodeLine.mid(9, nodeLine.indexOf(' ') - 9));
    const quint16 controllerPort = freePort();
    quint16 nodePort = freePort();
    while (nodePort == controllerPort)
        nodePort = freePort();
    if (controllerPort == 0 || nodePort == 0)
        return QStringLiteral("No free ports for slurmctld and slurmd");

    const QDir root(folder.path());
    const QString user = userName();
    QFile plugins(root.filePath(QStringLiteral("plugstack.conf")));
    plugins.open(QIODevice::WriteOnly);
    plugins.close();
    const QString text =
        QStringLiteral("ClusterName=ondreltest\n"
                       "SlurmctldHost=%1(127.0.0.1)\n"
                       "SlurmctldPort=%2\n"
                       "SlurmdPort=%3\n"
                       "SlurmUser=%4\n"
                       "SlurmdUser=%4\n"
                       "AuthType=auth/munge\n"
                       "CredType=cred/munge\n"
                       "AuthInfo=socket=%5/munge/socket\n"
                       "StateSaveLocation=%5/state\n"
                       "SlurmdSpoolDir=%5/spool\n"
                       "SlurmctldPidFile=%5/slurmctld.pid\n"
                       "SlurmdPidFile=%5/slurmd.pid\n"
                       "SlurmctldLogFile=%5/slurmctld.log\n"
                       "SlurmdLogFile=%5/slurmd.log\n"
                       "PlugStackConfig=%5/plugstack.conf\n"
                       // No cgroups in a container: processes are followed by their parents.
                       "ProctrackType=proctrack/linuxproc\n"
                       "TaskPlugin=task/none\n"
                       "SelectType=select/cons_tres\n"
                       "SelectTypeParameters=CR_Core_Memory\n"
                       // A job that names no memory would otherwise take the whole node.
                       "DefMemPerCPU=100\n"
                       "SchedulerType=sched/backfill\n"
                       // Work starts the moment it is submitted or a slot frees, as tests and
                       // benchmarks wait for it: no batching of submissions, no throttling
                       // between scheduling passes, a full pass and a backfill pass each second.
                       "SchedulerParameters=batch_sched_delay=0,sched_min_interval=0,"
                       "sched_interval=1,bf_interval=1,default_queue_depth=10000\n"
                       "MpiDefault=none\n"
                       "SwitchType=switch/none\n"
                       "ReturnToService=2\n"
                       // No accounting database: finished tasks are seen in squeue for MinJobAge.
                       "JobAcctGatherType=jobacct_gather/none\n"
                       "AccountingStorageType=accounting_storage/none\n"
                       "JobCompType=jobcomp/none\n"
                       "MinJobAge=600\n"
                       "KillWait=5\n"
                       "SlurmctldTimeout=60\n"
                       "SlurmdTimeout=60\n"
                       "%6 NodeAddr=127.0.0.1 State=UNKNOWN\n"
                       "PartitionName=%7 Nodes=%1 Default=YES MaxTime=INFINITE State=UP\n")
            .arg(node, QString::number(controllerPort), QString::number(nodePort), user,
                 folder.path(), QString::fromLocal8Bit(nodeLine), partition());
    QFile file(configPath());
    if (!file.open(QIODevice::WriteOnly) || file.write((text + extra).toLocal8Bit()) < 0 ||
        !file.flush())
        return QStringLiteral("slurm.conf cannot be written in %1").arg(folder.path());
    return {};
}

QString OneNodeSlurm::startDaemon(Daemon &daemon, const QString &program,
                                  const QStringList &arguments)
{
    daemon.name = program;
    daemon.process.setProcessChannelMode(QProcess::MergedChannels);
    // A test that dies takes its daemons along.
    daemon.process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    daemon.process.start(findProgram(program), arguments);
    if (!daemon.process.waitForStarted(commandTimeout))
        return QStringLiteral("%1 could not be started: %2")
            .arg(program, daemon.process.errorString());
    if (program == QLatin1String("munged")) {
        // munged is ready once its socket answers.
        const QString socket = QDir(folder.path()).filePath(QStringLiteral("munge/socket"));
        QDeadlineTimer deadline(bringUpTimeout);
        while (!QFile::exists(socket) && !deadline.hasExpired() &&
               daemon.process.state() == QProcess::Running)
            daemon.process.waitForFinished(pollInterval);
        if (!QFile::exists(socket))
            return QStringLiteral("munged did not come up: %1").arg(daemonsSay());
    }
    return {};
}

QString OneNodeSlurm::waitForNodeIdle()
{
    QDeadlineTimer deadline(bringUpTimeout);
    QByteArray state;
    while (!deadline.hasExpired()) {
        for (const Daemon *daemon : {munged.get(), slurmctld.get(), slurmd.get()}) {
            if (daemon->process.state() == QProcess::NotRunning)
                return QStringLiteral("%1 ended at start: %2").arg(daemon->name, daemonsSay());
        }
        state = command(QStringLiteral("sinfo"), {QStringLiteral("-h"), QStringLiteral("-n"), node,
                                                  QStringLiteral("-o"), QStringLiteral("%t")})
                    .trimmed();
        if (state == "idle")
            return {};
        QThread::msleep(pollInterval);
    }
    return QStringLiteral("The node %1 was not idle within %2 s (sinfo: \"%3\"): %4")
        .arg(node, QString::number(bringUpTimeout / 1000), QString::fromLocal8Bit(state),
             daemonsSay());
}

QString OneNodeSlurm::daemonsSay() const
{
    QStringList said;
    for (const Daemon *daemon : {munged.get(), slurmctld.get(), slurmd.get()}) {
        if (daemon->name.isEmpty())
            continue;
        QByteArray output = const_cast<QProcess &>(daemon->process).readAll();
        QFile log(QDir(folder.path())
                      .filePath(daemon->name == QLatin1String("munged")
                                    ? QStringLiteral("munge/munged.log")
                                    : daemon->name + QStringLiteral(".log")));
        if (log.open(QIODevice::ReadOnly))
            output += log.readAll();
        said << QStringLiteral("%1: %2").arg(daemon->name, tail(output, 600));
    }
    return said.join(QStringLiteral("; "));
}

QByteArray OneNodeSlurm::command(const QString &program, const QStringList &arguments) const
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(commandTimeout) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

QStringList OneNodeSlurm::queuedJobs() const
{
    const QByteArray listed =
        command(QStringLiteral("squeue"), {QStringLiteral("-h"), QStringLiteral("-r"),
                                           QStringLiteral("-o"), QStringLiteral("%i")});
    QStringList jobs;
    for (const QByteArray &line : listed.split('\n')) {
        if (!line.trimmed().isEmpty())
            jobs << QString::fromLatin1(line.trimmed());
    }
    return jobs;
}

bool OneNodeSlurm::drainQueue()
{
    command(QStringLiteral("scancel"), {QStringLiteral("--user"), userName()});
    QDeadlineTimer deadline(drainTimeout);
    while (!queuedJobs().isEmpty()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(pollInterval);
    }
    return true;
}

void OneNodeSlurm::stopDaemon(Daemon &daemon)
{
    if (daemon.process.state() == QProcess::NotRunning)
        return;
    daemon.process.terminate();
    if (!daemon.process.waitForFinished(commandTimeout)) {
        daemon.process.kill();
        daemon.process.waitForFinished(commandTimeout);
    }
}
