#include "experiment/ExperimentSummary.h"

#include "experiment/ExperimentUnit.h"

namespace {

// What one data file under one variant has given so far, in the units' order.
struct Column
{
    QList<double> accuracy;
    QList<double> rules;
    QList<double> literals;
    QList<double> seconds;
    int failed = 0;
    int missing = 0;
    // Against the baseline, over the units that both have done.
    QList<double> differences;
    double testing = 0;
    double training = 0;

    void add(const std::optional<UnitRecord> &record)
    {
        if (!record)
            ++missing;
        else if (!record->succeeded)
            ++failed;
        else {
            accuracy << record->accuracy();
            rules << record->rules;
            literals << record->literals;
            seconds << record->seconds();
        }
    }
    void compare(const std::optional<UnitRecord> &mine, const std::optional<UnitRecord> &base)
    {
        if (!mine || !base || !mine->succeeded || !base->succeeded)
            return;
        differences << mine->accuracy() - base->accuracy();
        testing += mine->testingObjects;
        training += mine->trainingObjects;
    }
};

ExperimentSummary::Cell cellOf(const Column &column)
{
    ExperimentSummary::Cell cell;
    cell.units = int(column.accuracy.size());
    cell.failed = column.failed;
    cell.missing = column.missing;
    cell.accuracyMean = Statistics::mean(column.accuracy);
    cell.accuracyDeviation = Statistics::sampleDeviation(column.accuracy);
    cell.rulesMean = Statistics::mean(column.rules);
    cell.literalsMean = Statistics::mean(column.literals);
    cell.secondsMean = Statistics::mean(column.seconds);
    return cell;
}

// The variant against the baseline on one data file.
void testAgainstBaseline(const Column &column, ExperimentSummary::Cell &cell)
{
    cell.test = Statistics::correctedResampledTTest(
        column.differences, column.training > 0 ? column.testing / column.training : 0);
    cell.pairs = int(column.differences.size());
}

bool isTestable(const Experiment &experiment, const ExperimentSummary::Cell &cell)
{
    return cell.test.valid && cell.pairs >= experiment.repetitions * experiment.folds;
}

ExperimentSummary::Mark markOf(const Experiment &experiment, const ExperimentSummary::Cell &cell,
                               double p)
{
    if (!isTestable(experiment, cell))
        return ExperimentSummary::Mark::Untested;
    if (p >= experiment.significance || cell.test.meanDifference == 0)
        return ExperimentSummary::Mark::Neither;
    return cell.test.meanDifference > 0 ? ExperimentSummary::Mark::Better
                                        : ExperimentSummary::Mark::Worse;
}

// Holm's step-down across the variants compared with the baseline on one data file. A variant
// that cannot be tested there yet counts with p = 1: no adjusted p-value rises when one of the
// p-values falls, so the others' marks can only gain when its units come in.
void adjustAcrossVariants(const Experiment &experiment, QList<ExperimentSummary::Cell> &cells)
{
    QList<double> p;
    for (qsizetype v = 0; v < cells.size(); ++v) {
        if (v != experiment.baseline)
            p << (isTestable(experiment, cells[v]) ? cells[v].test.p : 1.0);
    }
    const QList<double> adjusted = Statistics::holmAdjusted(p);
    qsizetype next = 0;
    for (qsizetype v = 0; v < cells.size(); ++v) {
        if (v != experiment.baseline)
            cells[v].adjustedP = adjusted[next++];
    }
}

// Each fold of each repetition of each data file in turn, with its records under every
// variant: what the paired test needs is at hand without holding any other record.
QList<QList<Column>> columnsOf(const Experiment &experiment,
                               const ExperimentSummary::RecordAt &recordAt)
{
    const int dataFiles = int(experiment.dataFiles.size());
    const int variants = int(experiment.variants.size());
    QList<QList<Column>> columns(dataFiles, QList<Column>(variants));
    QList<std::optional<UnitRecord>> fold(variants);
    for (int d = 0; d < dataFiles; ++d) {
        for (int repetition = 1; repetition <= experiment.repetitions; ++repetition) {
            for (int f = 1; f <= experiment.folds; ++f) {
                for (int v = 0; v < variants; ++v) {
                    fold[v] = recordAt(ExperimentUnit::indexOf(experiment, d, v, repetition, f));
                    columns[d][v].add(fold[v]);
                }
                for (int v = 0; v < variants; ++v) {
                    if (v != experiment.baseline)
                        columns[d][v].compare(fold[v], fold.value(experiment.baseline));
                }
            }
        }
    }
    return columns;
}

} // namespace

ExperimentSummary ExperimentSummary::of(const Experiment &experiment,
                                        const QList<std::optional<UnitRecord>> &records)
{
    return of(experiment, [&records](int index) { return records.value(index); });
}

ExperimentSummary ExperimentSummary::of(const Experiment &experiment, const RecordAt &recordAt)
{
    ExperimentSummary summary;
    summary.experiment = experiment;
    const QList<QList<Column>> columns = columnsOf(experiment, recordAt);
    const int variants = int(experiment.variants.size());
    summary.scores = QList<Score>(variants);
    for (const QList<Column> &row : columns) {
        QList<Cell> cells;
        for (int v = 0; v < variants; ++v) {
            cells << cellOf(row[v]);
            if (v != experiment.baseline)
                testAgainstBaseline(row[v], cells.last());
        }
        if (experiment.holmCorrection)
            adjustAcrossVariants(experiment, cells);
        for (int v = 0; v < variants; ++v) {
            Cell &cell = cells[v];
            if (v == experiment.baseline) {
                cell.pairs = cell.units;
                cell.mark = Mark::Baseline;
                continue;
            }
            cell.mark =
                markOf(experiment, cell, experiment.holmCorrection ? cell.adjustedP : cell.test.p);
            Score &score = summary.scores[v];
            score.wins += cell.mark == Mark::Better;
            score.losses += cell.mark == Mark::Worse;
            score.ties += cell.mark == Mark::Neither;
        }
        summary.cells << cells;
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
