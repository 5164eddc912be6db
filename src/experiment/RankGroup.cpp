#include "experiment/RankGroup.h"

#include "experiment/CrossValidationTables.h"

#include <algorithm>
#include <numeric>

QList<int> RankGroup::rankOrder(const RankStatistics &statistics)
{
    const QList<double> &ranks = statistics.averageRanks;
    QList<int> order(ranks.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return ranks[a] < ranks[b]; });
    return order;
}

QList<RankGroup> RankGroup::of(const RankStatistics &statistics)
{
    QList<RankGroup> groups;
    if (!statistics.ranked())
        return groups;
    const QList<int> order = rankOrder(statistics);
    const QList<double> &ranks = statistics.averageRanks;
    // In rank order every group is a run of neighbours: from each variant, the run reaches as
    // far as the ranks stay within the critical difference. A run ending where the one before
    // it ended lies inside that one.
    qsizetype previousEnd = 0;
    for (qsizetype start = 0; start < order.size(); ++start) {
        qsizetype end = start + 1;
        while (end < order.size() &&
               ranks[order[end]] - ranks[order[start]] < statistics.criticalDifference)
            ++end;
        if (end - start < 2 || end <= previousEnd)
            continue;
        previousEnd = end;
        RankGroup group;
        group.variants = order.mid(start, end - start);
        group.lowest = ranks[order[start]];
        group.highest = ranks[order[end - 1]];
        groups << group;
    }
    return groups;
}

QStringList RankGroup::names(const QStringList &variantNames) const
{
    QStringList list;
    for (int variant : variants)
        list << variantNames.value(variant);
    return list;
}

QString RankGroup::description(const QStringList &variantNames, double criticalDifference) const
{
    return QStringLiteral("Group: %1 (ranks differ by less than the critical difference %2)")
        .arg(names(variantNames).join(QStringLiteral(", ")),
             CrossValidationTables::formatNumber(criticalDifference, 3));
}

QString averageRankDescription(const QString &variantName, double averageRank)
{
    return QStringLiteral("%1: average rank %2")
        .arg(variantName, CrossValidationTables::formatNumber(averageRank, 3));
}
