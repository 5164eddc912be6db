#pragma once

#include "experiment/RankStatistics.h"

#include <QList>
#include <QString>
#include <QStringList>

// A group of variants whose average ranks all differ by less than Nemenyi's critical
// difference, so that no two of them differ significantly. The groups are the maximal ones in
// the order of the average ranks, as the critical-difference diagram joins them with a bar;
// the diagram and the tables both read them from here.
struct RankGroup
{
    QList<int> variants; // best average rank first
    double lowest = 0;   // the best average rank of the group
    double highest = 0;  // the worst

    // The groups of two variants or more, the group holding the best variant first; none when
    // nothing was ranked.
    static QList<RankGroup> of(const RankStatistics &statistics);
    // The variants' indexes from the best average rank to the worst, ties in their order.
    static QList<int> rankOrder(const RankStatistics &statistics);

    QStringList names(const QStringList &variantNames) const;
    // "Group: A, B, C (ranks differ by less than the critical difference 1.250)".
    QString description(const QStringList &variantNames, double criticalDifference) const;
};

// "Variant B: average rank 2.143".
QString averageRankDescription(const QString &variantName, double averageRank);
