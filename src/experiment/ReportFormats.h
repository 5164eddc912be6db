#pragma once

#include "experiment/CrossValidationTables.h"
#include "experiment/ExperimentSummary.h"
#include "experiment/RankStatistics.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The experiment's report in the forms a spreadsheet, a wiki or a paper takes. The same
// records give the same bytes.
namespace ReportFormats {

using Table = CrossValidationTables::Table;

enum class Format { Tsv, Csv, Markdown, Latex };

// "tsv", "csv", "markdown" or "latex"; nothing for any other name.
std::optional<Format> formatNamed(const QString &name);

// Each table as a pipe table under its first row; a table of one cell a row is text, a line
// each. Lines end in "\n".
QByteArray toMarkdown(const QList<Table> &tables);
// The accuracy matrix as a booktabs table: data files down, variants across, the best mean of
// each row in bold, the significant differences against the baseline marked and explained
// under the table; with statistics, the average ranks and the rank tests' outcome too.
QByteArray toLatex(const ExperimentSummary &summary, const RankStatistics *statistics);

// The report tables (ExperimentTables::reportTables), the LaTeX table, in the given form.
QByteArray report(Format format, const ExperimentSummary &summary, bool acrossDataFiles);

} // namespace ReportFormats
