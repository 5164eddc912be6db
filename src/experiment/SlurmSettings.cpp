#include "experiment/SlurmSettings.h"

#include <QJsonValue>
#include <QObject>
#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace {

const QString runOnKey = QStringLiteral("runOn");
const QString slurmKey = QStringLiteral("slurm");
const QString thisMachine = QStringLiteral("this machine");
const QString cluster = QStringLiteral("slurm");

bool matchesWhole(const QString &pattern, const QString &text)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(text).hasMatch();
}

QString textField(const QJsonObject &object, const QString &key, QStringList &problems)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isString())
        problems << QObject::tr("slurm.%1 must be a text").arg(key);
    return value.toString().trimmed();
}

int numberField(const QJsonObject &object, const QString &key, int fallback, QStringList &problems)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return fallback;
    const double number = value.toDouble(-1);
    if (number < 0 || number != int(number)) {
        problems << QObject::tr("slurm.%1 must be a whole number").arg(key);
        return fallback;
    }
    return int(number);
}

} // namespace

bool SlurmSettings::isPartitionName(const QString &text)
{
    return matchesWhole(QStringLiteral("[A-Za-z0-9_.-]+"), text);
}

bool SlurmSettings::isTimeLimit(const QString &text)
{
    // The forms sbatch --time takes, and "infinite"/"unlimited".
    return matchesWhole(QStringLiteral("\\d+|\\d+:\\d{1,2}|\\d+:\\d{1,2}:\\d{1,2}|\\d+-\\d+"
                                       "|\\d+-\\d+:\\d{1,2}|\\d+-\\d+:\\d{1,2}:\\d{1,2}"
                                       "|infinite|unlimited|INFINITE|UNLIMITED"),
                        text);
}

std::optional<int> SlurmSettings::timeLimitSeconds(const QString &text)
{
    if (!isTimeLimit(text) || !text.at(0).isDigit())
        return std::nullopt;
    // sbatch reads "M", "M:S", "H:M:S", "D-H", "D-H:M" and "D-H:M:S".
    const qsizetype dash = text.indexOf(QLatin1Char('-'));
    const long long days = dash < 0 ? 0 : text.left(dash).toLongLong();
    const QStringList parts = text.mid(dash + 1).split(QLatin1Char(':'));
    QList<long long> numbers;
    for (const QString &part : parts)
        numbers << part.toLongLong();
    long long seconds = 0;
    if (dash < 0) {
        if (numbers.size() == 1)
            seconds = numbers[0] * 60;
        else if (numbers.size() == 2)
            seconds = numbers[0] * 60 + numbers[1];
        else
            seconds = numbers[0] * 3600 + numbers[1] * 60 + numbers[2];
    } else {
        seconds = days * 86400 + numbers[0] * 3600;
        if (numbers.size() > 1)
            seconds += numbers[1] * 60;
        if (numbers.size() > 2)
            seconds += numbers[2];
    }
    // Slurm takes 0 as no limit.
    if (seconds <= 0)
        return std::nullopt;
    return int(std::min<long long>(seconds, std::numeric_limits<int>::max()));
}

int SlurmSettings::packingSeconds() const
{
    const std::optional<int> limit = timeLimitSeconds(timeLimit);
    return limit ? std::max(1, std::min(taskSeconds, *limit / 2)) : taskSeconds;
}

bool SlurmSettings::isMemorySize(const QString &text)
{
    return matchesWhole(QStringLiteral("[1-9]\\d*[KMGTkmgt]?"), text);
}

QStringList SlurmSettings::problems() const
{
    QStringList found;
    if (!partition.isEmpty() && !isPartitionName(partition))
        found << QObject::tr("the partition \"%1\" is not a partition name (letters, digits, "
                             "\"_\", \".\" and \"-\")")
                     .arg(partition);
    if (!timeLimit.isEmpty() && !isTimeLimit(timeLimit))
        found << QObject::tr("the time limit \"%1\" is not one Slurm takes (minutes, MM:SS, "
                             "HH:MM:SS, D-HH or D-HH:MM:SS)")
                     .arg(timeLimit);
    if (!memoryPerUnit.isEmpty() && !isMemorySize(memoryPerUnit))
        found << QObject::tr("the memory per unit \"%1\" is not a size such as 500M or 2G")
                     .arg(memoryPerUnit);
    if (cpusPerUnit < 1 || cpusPerUnit > maxCpusPerUnit)
        found << QObject::tr("the CPUs per unit must be from 1 to %1").arg(maxCpusPerUnit);
    if (maxRunning < 0)
        found << QObject::tr("the number of units running at once cannot be negative");
    if (taskSeconds < 1)
        found << QObject::tr("the seconds each array task should run must be 1 or more");
    if (retries < 0 || retries > maxRetries)
        found << QObject::tr("the retries must be from 0 to %1").arg(maxRetries);
    return found;
}

QStringList SlurmSettings::sbatchOptions() const
{
    QStringList options;
    if (!partition.isEmpty())
        options << QStringLiteral("--partition=") + partition;
    if (!timeLimit.isEmpty())
        options << QStringLiteral("--time=") + timeLimit;
    if (!memoryPerUnit.isEmpty())
        options << QStringLiteral("--mem=") + memoryPerUnit;
    options << QStringLiteral("--cpus-per-task=") + QString::number(cpusPerUnit);
    return options;
}

SlurmSettings SlurmSettings::fromJson(const QJsonObject &root, QStringList &problems)
{
    SlurmSettings settings;
    const QJsonValue runOn = root.value(runOnKey);
    if (!runOn.isUndefined()) {
        if (runOn.toString() == cluster)
            settings.runOnCluster = true;
        else if (runOn.toString() != thisMachine)
            problems << QObject::tr("runOn must be \"%1\" or \"%2\"").arg(thisMachine, cluster);
    }
    const QJsonValue slurm = root.value(slurmKey);
    if (slurm.isUndefined())
        return settings;
    if (!slurm.isObject()) {
        problems << QObject::tr("slurm must be an object of the cluster's settings");
        return settings;
    }
    const QJsonObject object = slurm.toObject();
    settings.partition = textField(object, QStringLiteral("partition"), problems);
    settings.timeLimit = textField(object, QStringLiteral("time"), problems);
    settings.memoryPerUnit = textField(object, QStringLiteral("memPerUnit"), problems);
    settings.cpusPerUnit = numberField(object, QStringLiteral("cpusPerUnit"), 1, problems);
    settings.maxRunning = numberField(object, QStringLiteral("maxRunning"), 0, problems);
    settings.taskSeconds =
        numberField(object, QStringLiteral("taskSeconds"), settings.taskSeconds, problems);
    settings.retries = numberField(object, QStringLiteral("retries"), settings.retries, problems);
    for (const QString &key : object.keys()) {
        static const QStringList known = {
            QStringLiteral("partition"),  QStringLiteral("time"),
            QStringLiteral("memPerUnit"), QStringLiteral("cpusPerUnit"),
            QStringLiteral("maxRunning"), QStringLiteral("taskSeconds"),
            QStringLiteral("retries")};
        if (!known.contains(key))
            problems << QObject::tr("slurm.%1 is not a setting of the cluster").arg(key);
    }
    problems << settings.problems();
    return settings;
}

void SlurmSettings::addTo(QJsonObject &root) const
{
    // An experiment that runs here with the cluster's defaults reads as before these keys.
    if (runOnCluster)
        root.insert(runOnKey, cluster);
    const SlurmSettings defaults;
    if (partition.isEmpty() && timeLimit.isEmpty() && memoryPerUnit.isEmpty() &&
        cpusPerUnit == defaults.cpusPerUnit && maxRunning == defaults.maxRunning &&
        taskSeconds == defaults.taskSeconds && retries == defaults.retries)
        return;
    QJsonObject object;
    if (!partition.isEmpty())
        object.insert(QStringLiteral("partition"), partition);
    if (!timeLimit.isEmpty())
        object.insert(QStringLiteral("time"), timeLimit);
    if (!memoryPerUnit.isEmpty())
        object.insert(QStringLiteral("memPerUnit"), memoryPerUnit);
    object.insert(QStringLiteral("cpusPerUnit"), cpusPerUnit);
    object.insert(QStringLiteral("maxRunning"), maxRunning);
    // Written only when set, so that a file keeps the keys it had.
    if (taskSeconds != defaults.taskSeconds)
        object.insert(QStringLiteral("taskSeconds"), taskSeconds);
    if (retries != defaults.retries)
        object.insert(QStringLiteral("retries"), retries);
    root.insert(slurmKey, object);
}

SlurmSettings SlurmOverrides::appliedTo(SlurmSettings settings) const
{
    settings.runOnCluster = runOnCluster.value_or(settings.runOnCluster);
    settings.partition = partition.value_or(settings.partition);
    settings.timeLimit = timeLimit.value_or(settings.timeLimit);
    settings.memoryPerUnit = memoryPerUnit.value_or(settings.memoryPerUnit);
    settings.cpusPerUnit = cpusPerUnit.value_or(settings.cpusPerUnit);
    settings.maxRunning = maxRunning.value_or(settings.maxRunning);
    settings.taskSeconds = taskSeconds.value_or(settings.taskSeconds);
    settings.retries = retries.value_or(settings.retries);
    return settings;
}
