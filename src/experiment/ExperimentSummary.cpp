#include "experiment/ExperimentSummary.h"

#include "experiment/ExperimentUnit.h"

namespace {

struct Column
{
    QList<double> accuracy;
    QList<double> rules;
    QList<double> literals;
    QList<double> seconds;
};

ExperimentSummary::Cell cellOf(const Column &column)
{
    ExperimentSummary::Cell cell;
    cell.units = int(column.accuracy.size());
    cell.accuracyMean = Statistics::mean(column.accuracy);
    cell.accuracyDeviation = Statistics::sampleDeviation(column.accuracy);
    cell.rulesMean = Statistics::mean(column.rules);
    cell.literalsMean = Statistics::mean(column.literals);
    cell.secondsMean = Statistics::mean(column.seconds);
    return cell;
}

// The variant against the baseline on one data file, over the units both have done.
void compare(const Experiment &experiment, const QList<std::optional<UnitRecord>> &records,
             int dataFile, int variant, ExperimentSummary::Cell &cell)
{
    QList<double> differences;
    double testing = 0;
    double training = 0;
    for (int repetition = 1; repetition <= experiment.repetitions; ++repetition) {
        for (int fold = 1; fold <= experiment.folds; ++fold) {
            const auto &mine =
                records[ExperimentUnit::indexOf(experiment, dataFile, variant, repetition, fold)];
            const auto &base = records[ExperimentUnit::indexOf(
                experiment, dataFile, experiment.baseline, repetition, fold)];
            if (!mine || !base || !mine->succeeded || !base->succeeded)
                continue;
            differences << mine->accuracy() - base->accuracy();
            testing += mine->testingObjects;
            training += mine->trainingObjects;
        }
    }
    cell.test =
        Statistics::correctedResampledTTest(differences, training > 0 ? testing / training : 0);
    if (!cell.test.valid)
        cell.mark = ExperimentSummary::Mark::Untested;
    else if (cell.test.p >= experiment.significance || cell.test.meanDifference == 0)
        cell.mark = ExperimentSummary::Mark::Neither;
    else
        cell.mark = cell.test.meanDifference > 0 ? ExperimentSummary::Mark::Better
                                                 : ExperimentSummary::Mark::Worse;
}

} // namespace

ExperimentSummary ExperimentSummary::of(const Experiment &experiment,
                                        const QList<std::optional<UnitRecord>> &records)
{
    ExperimentSummary summary;
    summary.experiment = experiment;
    const int dataFiles = int(experiment.dataFiles.size());
    const int variants = int(experiment.variants.size());
    QList<QList<Column>> columns(dataFiles, QList<Column>(variants));
    summary.cells = QList<QList<Cell>>(dataFiles, QList<Cell>(variants));
    QList<QList<QPair<int, int>>> counts(dataFiles, QList<QPair<int, int>>(variants, {0, 0}));
    for (int index = 0; index < experiment.unitCount() && index < records.size(); ++index) {
        const ExperimentUnit unit = ExperimentUnit::at(experiment, index);
        const std::optional<UnitRecord> &record = records[index];
        if (!record) {
            ++counts[unit.dataFile][unit.variant].second;
            continue;
        }
        if (!record->succeeded) {
            ++counts[unit.dataFile][unit.variant].first;
            continue;
        }
        Column &column = columns[unit.dataFile][unit.variant];
        column.accuracy << record->accuracy();
        column.rules << record->rules;
        column.literals << record->literals;
        column.seconds << record->seconds();
    }
    summary.scores = QList<Score>(variants);
    for (int d = 0; d < dataFiles; ++d) {
        for (int v = 0; v < variants; ++v) {
            Cell &cell = summary.cells[d][v];
            cell = cellOf(columns[d][v]);
            cell.failed = counts[d][v].first;
            cell.missing = counts[d][v].second;
            if (v == experiment.baseline) {
                cell.mark = Mark::Baseline;
                continue;
            }
            compare(experiment, records, d, v, cell);
            Score &score = summary.scores[v];
            score.wins += cell.mark == Mark::Better;
            score.losses += cell.mark == Mark::Worse;
            score.ties += cell.mark == Mark::Neither;
        }
    }
    return summary;
}

int ExperimentSummary::total(int Cell::*count) const
{
    int sum = 0;
    for (const QList<Cell> &row : cells) {
        for (const Cell &cell : row)
            sum += cell.*count;
    }
    return sum;
}
