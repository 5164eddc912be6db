#include "experiment/ExperimentLayout.h"

QString ExperimentLayout::experimentCopy() const
{
    return root + QStringLiteral("/experiment.json");
}

QString ExperimentLayout::partitionsFolder() const
{
    return root + QStringLiteral("/partitions");
}

QString ExperimentLayout::partitionFolder(int dataFile, int repetition) const
{
    return partitionsFolder() + QStringLiteral("/data%1_rep%2").arg(dataFile + 1).arg(repetition);
}

QString ExperimentLayout::partitionDataFile(int dataFile, int repetition) const
{
    return partitionFolder(dataFile, repetition) + QStringLiteral("/data.dat");
}

QString ExperimentLayout::foldFile(int dataFile, int repetition, int fold, const char *part) const
{
    return partitionFolder(dataFile, repetition) + QStringLiteral("/data_fold") +
           QString::number(fold) + QLatin1String(part);
}

QString ExperimentLayout::unitsFolder() const
{
    return root + QStringLiteral("/units");
}

QString ExperimentLayout::unitFolder(const ExperimentUnit &unit) const
{
    return unitsFolder() + QLatin1Char('/') + unit.name();
}

QString ExperimentLayout::recordsFolder() const
{
    return root + QStringLiteral("/records");
}

QString ExperimentLayout::recordPath(const ExperimentUnit &unit) const
{
    return recordsFolder() + QLatin1Char('/') + unit.name() + QStringLiteral(".json");
}
