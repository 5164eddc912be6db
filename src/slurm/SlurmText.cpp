#include "slurm/SlurmText.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace SlurmText {

namespace {

const QString squeueFormat = QStringLiteral(
    "ArrayJobID:40|,ArrayTaskID:40|,State:40|,Reason:400|,NodeList:400|,exit_code:40|");

// squeue's exit code is the raw wait status: the exit status above the low byte, or a signal.
void setWaitStatus(TaskState &task, int status)
{
    task.signal = (status & 0x7f) != 0;
    task.exitStatus = task.signal ? status & 0x7f : (status >> 8) & 0xff;
}

// sacct's is "status:signal".
void setExitPair(TaskState &task, const QString &pair)
{
    const int signal = pair.section(QLatin1Char(':'), 1, 1).toInt();
    task.signal = signal != 0;
    task.exitStatus = task.signal ? signal : pair.section(QLatin1Char(':'), 0, 0).toInt();
}

// "CANCELLED by 0" is CANCELLED.
QString baseState(const QString &state)
{
    return state.section(QLatin1Char(' '), 0, 0);
}

QStringList fields(const QByteArray &line, QChar separator)
{
    QStringList parts = QString::fromLocal8Bit(line).split(separator);
    for (QString &part : parts)
        part = part.trimmed();
    return parts;
}

} // namespace

QString shellQuoted(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString unitScript(const QStringList &foldCommand, const QStringList &programs,
                   const QString &experimentFolder)
{
    QStringList command;
    for (const QString &word : foldCommand)
        command << shellQuoted(word);
    QString script = QStringLiteral(
        "#!/bin/sh\n"
        "# Written by Ondrel: task t of an array runs the units on line t + 1 of the list given\n"
        "# as the argument, one after another, once it has checked that the node has what they\n"
        "# need.\n"
        "lacking=0\n");
    for (const QString &program : programs)
        script += QStringLiteral("[ -x %1 ] || { printf 'missing %s\\n' %1; lacking=1; }\n")
                      .arg(shellQuoted(program));
    script += QStringLiteral("if [ \"$lacking\" != 0 ]; then\n"
                             "  printf 'node %s\\n' \"$(hostname -s)\"\n"
                             "  exit %1\n"
                             "fi\n"
                             "units=$(sed -n \"$((SLURM_ARRAY_TASK_ID + 1))p\" \"$1\")\n"
                             "exec %2 %3 \"$units\"\n")
                  .arg(requirementExit)
                  .arg(command.join(QLatin1Char(' ')), shellQuoted(experimentFolder));
    return script;
}

QString outputPattern(const QString &logFolder)
{
    // A backslash makes sbatch take the name literally; "%" has to be doubled.
    if (logFolder.contains(QLatin1Char('\\')))
        return QStringLiteral("/dev/null");
    QString folder = logFolder;
    folder.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return folder + QStringLiteral("/task-%A_%a.log");
}

QStringList checkReport(const QByteArray &log)
{
    QString node;
    QStringList missing;
    for (const QByteArray &line : log.split('\n')) {
        if (line.startsWith("node "))
            node = QString::fromLocal8Bit(line.mid(5));
        else if (line.startsWith("missing "))
            missing << QString::fromLocal8Bit(line.mid(8));
    }
    QStringList problems;
    for (const QString &program : missing) {
        problems << QStringLiteral("%1 cannot be run on the node %2: the tools and ondrel-fold "
                                   "must be on a file system that the nodes share.")
                        .arg(program, node);
    }
    return problems;
}

QString arrayRanges(QList<int> indices)
{
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    QStringList ranges;
    for (qsizetype first = 0; first < indices.size();) {
        qsizetype last = first;
        while (last + 1 < indices.size() && indices[last + 1] == indices[last] + 1)
            ++last;
        ranges << (last == first ? QString::number(indices[first])
                                 : QStringLiteral("%1-%2").arg(indices[first]).arg(indices[last]));
        first = last + 1;
    }
    return ranges.join(QLatin1Char(','));
}

int arrayTaskCount(const QString &ranges)
{
    int count = 0;
    for (const QString &range :
         ranges.section(QLatin1Char('%'), 0, 0).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const int first = range.section(QLatin1Char('-'), 0, 0).toInt();
        const int last = range.contains(QLatin1Char('-'))
                             ? range.section(QLatin1Char('-'), 1, 1).toInt()
                             : first;
        count += last - first + 1;
    }
    return count;
}

QList<QList<int>> packedChunks(QList<int> units, int perChunk)
{
    std::sort(units.begin(), units.end());
    QList<QList<int>> chunks;
    for (qsizetype first = 0; first < units.size(); first += std::max(1, perChunk))
        chunks << units.mid(first, std::max(1, perChunk));
    return chunks;
}

QByteArray chunkList(const QList<QList<int>> &chunks)
{
    QByteArray text;
    for (const QList<int> &chunk : chunks)
        text += arrayRanges(chunk).toLatin1() + '\n';
    return text;
}

int unitsPerTask(int units, double unitSeconds, int taskSeconds, int slotCount, int maxTasks)
{
    int perTask = unitSeconds > 0 ? std::max(1, int(taskSeconds / unitSeconds)) : 1;
    // Three tasks a slot keep every slot busy while the slowest task ends.
    perTask = std::min(perTask, std::max(1, units / (3 * std::max(1, slotCount))));
    const int fewestPerTask = int(std::ceil(double(units) / std::max(1, maxTasks)));
    return std::max(perTask, fewestPerTask);
}

ClusterLimits clusterLimits(const QByteArray &config)
{
    ClusterLimits limits;
    static const QRegularExpression line(QStringLiteral("^(\\w+)\\s*=\\s*(\\S+)"),
                                         QRegularExpression::MultilineOption);
    for (auto match = line.globalMatch(QString::fromLocal8Bit(config)); match.hasNext();) {
        const QRegularExpressionMatch setting = match.next();
        const QString key = setting.captured(1);
        bool number = false;
        const int value = setting.captured(2).toInt(&number);
        if (key == QLatin1String("MaxArraySize") && number && value > 0)
            limits.maxArraySize = value;
        else if (key == QLatin1String("MaxJobCount") && number && value > 0)
            limits.maxJobCount = value;
        else if (key == QLatin1String("AccountingStorageType"))
            limits.accounting = setting.captured(2) != QLatin1String("accounting_storage/none");
    }
    return limits;
}

int maxSubmitJobs(const QByteArray &associations)
{
    int smallest = 0;
    for (const QByteArray &line : associations.split('\n')) {
        bool number = false;
        const int value = line.trimmed().toInt(&number);
        if (number && value > 0 && (smallest == 0 || value < smallest))
            smallest = value;
    }
    return smallest;
}

QueueRoom queueRoom(const QByteArray &queueUsers, const QString &user, const ClusterLimits &limits,
                    int maxSubmitJobs)
{
    QueueRoom room;
    const QByteArray me = user.toLocal8Bit();
    for (const QByteArray &line : queueUsers.split('\n')) {
        const QByteArray name = line.trimmed();
        if (name.isEmpty())
            continue;
        ++room.jobs;
        room.mine += name == me ? 1 : 0;
    }
    room.room = std::min(limits.maxJobCount - room.jobs, limits.maxArraySize);
    if (maxSubmitJobs > 0) {
        room.userLimited = maxSubmitJobs - room.mine < 1;
        room.room = std::min(room.room, maxSubmitJobs - room.mine);
    }
    return room;
}

int partitionCpus(const QByteArray &sinfo)
{
    int cpus = 0;
    for (const QByteArray &line : sinfo.split('\n'))
        cpus += line.trimmed().split('/').value(3).toInt();
    return cpus;
}

QStringList squeueArguments(const QStringList &jobIds)
{
    return {QStringLiteral("--noheader"), QStringLiteral("--array"), QStringLiteral("--states=all"),
            QStringLiteral("--jobs=") + jobIds.join(QLatin1Char(',')),
            QStringLiteral("--Format=") + squeueFormat};
}

QList<TaskState> parseSqueue(const QByteArray &output)
{
    QList<TaskState> tasks;
    for (const QByteArray &line : output.split('\n')) {
        const QStringList parts = fields(line, QLatin1Char('|'));
        if (parts.size() < 6 || parts[0].isEmpty())
            continue;
        // The tasks an array never split off, such as those cancelled while pending, stand
        // in one line whose task is "N/A" or a range: task -1, the rest of the array.
        bool taskNumber = false;
        TaskState task;
        task.task = parts[1].toInt(&taskNumber);
        if (!taskNumber)
            task.task = -1;
        task.jobId = parts[0];
        task.state = baseState(parts[2]);
        task.reason = parts[3] == QLatin1String("None") ? QString() : parts[3];
        task.node = parts[4];
        setWaitStatus(task, parts[5].toInt());
        tasks << task;
    }
    return tasks;
}

QStringList sacctArguments(const QStringList &jobIds)
{
    return {QStringLiteral("--noheader"), QStringLiteral("--parsable2"),
            QStringLiteral("--allocations"),
            QStringLiteral("--jobs=") + jobIds.join(QLatin1Char(',')),
            QStringLiteral("--format=JobID,State,Reason,NodeList,ExitCode")};
}

QList<TaskState> parseSacct(const QByteArray &output)
{
    static const QRegularExpression arrayTask(QStringLiteral("^(\\d+)_(\\d+)$"));
    QList<TaskState> tasks;
    for (const QByteArray &line : output.split('\n')) {
        const QStringList parts = fields(line, QLatin1Char('|'));
        const QRegularExpressionMatch id = arrayTask.match(parts.value(0));
        if (parts.size() < 5 || !id.hasMatch())
            continue; // pending tasks still in one line, "123_[4-9]", are squeue's to tell
        TaskState task;
        task.jobId = id.captured(1);
        task.task = id.captured(2).toInt();
        task.state = baseState(parts[1]);
        task.reason = parts[2] == QLatin1String("None") ? QString() : parts[2];
        task.node = parts[3] == QLatin1String("None assigned") ? QString() : parts[3];
        setExitPair(task, parts[4]);
        tasks << task;
    }
    return tasks;
}

bool isFinal(const QString &state)
{
    static const QStringList finalStates = {
        QStringLiteral("COMPLETED"), QStringLiteral("FAILED"),        QStringLiteral("CANCELLED"),
        QStringLiteral("TIMEOUT"),   QStringLiteral("OUT_OF_MEMORY"), QStringLiteral("NODE_FAIL"),
        QStringLiteral("BOOT_FAIL"), QStringLiteral("DEADLINE"),      QStringLiteral("PREEMPTED"),
        QStringLiteral("REVOKED"),   QStringLiteral("SPECIAL_EXIT")};
    return finalStates.contains(baseState(state));
}

bool isPending(const QString &state)
{
    static const QStringList pendingStates = {QStringLiteral("PENDING"), QStringLiteral("REQUEUED"),
                                              QStringLiteral("REQUEUE_HOLD"),
                                              QStringLiteral("REQUEUE_FED")};
    return pendingStates.contains(baseState(state));
}

QString clusterWords(const TaskState &task)
{
    QString words = QStringLiteral("Slurm: %1").arg(task.state);
    if (!task.node.isEmpty())
        words += QStringLiteral(" on the node %1").arg(task.node);
    if (!task.reason.isEmpty())
        words += QStringLiteral(" (%1)").arg(task.reason);
    if (task.signal)
        words += QStringLiteral(", ended by signal %1").arg(task.exitStatus);
    else if (task.exitStatus != 0)
        words += QStringLiteral(", exit status %1").arg(task.exitStatus);
    return words + QLatin1Char('.');
}

} // namespace SlurmText
