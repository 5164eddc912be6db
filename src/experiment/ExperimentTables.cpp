#include "experiment/ExperimentTables.h"

#include "experiment/RankTables.h"
#include "platform/FileName.h"

#include <QFileInfo>

#include <cmath>

namespace ExperimentTables {

namespace {

using CrossValidationTables::formatNumber;

QString fileName(const QString &path)
{
    return FileName::display(QFileInfo(path).fileName());
}

QString testFigure(const Statistics::TTest &test, double value, int decimals)
{
    if (!test.valid)
        return QString();
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    return formatNumber(value, decimals);
}

QString confusionText(const UnitRecord &record)
{
    QStringList cells;
    for (qsizetype given = 0; given < record.confusion.size(); ++given) {
        for (qsizetype predicted = 0; predicted < record.confusion[given].size(); ++predicted)
            cells << QStringLiteral("%1>%2:%3")
                         .arg(record.concepts.value(given), record.concepts.value(predicted))
                         .arg(record.confusion[given][predicted]);
    }
    return cells.join(QLatin1Char(' '));
}

// "9 of 10 pairs" (the baseline's own cell: "9 of 10 units") where the cell lacks units, so that
// its figures are not taken for r·k.
QString pairsText(const ExperimentSummary &summary, const ExperimentSummary::Cell &cell)
{
    if (summary.isComplete(cell))
        return QString();
    const QString text = cell.mark == ExperimentSummary::Mark::Baseline
                             ? QStringLiteral("%1 of %2 units")
                             : QStringLiteral("%1 of %2 pairs");
    return text.arg(cell.pairs).arg(summary.fullPairs());
}

} // namespace

QString markText(ExperimentSummary::Mark mark)
{
    switch (mark) {
    case ExperimentSummary::Mark::Baseline:
        return QStringLiteral("baseline");
    case ExperimentSummary::Mark::Better:
        return QStringLiteral("better");
    case ExperimentSummary::Mark::Worse:
        return QStringLiteral("worse");
    case ExperimentSummary::Mark::Neither:
        return QStringLiteral("neither");
    case ExperimentSummary::Mark::Untested:
        break;
    }
    return QString();
}

QString marksHeading(const Experiment &experiment)
{
    const QString heading = QStringLiteral("Against %1 at %2")
                                .arg(experiment.variants.value(experiment.baseline).name)
                                .arg(experiment.significance);
    return experiment.holmCorrection ? heading + QStringLiteral(", Holm-corrected") : heading;
}

QString holmNote(const Experiment &experiment)
{
    if (!experiment.holmCorrection)
        return QString();
    return QStringLiteral("Marks against %1 at %2 are Holm-corrected across the variants "
                          "compared with it on each data file.")
        .arg(experiment.variants.value(experiment.baseline).name)
        .arg(experiment.significance);
}

Table summaryTable(const ExperimentSummary &summary)
{
    const Experiment &experiment = summary.experiment;
    QStringList header{QStringLiteral("Data file"),
                       QStringLiteral("Variant"),
                       QStringLiteral("Units"),
                       QStringLiteral("Failed"),
                       QStringLiteral("Not run"),
                       QStringLiteral("Accuracy (%)"),
                       QStringLiteral("Sample standard deviation"),
                       QStringLiteral("Rules"),
                       QStringLiteral("Literals"),
                       QStringLiteral("Seconds"),
                       QStringLiteral("Difference"),
                       QStringLiteral("95 % interval from"),
                       QStringLiteral("95 % interval to"),
                       QStringLiteral("t"),
                       QStringLiteral("p")};
    if (experiment.holmCorrection)
        header << QStringLiteral("Holm p");
    Table table{header << marksHeading(experiment)};
    for (qsizetype d = 0; d < summary.cells.size(); ++d) {
        for (qsizetype v = 0; v < summary.cells[d].size(); ++v) {
            const ExperimentSummary::Cell &cell = summary.cells[d][v];
            const bool any = cell.units > 0;
            QStringList row{fileName(experiment.dataFiles[d]),
                            experiment.variants[v].name,
                            QString::number(cell.units),
                            QString::number(cell.failed),
                            QString::number(cell.missing),
                            any ? formatNumber(cell.accuracyMean, 2) : QString(),
                            any ? formatNumber(cell.accuracyDeviation, 2) : QString(),
                            any ? formatNumber(cell.rulesMean, 1) : QString(),
                            any ? formatNumber(cell.literalsMean, 1) : QString(),
                            any ? formatNumber(cell.secondsMean, 3) : QString(),
                            testFigure(cell.test, cell.test.meanDifference, 2),
                            testFigure(cell.test, cell.test.low, 2),
                            testFigure(cell.test, cell.test.high, 2),
                            testFigure(cell.test, cell.test.t, 3),
                            testFigure(cell.test, cell.test.p, 4)};
            if (experiment.holmCorrection)
                row << (cell.mark == ExperimentSummary::Mark::Baseline ||
                                cell.mark == ExperimentSummary::Mark::Untested
                            ? QString()
                            : testFigure(cell.test, cell.adjustedP, 4));
            table << (row << (summary.isComplete(cell) ? markText(cell.mark)
                                                       : pairsText(summary, cell)));
        }
    }
    return table;
}

Table scoreTable(const ExperimentSummary &summary)
{
    const Experiment &experiment = summary.experiment;
    Table table{{QStringLiteral("Variant"), QStringLiteral("Wins"), QStringLiteral("Ties"),
                 QStringLiteral("Losses")}};
    for (qsizetype v = 0; v < summary.scores.size(); ++v) {
        if (v == experiment.baseline)
            continue;
        const ExperimentSummary::Score &score = summary.scores[v];
        table << QStringList{experiment.variants[v].name, QString::number(score.wins),
                             QString::number(score.ties), QString::number(score.losses)};
    }
    return table;
}

Table accuracyMatrix(const ExperimentSummary &summary)
{
    const Experiment &experiment = summary.experiment;
    QStringList header{QStringLiteral("Data file")};
    for (const ExperimentVariant &variant : experiment.variants)
        header << variant.name;
    Table table{header};
    for (qsizetype d = 0; d < summary.cells.size(); ++d) {
        QStringList row{fileName(experiment.dataFiles[d])};
        for (const ExperimentSummary::Cell &cell : summary.cells[d]) {
            QString text = cell.units > 0
                               ? formatNumber(cell.accuracyMean, 2) + QStringLiteral(" ± ") +
                                     formatNumber(cell.accuracyDeviation, 2)
                               : QStringLiteral("–");
            if (cell.mark == ExperimentSummary::Mark::Better ||
                cell.mark == ExperimentSummary::Mark::Worse)
                text += QLatin1Char(' ') + markText(cell.mark);
            else if (cell.units > 0 && !summary.isComplete(cell))
                text += QStringLiteral(" (") + pairsText(summary, cell) + QLatin1Char(')');
            row << text;
        }
        table << row;
    }
    return table;
}

Table unitTable(const QList<std::optional<UnitRecord>> &records)
{
    Table table{{QStringLiteral("Unit"), QStringLiteral("Data file"), QStringLiteral("Variant"),
                 QStringLiteral("Repetition"), QStringLiteral("Fold"), QStringLiteral("Succeeded"),
                 QStringLiteral("Training objects"), QStringLiteral("Testing objects"),
                 QStringLiteral("Objects"), QStringLiteral("Correct"),
                 QStringLiteral("Accuracy (%)"), QStringLiteral("Rules"),
                 QStringLiteral("Literals"), QStringLiteral("Learning seconds"),
                 QStringLiteral("Recognition seconds"), QStringLiteral("Learning exit"),
                 QStringLiteral("Recognition exit"),
                 QStringLiteral("Confusion (given>predicted:count)"), QStringLiteral("Failure")}};
    // A unit's index is its place in the experiment as it is now; its record keeps the one
    // it had when it ran, before the experiment grew.
    for (qsizetype index = 0; index < records.size(); ++index) {
        const std::optional<UnitRecord> &record = records[index];
        if (!record)
            continue;
        table << QStringList{QString::number(index),
                             record->dataFile,
                             record->variant,
                             QString::number(record->repetition),
                             QString::number(record->fold),
                             record->succeeded ? QStringLiteral("yes") : QStringLiteral("no"),
                             QString::number(record->trainingObjects),
                             QString::number(record->testingObjects),
                             QString::number(record->objects),
                             QString::number(record->correct),
                             record->succeeded ? formatNumber(record->accuracy(), 2) : QString(),
                             QString::number(record->rules),
                             QString::number(record->literals),
                             formatNumber(record->learningSeconds, 3),
                             formatNumber(record->recognitionSeconds, 3),
                             QString::number(record->learningExit),
                             QString::number(record->recognitionExit),
                             confusionText(*record),
                             record->failure};
    }
    return table;
}

QList<Table> reportTables(const ExperimentSummary &summary, bool acrossDataFiles)
{
    QList<Table> tables{summaryTable(summary), scoreTable(summary)};
    if (acrossDataFiles)
        tables << RankTables::tables(summary, RankStatistics::of(summary));
    return tables;
}

QString toTabSeparated(const ExperimentSummary &summary)
{
    return CrossValidationTables::tablesToTabSeparated(reportTables(summary));
}

QByteArray toCsv(const ExperimentSummary &summary)
{
    return CrossValidationTables::tablesToCsv(reportTables(summary));
}

} // namespace ExperimentTables
