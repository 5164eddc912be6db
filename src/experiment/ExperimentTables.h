#pragma once

#include "experiment/CrossValidationTables.h"
#include "experiment/ExperimentSummary.h"
#include "experiment/UnitRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The experiment's results as tables of text cells: the window shows them, Copy, Save and the
// command line write them.
namespace ExperimentTables {

using Table = CrossValidationTables::Table;

// "better", "worse", "neither", "baseline" or "" when there was nothing to test.
QString markText(ExperimentSummary::Mark mark);
// What the marks are made against: "Against base at 0.05", and ", Holm-corrected" when they are.
QString marksHeading(const Experiment &experiment);
// The sentence saying that the marks are Holm-corrected; empty when they are not.
QString holmNote(const Experiment &experiment);

// One row per data file and variant: units, accuracy mean and deviation, rules, literals,
// seconds, the test against the baseline (with Holm's p when the marks are corrected) and its
// mark.
Table summaryTable(const ExperimentSummary &summary);
// Wins, ties and losses of each variant against the baseline.
Table scoreTable(const ExperimentSummary &summary);
// Data files down, variants across, "mean ± deviation" and the mark in each cell.
Table accuracyMatrix(const ExperimentSummary &summary);
// One row per unit record, in unit order; units without one are left out.
Table unitTable(const QList<std::optional<UnitRecord>> &records);

// The summary and score tables and, with acrossDataFiles, the rank statistics' tables.
QList<Table> reportTables(const ExperimentSummary &summary, bool acrossDataFiles = false);

// The summary and score tables, an empty line between them.
QString toTabSeparated(const ExperimentSummary &summary);
QByteArray toCsv(const ExperimentSummary &summary);

} // namespace ExperimentTables
