#include "experiment/ReportFormats.h"

#include "experiment/ExperimentTables.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

namespace ReportFormats {

namespace {

using CrossValidationTables::formatNumber;

// Control characters would break a line of either form.
QString plain(const QString &cell)
{
    static const QRegularExpression controls(QStringLiteral("[\\x00-\\x1f\\x7f]"));
    return QString(cell).replace(controls, QStringLiteral(" "));
}

QString markdownCell(const QString &cell)
{
    QString text = plain(cell);
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('|'), QStringLiteral("\\|"));
    return text;
}

QString markdownRow(const QStringList &cells, qsizetype width)
{
    QStringList padded;
    for (qsizetype i = 0; i < width; ++i)
        padded << markdownCell(cells.value(i));
    return QStringLiteral("| ") + padded.join(QStringLiteral(" | ")) + QStringLiteral(" |\n");
}

bool isText(const Table &table)
{
    return std::all_of(table.begin(), table.end(),
                       [](const QStringList &row) { return row.size() == 1; });
}

QString latexText(const QString &text)
{
    QString escaped;
    for (const QChar c : plain(text)) {
        switch (c.unicode()) {
        case '\\':
            escaped += QStringLiteral("\\textbackslash{}");
            break;
        case '~':
            escaped += QStringLiteral("\\textasciitilde{}");
            break;
        case '^':
            escaped += QStringLiteral("\\textasciicircum{}");
            break;
        // In the default OT1 font encoding these characters print as other glyphs (¡, ¿, —).
        case '<':
            escaped += QStringLiteral("\\textless{}");
            break;
        case '>':
            escaped += QStringLiteral("\\textgreater{}");
            break;
        case '|':
            escaped += QStringLiteral("\\textbar{}");
            break;
        // A cell that begins with [ after a row's \\ would be read as its optional argument.
        case '[':
            escaped += QStringLiteral("{[}");
            break;
        case '&':
        case '%':
        case '$':
        case '#':
        case '_':
        case '{':
        case '}':
            escaped += QLatin1Char('\\') + c;
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

QString levelText(double significance)
{
    return QString::number(significance);
}

// The cell's mean and deviation, bold when it is the row's best, and its mark.
QString latexCell(const ExperimentSummary::Cell &cell, bool best)
{
    if (cell.units == 0)
        return QStringLiteral("--");
    QString text = formatNumber(cell.accuracyMean, 2) + QStringLiteral(" $\\pm$ ") +
                   formatNumber(cell.accuracyDeviation, 2);
    if (best)
        text = QStringLiteral("\\textbf{") + text + QLatin1Char('}');
    if (cell.mark == ExperimentSummary::Mark::Better)
        text += QStringLiteral(" $\\uparrow$");
    else if (cell.mark == ExperimentSummary::Mark::Worse)
        text += QStringLiteral(" $\\downarrow$");
    return text;
}

// The best mean as printed: means equal to two decimals are equally good to the reader.
QString latexRow(const ExperimentSummary &summary, int dataFile)
{
    const QList<ExperimentSummary::Cell> &cells = summary.cells[dataFile];
    double best = -qInf();
    for (const ExperimentSummary::Cell &cell : cells) {
        if (cell.units > 0)
            best = std::max(best, formatNumber(cell.accuracyMean, 2).toDouble());
    }
    QStringList row{latexText(QFileInfo(summary.experiment.dataFiles[dataFile]).fileName())};
    for (const ExperimentSummary::Cell &cell : cells)
        row << latexCell(cell,
                         cell.units > 0 && formatNumber(cell.accuracyMean, 2).toDouble() == best);
    return row.join(QStringLiteral(" & ")) + QStringLiteral(" \\\\\n");
}

QString rankNote(const RankStatistics &statistics)
{
    const RankStatistics::Friedman &f = statistics.friedman;
    const auto p = [](double value) {
        return value < 0.0001 ? QStringLiteral("$p < 0.0001$")
                              : QStringLiteral("$p = %1$").arg(formatNumber(value, 4));
    };
    return QStringLiteral(" Average ranks over %1 data files, 1 the best: Friedman "
                          "$\\chi^2_F = %2$, %3; Iman--Davenport $F_F = %4$, %5; Nemenyi's "
                          "critical difference %6 at %7.")
        .arg(statistics.rankedDataFiles.size())
        .arg(formatNumber(f.chiSquare, 3), p(f.chiSquareP),
             std::isinf(f.imanDavenport) ? QStringLiteral("\\infty")
                                         : formatNumber(f.imanDavenport, 3),
             p(f.imanDavenportP), formatNumber(statistics.criticalDifference, 3),
             levelText(statistics.significance));
}

} // namespace

std::optional<Format> formatNamed(const QString &name)
{
    if (name == QLatin1String("tsv"))
        return Format::Tsv;
    if (name == QLatin1String("csv"))
        return Format::Csv;
    if (name == QLatin1String("markdown"))
        return Format::Markdown;
    if (name == QLatin1String("latex"))
        return Format::Latex;
    return std::nullopt;
}

QByteArray toMarkdown(const QList<Table> &tables)
{
    QString text;
    for (qsizetype t = 0; t < tables.size(); ++t) {
        const Table &table = tables[t];
        if (t > 0)
            text += QLatin1Char('\n');
        if (isText(table)) {
            for (const QStringList &row : table)
                text += plain(row.constFirst()) + QStringLiteral("  \n");
            continue;
        }
        qsizetype width = 0;
        for (const QStringList &row : table)
            width = std::max(width, row.size());
        for (qsizetype r = 0; r < table.size(); ++r) {
            text += markdownRow(table[r], width);
            if (r == 0)
                text += QStringLiteral("|") + QStringLiteral(" --- |").repeated(width) +
                        QLatin1Char('\n');
        }
    }
    return text.toUtf8();
}

QByteArray toLatex(const ExperimentSummary &summary, const RankStatistics *statistics)
{
    const Experiment &experiment = summary.experiment;
    const qsizetype variants = experiment.variants.size();
    QString text = QStringLiteral("% Needs \\usepackage{booktabs}.\n"
                                  "\\begin{table}[htbp]\n\\centering\n\\begin{tabular}{l%1}\n"
                                  "\\toprule\nData file")
                       .arg(QStringLiteral("r").repeated(variants));
    for (const ExperimentVariant &variant : experiment.variants)
        text += QStringLiteral(" & ") + latexText(variant.name);
    text += QStringLiteral(" \\\\\n\\midrule\n");
    for (int d = 0; d < int(summary.cells.size()); ++d)
        text += latexRow(summary, d);
    const bool ranked = statistics && statistics->ranked();
    if (ranked) {
        text += QStringLiteral("\\midrule\nAverage rank");
        for (double rank : statistics->averageRanks)
            text += QStringLiteral(" & ") + formatNumber(rank, 3);
        text += QStringLiteral(" \\\\\n");
    }
    const QString baseline = latexText(experiment.variants.value(experiment.baseline).name);
    text += QStringLiteral(
                "\\bottomrule\n\\end{tabular}\n\\par\\smallskip\n{\\footnotesize Mean accuracy "
                "(\\%) $\\pm$ sample standard deviation over %1 $\\times$ %2 folds; higher is "
                "better, the best mean of each row in bold. $\\uparrow$ significantly better, "
                "$\\downarrow$ significantly worse than %3, the baseline, by the corrected "
                "resampled t-test at %4%5.%6}\n\\end{table}\n")
                .arg(experiment.repetitions)
                .arg(experiment.folds)
                .arg(baseline, levelText(experiment.significance),
                     experiment.holmCorrection
                         ? QStringLiteral(" with Holm's correction across the variants compared "
                                          "with it on each data file")
                         : QString(),
                     ranked ? rankNote(*statistics) : QString());
    return text.toUtf8();
}

QByteArray report(Format format, const ExperimentSummary &summary, bool acrossDataFiles)
{
    if (format == Format::Latex) {
        if (!acrossDataFiles)
            return toLatex(summary, nullptr);
        const RankStatistics statistics = RankStatistics::of(summary);
        return toLatex(summary, &statistics);
    }
    const QList<Table> tables = ExperimentTables::reportTables(summary, acrossDataFiles);
    switch (format) {
    case Format::Csv:
        return CrossValidationTables::tablesToCsv(tables);
    case Format::Markdown:
        return toMarkdown(tables);
    case Format::Tsv:
    case Format::Latex:
        break;
    }
    return CrossValidationTables::tablesToTabSeparated(tables).toUtf8();
}

} // namespace ReportFormats
