#pragma once

#include "experiment/CrossValidationTables.h"
#include "experiment/ExperimentSummary.h"
#include "experiment/RankStatistics.h"

#include <QList>

// The comparison across data files as tables of text cells, read from one RankStatistics.
namespace RankTables {

using Table = CrossValidationTables::Table;

// What is ranked, which way is better and at what level, then the notes: one line a row.
Table headingTable(const ExperimentSummary &summary, const RankStatistics &statistics);
// Data files down, variants across, the rank of each; the last row the average ranks.
Table rankTable(const ExperimentSummary &summary, const RankStatistics &statistics);
// Friedman's chi-square, Iman and Davenport's F and Nemenyi's critical difference.
Table testTable(const RankStatistics &statistics);
// The groups of variants whose average ranks differ by less than the critical difference, as
// the critical-difference diagram joins them.
Table groupTable(const ExperimentSummary &summary, const RankStatistics &statistics);
// Holm's step-down test of each variant against the baseline.
Table baselineTable(const ExperimentSummary &summary, const RankStatistics &statistics);
// Wilcoxon's signed-rank test for each pair of variants, with Holm's correction.
Table pairTable(const ExperimentSummary &summary, const RankStatistics &statistics);

// The heading and, when anything could be ranked, the five tables.
QList<Table> tables(const ExperimentSummary &summary, const RankStatistics &statistics);

QString methodText(RankStatistics::Method method);

} // namespace RankTables
