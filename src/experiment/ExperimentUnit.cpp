#include "experiment/ExperimentUnit.h"

#include "platform/FileName.h"

#include <QFileInfo>
#include <QObject>
#include <QRegularExpression>

ExperimentUnit ExperimentUnit::at(const Experiment &experiment, int index)
{
    ExperimentUnit unit;
    unit.index = index;
    unit.fold = index % experiment.folds + 1;
    index /= experiment.folds;
    unit.repetition = index % experiment.repetitions + 1;
    index /= experiment.repetitions;
    unit.variant = index % int(experiment.variants.size());
    unit.dataFile = index / int(experiment.variants.size());
    return unit;
}

int ExperimentUnit::indexOf(const Experiment &experiment, int dataFile, int variant, int repetition,
                            int fold)
{
    return ((dataFile * int(experiment.variants.size()) + variant) * experiment.repetitions +
            repetition - 1) *
               experiment.folds +
           fold - 1;
}

QList<ExperimentUnit> ExperimentUnit::all(const Experiment &experiment)
{
    QList<ExperimentUnit> units;
    units.reserve(experiment.unitCount());
    for (int index = 0; index < experiment.unitCount(); ++index)
        units << at(experiment, index);
    return units;
}

QString ExperimentUnit::name() const
{
    return QStringLiteral("data%1_variant%2_rep%3_fold%4")
        .arg(dataFile + 1)
        .arg(variant + 1)
        .arg(repetition)
        .arg(fold);
}

QString ExperimentUnit::description(const Experiment &experiment) const
{
    return QObject::tr("%1, %2, repetition %3, fold %4")
        .arg(FileName::display(QFileInfo(experiment.dataFiles.value(dataFile)).fileName()),
             experiment.variants.value(variant).name)
        .arg(repetition)
        .arg(fold);
}

std::optional<QList<int>> ExperimentUnit::indexesIn(const QString &ranges)
{
    static const QRegularExpression range(QStringLiteral("^(\\d+)(?:-(\\d+))?$"));
    QList<int> indices;
    for (const QString &part : ranges.split(QLatin1Char(','))) {
        const QRegularExpressionMatch match = range.match(part);
        bool firstValid = false;
        bool lastValid = true;
        const int first = match.captured(1).toInt(&firstValid);
        const int last = match.hasCaptured(2) ? match.captured(2).toInt(&lastValid) : first;
        if (!match.hasMatch() || !firstValid || !lastValid || last < first)
            return std::nullopt;
        for (int index = first; index <= last; ++index)
            indices << index;
    }
    return indices;
}
