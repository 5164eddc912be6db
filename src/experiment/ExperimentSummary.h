#pragma once

#include "experiment/Experiment.h"
#include "experiment/Statistics.h"
#include "experiment/UnitRecord.h"

#include <QList>

#include <functional>
#include <optional>

// The experiment's results per data file and variant, over the r·k units that succeeded,
// and each variant against the baseline on each data file.
struct ExperimentSummary
{
    enum class Mark { Baseline, Better, Worse, Neither, Untested };

    struct Cell
    {
        int units = 0; // records that succeeded
        int failed = 0;
        int missing = 0;         // no record yet
        double accuracyMean = 0; // percent
        double accuracyDeviation = 0;
        double rulesMean = 0;
        double literalsMean = 0;
        double secondsMean = 0; // learning and recognition
        Statistics::TTest test; // against the baseline, on the pairs that both succeeded
        // The units paired with the baseline's that both succeeded (the baseline's own cell:
        // its units). Under r·k the cell is not marked: a missing unit would otherwise decide
        // a verdict unseen.
        int pairs = 0;
        // With the experiment's Holm correction: the test's p adjusted across the variants
        // compared with the baseline on this data file, which the mark follows.
        double adjustedP = 1;
        Mark mark = Mark::Untested;
    };

    struct Score
    {
        int wins = 0;
        int ties = 0;
        int losses = 0;
    };

    // The record of the unit of that index, or nullopt where there is none.
    using RecordAt = std::function<std::optional<UnitRecord>(int index)>;

    // records by unit index, as ExperimentFolder::records gives them.
    static ExperimentSummary of(const Experiment &experiment,
                                const QList<std::optional<UnitRecord>> &records);
    // The same, reading each record once as it goes and holding only a few figures of each,
    // never all the records at once.
    static ExperimentSummary of(const Experiment &experiment, const RecordAt &recordAt);

    Experiment experiment;
    QList<QList<Cell>> cells; // [data file][variant]
    QList<Score> scores;      // per variant, over the data files

    const Cell &cell(int dataFile, int variant) const { return cells[dataFile][variant]; }
    // The pairs of a complete cell: r·k.
    int fullPairs() const { return experiment.repetitions * experiment.folds; }
    bool isComplete(const Cell &cell) const { return cell.pairs >= fullPairs(); }
    int succeeded() const { return total(&Cell::units); }
    int failed() const { return total(&Cell::failed); }
    int missing() const { return total(&Cell::missing); }

private:
    int total(int Cell::*count) const;
};
