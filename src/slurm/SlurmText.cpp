#include "slurm/SlurmText.h"

#include <QRegularExpression>

#include <algorithm>

namespace SlurmText {

namespace {

// Slurm's own default for MaxArraySize.
constexpr int defaultMaxArraySize = 1001;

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

QString unitScript(const QStringList &foldCommand, const QString &experimentFolder,
                   const QString &logFolder)
{
    QStringList command;
    for (const QString &word : foldCommand)
        command << shellQuoted(word);
    return QStringLiteral(
               "#!/bin/sh\n"
               "# Written by Ondrel: one unit of the experiment in this folder per array task.\n"
               "# Task t of an array submitted with the argument n runs unit n + t.\n"
               "unit=$((SLURM_ARRAY_TASK_ID + ${1:-0}))\n"
               "exec >%1/unit-\"$unit\".log 2>&1\n"
               "exec %2 %3 \"$unit\"\n")
        .arg(shellQuoted(logFolder), command.join(QLatin1Char(' ')), shellQuoted(experimentFolder));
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

QString checkScript(const QStringList &programs, const QString &experimentFolder,
                    const QString &resultFile)
{
    QString script = QStringLiteral("#!/bin/sh\n"
                                    "# Written by Ondrel: what a node finds of the experiment.\n"
                                    "cd %1 || exit 1\n"
                                    "{\n"
                                    "  printf 'node %s\\n' \"$(hostname -s)\"\n")
                         .arg(shellQuoted(experimentFolder));
    for (const QString &program : programs) {
        script +=
            QStringLiteral("  [ -x %1 ] || printf 'missing %s\\n' %1\n").arg(shellQuoted(program));
    }
    const QString result = shellQuoted(resultFile);
    const QString partial = shellQuoted(resultFile + QStringLiteral(".part"));
    script += QStringLiteral("} >%1 && mv -f %1 %2\n").arg(partial, result);
    return script;
}

QStringList checkReport(const QByteArray &result)
{
    QString node;
    QStringList missing;
    for (const QByteArray &line : result.split('\n')) {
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

QList<ArrayChunk> arrayChunks(QList<int> units, int maxArraySize)
{
    std::sort(units.begin(), units.end());
    QList<ArrayChunk> chunks;
    QList<int> tasks;
    int offset = -1;
    auto flush = [&] {
        if (!tasks.isEmpty())
            chunks.append({offset, arrayRanges(tasks)});
        tasks.clear();
    };
    for (int unit : units) {
        const int unitOffset = unit - unit % std::max(1, maxArraySize);
        if (unitOffset != offset) {
            flush();
            offset = unitOffset;
        }
        tasks << unit - offset;
    }
    flush();
    return chunks;
}

int maxArraySize(const QByteArray &config)
{
    static const QRegularExpression line(QStringLiteral("^MaxArraySize\\s*=\\s*(\\d+)"),
                                         QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(QString::fromLocal8Bit(config));
    return match.hasMatch() ? match.captured(1).toInt() : defaultMaxArraySize;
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
