#include "experiment/RankTables.h"

#include "experiment/RankGroup.h"

#include <QFileInfo>

#include <cmath>

namespace RankTables {

namespace {

using CrossValidationTables::formatNumber;

QString pText(double p)
{
    // Four decimals, as the per-data-set test shows; smaller values are not rounded to 0.
    return p < 0.0001 ? QStringLiteral("< 0.0001") : formatNumber(p, 4);
}

QString statisticText(double value, int decimals)
{
    return std::isinf(value) ? QStringLiteral("inf") : formatNumber(value, decimals);
}

QString levelText(const RankStatistics &statistics)
{
    return QString::number(statistics.significance);
}

QString variantName(const ExperimentSummary &summary, int variant)
{
    return summary.experiment.variants.value(variant).name;
}

QString verdict(bool significant, double towardsFirst)
{
    if (!significant)
        return QStringLiteral("neither");
    return towardsFirst > 0 ? QStringLiteral("better") : QStringLiteral("worse");
}

} // namespace

QString methodText(RankStatistics::Method method)
{
    return method == RankStatistics::Method::Exact
               ? QStringLiteral("exact")
               : QStringLiteral("normal approximation, ties and continuity corrected");
}

Table headingTable(const ExperimentSummary &summary, const RankStatistics &statistics)
{
    Table table{{QStringLiteral("Across data files: mean accuracy (%), higher is better; rank "
                                "1 is the best; significance %1.")
                     .arg(levelText(statistics))}};
    if (statistics.ranked())
        table << QStringList{QStringLiteral("Ranked: %1 of %2 data files, %3 variants.")
                                 .arg(statistics.rankedDataFiles.size())
                                 .arg(summary.experiment.dataFiles.size())
                                 .arg(statistics.averageRanks.size())};
    for (const QString &note : statistics.notes)
        table << QStringList{note};
    return table;
}

Table rankTable(const ExperimentSummary &summary, const RankStatistics &statistics)
{
    QStringList header{QStringLiteral("Data file")};
    for (const ExperimentVariant &variant : summary.experiment.variants)
        header << QStringLiteral("Rank of %1").arg(variant.name);
    Table table{header};
    for (qsizetype row = 0; row < statistics.ranks.size(); ++row) {
        QStringList cells{QFileInfo(summary.experiment.dataFiles.value(
                                        statistics.rankedDataFiles.value(int(row))))
                              .fileName()};
        for (double rank : statistics.ranks[row])
            cells << formatNumber(rank, 1);
        table << cells;
    }
    QStringList average{QStringLiteral("Average rank")};
    for (double rank : statistics.averageRanks)
        average << formatNumber(rank, 3);
    table << average;
    return table;
}

Table testTable(const RankStatistics &statistics)
{
    const RankStatistics::Friedman &f = statistics.friedman;
    return {{QStringLiteral("Test"), QStringLiteral("Statistic"),
             QStringLiteral("Degrees of freedom"), QStringLiteral("p")},
            {QStringLiteral("Friedman chi-square"), statisticText(f.chiSquare, 3),
             QString::number(f.chiSquareDegrees), pText(f.chiSquareP)},
            {QStringLiteral("Iman-Davenport F"), statisticText(f.imanDavenport, 3),
             QStringLiteral("%1, %2").arg(f.imanDavenportDegrees1).arg(f.imanDavenportDegrees2),
             pText(f.imanDavenportP)},
            {QStringLiteral("Nemenyi critical difference at %1").arg(levelText(statistics)),
             formatNumber(statistics.criticalDifference, 3), QString(), QString()}};
}

Table groupTable(const ExperimentSummary &summary, const RankStatistics &statistics)
{
    QStringList names;
    for (const ExperimentVariant &variant : summary.experiment.variants)
        names << variant.name;
    Table table{{QStringLiteral("Nemenyi group"), QStringLiteral("Variants"),
                 QStringLiteral("Average ranks, less than %1 apart")
                     .arg(formatNumber(statistics.criticalDifference, 3))}};
    const QList<RankGroup> groups = RankGroup::of(statistics);
    for (qsizetype g = 0; g < groups.size(); ++g)
        table << QStringList{
            QString::number(g + 1), groups[g].names(names).join(QStringLiteral(", ")),
            QStringLiteral("%1 to %2")
                .arg(formatNumber(groups[g].lowest, 3), formatNumber(groups[g].highest, 3))};
    if (groups.isEmpty())
        table << QStringList{QStringLiteral("none"),
                             QStringLiteral("every two variants' average ranks differ by the "
                                            "critical difference or more"),
                             QString()};
    return table;
}

Table baselineTable(const ExperimentSummary &summary, const RankStatistics &statistics)
{
    Table table{{QStringLiteral("Variant"), QStringLiteral("Average rank"), QStringLiteral("z"),
                 QStringLiteral("p"), QStringLiteral("Holm p"),
                 QStringLiteral("Holm against %1 at %2")
                     .arg(variantName(summary, statistics.baseline), levelText(statistics))}};
    for (const RankStatistics::Comparison &comparison : statistics.comparisons)
        table << QStringList{variantName(summary, comparison.variant),
                             formatNumber(statistics.averageRanks[comparison.variant], 3),
                             formatNumber(comparison.z, 3),
                             pText(comparison.p),
                             pText(comparison.adjustedP),
                             verdict(comparison.significant, comparison.z)};
    return table;
}

Table pairTable(const ExperimentSummary &summary, const RankStatistics &statistics)
{
    Table table{{QStringLiteral("Variant"), QStringLiteral("Against"),
                 QStringLiteral("Data files that differ"), QStringLiteral("W+"),
                 QStringLiteral("W-"), QStringLiteral("Method"), QStringLiteral("p"),
                 QStringLiteral("Holm p"),
                 QStringLiteral("Wilcoxon at %1").arg(levelText(statistics))}};
    for (const RankStatistics::Pair &pair : statistics.pairs) {
        QStringList row{variantName(summary, pair.first), variantName(summary, pair.second),
                        QString::number(pair.differences), formatNumber(pair.positiveRanks, 1),
                        formatNumber(pair.negativeRanks, 1)};
        if (pair.tested)
            row << methodText(pair.method) << pText(pair.p) << pText(pair.adjustedP)
                << verdict(pair.significant, pair.positiveRanks - pair.negativeRanks);
        else
            row << QString() << QString() << QString()
                << QStringLiteral("too few data files differ for p to fall below %1")
                       .arg(levelText(statistics));
        table << row;
    }
    return table;
}

QList<Table> tables(const ExperimentSummary &summary, const RankStatistics &statistics)
{
    QList<Table> all{headingTable(summary, statistics)};
    if (statistics.ranked())
        all << rankTable(summary, statistics) << testTable(statistics)
            << groupTable(summary, statistics) << baselineTable(summary, statistics)
            << pairTable(summary, statistics);
    return all;
}

} // namespace RankTables
