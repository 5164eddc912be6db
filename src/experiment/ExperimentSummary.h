#pragma once

#include "experiment/Experiment.h"
#include "experiment/Statistics.h"
#include "experiment/UnitRecord.h"

#include <QList>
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
        Mark mark = Mark::Untested;
    };

    struct Score
    {
        int wins = 0;
        int ties = 0;
        int losses = 0;
    };

    // records by unit index, as ExperimentFolder::records gives them.
    static ExperimentSummary of(const Experiment &experiment,
                                const QList<std::optional<UnitRecord>> &records);

    Experiment experiment;
    QList<QList<Cell>> cells; // [data file][variant]
    QList<Score> scores;      // per variant, over the data files

    const Cell &cell(int dataFile, int variant) const { return cells[dataFile][variant]; }
    int succeeded() const { return total(&Cell::units); }
    int failed() const { return total(&Cell::failed); }
    int missing() const { return total(&Cell::missing); }

private:
    int total(int Cell::*count) const;
};
