#include "experiment/RankStatistics.h"

#include "experiment/ExperimentSummary.h"
#include "experiment/Statistics.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

// Mean accuracies that are equal by their counts may differ in the last bits by the order they
// were added up in; such values are ties.
bool sameScore(double a, double b)
{
    return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

// The positions of values in increasing order of key.
QList<int> orderBy(const QList<double> &keys)
{
    QList<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys[a] < keys[b]; });
    return order;
}

// 1 for the smallest value, ties sharing the mean of the ranks they span.
QList<double> ascendingRanks(const QList<double> &values)
{
    const QList<int> order = orderBy(values);
    QList<double> ranks(values.size());
    for (qsizetype start = 0; start < order.size();) {
        qsizetype end = start + 1;
        while (end < order.size() && sameScore(values[order[end]], values[order[start]]))
            ++end;
        const double shared = double(start + 1 + end) / 2;
        for (qsizetype i = start; i < end; ++i)
            ranks[order[i]] = shared;
        start = end;
    }
    return ranks;
}

// P(W+ <= w) and P(W+ >= w) under the null hypothesis, every sign equally likely, for the
// given ranks; the ranks are halves at worst, so twice them are whole numbers.
double exactSignedRankP(const QList<double> &ranks, double positive)
{
    QList<int> doubled;
    int total = 0;
    for (double rank : ranks) {
        doubled << int(std::lround(2 * rank));
        total += doubled.last();
    }
    QList<double> ways(total + 1, 0.0);
    ways[0] = 1;
    int reach = 0;
    for (int rank : doubled) {
        reach += rank;
        for (int sum = reach; sum >= rank; --sum)
            ways[sum] += ways[sum - rank];
    }
    const int observed = int(std::lround(2 * positive));
    double below = 0;
    double above = 0;
    for (int sum = 0; sum <= total; ++sum) {
        if (sum <= observed)
            below += ways[sum];
        if (sum >= observed)
            above += ways[sum];
    }
    const double all = std::ldexp(1.0, int(ranks.size()));
    return std::min(1.0, 2 * std::min(below, above) / all);
}

QString fileName(const QString &path)
{
    return QFileInfo(path).fileName();
}

// Why a data file cannot be ranked, or an empty text when it can.
QString reasonLeftOut(const ExperimentSummary &summary, int dataFile)
{
    QStringList failedIn;
    int missing = 0;
    for (qsizetype v = 0; v < summary.cells[dataFile].size(); ++v) {
        const ExperimentSummary::Cell &cell = summary.cells[dataFile][v];
        if (cell.failed > 0)
            failedIn << QStringLiteral("%1 of %2")
                            .arg(cell.failed)
                            .arg(summary.experiment.variants[v].name);
        missing += cell.missing;
    }
    const QString file = fileName(summary.experiment.dataFiles[dataFile]);
    if (!failedIn.isEmpty())
        return QStringLiteral("%1 has failed units (%2); left out of the rank tests.")
            .arg(file, failedIn.join(QStringLiteral(", ")));
    if (missing > 0)
        return QStringLiteral("%1 has units that have not run (%2); left out of the rank tests.")
            .arg(file)
            .arg(missing);
    return QString();
}

} // namespace

QList<double> RankStatistics::ranksOf(const QList<double> &scores)
{
    QList<double> keys;
    for (double score : scores)
        keys << (higherIsBetter ? -score : score);
    return ascendingRanks(keys);
}

RankStatistics::Friedman RankStatistics::friedmanOf(const QList<double> &averageRanks,
                                                    int dataFiles)
{
    Friedman test;
    const double k = double(averageRanks.size());
    const double n = dataFiles;
    if (k < 2 || n < 2)
        return test;
    test.valid = true;
    double squares = 0;
    for (double rank : averageRanks)
        squares += rank * rank;
    // Rounding can take an all-ties table a hair below zero.
    test.chiSquare = std::max(0.0, 12 * n / (k * (k + 1)) * (squares - k * (k + 1) * (k + 1) / 4));
    test.chiSquareDegrees = k - 1;
    test.chiSquareP = Statistics::chiSquareUpperTail(test.chiSquare, test.chiSquareDegrees);
    test.imanDavenportDegrees1 = k - 1;
    test.imanDavenportDegrees2 = (k - 1) * (n - 1);
    const double room = n * (k - 1) - test.chiSquare;
    // Every data file ranking the variants alike is chi-square's largest value, N (k - 1).
    test.imanDavenport = room <= 1e-9 * n * (k - 1) ? std::numeric_limits<double>::infinity()
                                                    : (n - 1) * test.chiSquare / room;
    test.imanDavenportP = Statistics::fUpperTail(test.imanDavenport, test.imanDavenportDegrees1,
                                                 test.imanDavenportDegrees2);
    return test;
}

double RankStatistics::criticalDifferenceOf(int variants, int dataFiles, double alpha)
{
    if (variants < 2 || dataFiles < 1)
        return 0;
    const double q = Statistics::studentizedRangeQuantile(variants, alpha) / std::sqrt(2.0);
    return q * std::sqrt(variants * (variants + 1) / (6.0 * dataFiles));
}

QList<RankStatistics::Comparison> RankStatistics::againstControl(const QList<double> &averageRanks,
                                                                 int dataFiles, int control,
                                                                 double alpha)
{
    QList<Comparison> comparisons;
    const double k = double(averageRanks.size());
    const double error = std::sqrt(k * (k + 1) / (6.0 * dataFiles));
    QList<double> p;
    for (qsizetype v = 0; v < averageRanks.size(); ++v) {
        if (v == control)
            continue;
        Comparison comparison;
        comparison.variant = int(v);
        comparison.z = (averageRanks[control] - averageRanks[v]) / error;
        comparison.p = 2 * Statistics::normalUpperTail(std::fabs(comparison.z));
        comparisons << comparison;
        p << comparison.p;
    }
    const QList<double> adjusted = holmAdjusted(p);
    for (qsizetype i = 0; i < comparisons.size(); ++i) {
        comparisons[i].adjustedP = adjusted[i];
        comparisons[i].significant = adjusted[i] < alpha;
    }
    return comparisons;
}

RankStatistics::Pair RankStatistics::wilcoxonOf(const QList<double> &first,
                                                const QList<double> &second, double alpha)
{
    Pair pair;
    QList<double> differences;
    for (qsizetype i = 0; i < first.size() && i < second.size(); ++i) {
        if (!sameScore(first[i], second[i]))
            differences << first[i] - second[i];
    }
    const qsizetype n = differences.size();
    pair.differences = int(n);
    QList<double> magnitudes;
    for (double difference : differences)
        magnitudes << std::fabs(difference);
    const QList<double> ranks = ascendingRanks(magnitudes);
    for (qsizetype i = 0; i < n; ++i)
        (differences[i] > 0 ? pair.positiveRanks : pair.negativeRanks) += ranks[i];
    // Every sign alike is the surest result n differences can give: 2 / 2^n, two-sided.
    pair.tested = n > 0 && std::ldexp(2.0, -int(n)) < alpha;
    if (n <= largestExactWilcoxon) {
        pair.method = Method::Exact;
        pair.p = n == 0 ? 1 : exactSignedRankP(ranks, pair.positiveRanks);
        return pair;
    }
    pair.method = Method::NormalApproximation;
    const double count = double(n);
    double ties = 0;
    QList<double> sorted = magnitudes;
    std::sort(sorted.begin(), sorted.end());
    for (qsizetype start = 0; start < n;) {
        qsizetype end = start + 1;
        while (end < n && sameScore(sorted[end], sorted[start]))
            ++end;
        const double t = double(end - start);
        ties += t * t * t - t;
        start = end;
    }
    const double expected = count * (count + 1) / 4;
    const double variance = count * (count + 1) * (2 * count + 1) / 24 - ties / 48;
    const double distance = std::max(0.0, std::fabs(pair.positiveRanks - expected) - 0.5);
    pair.z = std::copysign(distance / std::sqrt(variance), pair.positiveRanks - expected);
    pair.p = std::min(1.0, 2 * Statistics::normalUpperTail(distance / std::sqrt(variance)));
    return pair;
}

QList<double> RankStatistics::holmAdjusted(const QList<double> &p)
{
    return Statistics::holmAdjusted(p);
}

RankStatistics RankStatistics::of(const QList<QList<double>> &scores, int baseline,
                                  double significance)
{
    RankStatistics statistics;
    statistics.baseline = baseline;
    statistics.significance = significance;
    const int n = int(scores.size());
    const int k = n > 0 ? int(scores[0].size()) : 0;
    for (int d = 0; d < n; ++d)
        statistics.rankedDataFiles << d;
    if (n < 2 || k < 2)
        return statistics;
    statistics.averageRanks = QList<double>(k, 0.0);
    for (const QList<double> &row : scores) {
        statistics.ranks << ranksOf(row);
        for (int v = 0; v < k; ++v)
            statistics.averageRanks[v] += statistics.ranks.last()[v] / n;
    }
    statistics.friedman = friedmanOf(statistics.averageRanks, n);
    statistics.criticalDifference = criticalDifferenceOf(k, n, significance);
    statistics.comparisons = againstControl(statistics.averageRanks, n, baseline, significance);
    QList<double> tested;
    for (int a = 0; a < k; ++a) {
        for (int b = a + 1; b < k; ++b) {
            QList<double> first;
            QList<double> second;
            for (const QList<double> &row : scores) {
                first << row[a];
                second << row[b];
            }
            Pair pair = wilcoxonOf(first, second, significance);
            pair.first = a;
            pair.second = b;
            statistics.pairs << pair;
            if (pair.tested)
                tested << pair.p;
        }
    }
    // Holm's family is the pairs that were tested.
    const QList<double> adjusted = holmAdjusted(tested);
    qsizetype next = 0;
    for (Pair &pair : statistics.pairs) {
        if (!pair.tested)
            continue;
        pair.adjustedP = adjusted[next++];
        pair.significant = pair.adjustedP < significance;
    }
    return statistics;
}

RankStatistics RankStatistics::of(const ExperimentSummary &summary)
{
    const Experiment &experiment = summary.experiment;
    QList<QList<double>> scores;
    QList<int> kept;
    QStringList notes;
    for (int d = 0; d < int(summary.cells.size()); ++d) {
        const QString reason = reasonLeftOut(summary, d);
        if (!reason.isEmpty()) {
            notes << reason;
            continue;
        }
        QList<double> row;
        for (const ExperimentSummary::Cell &cell : summary.cells[d])
            row << cell.accuracyMean;
        scores << row;
        kept << d;
    }
    RankStatistics statistics = of(scores, experiment.baseline, experiment.significance);
    statistics.rankedDataFiles = kept;
    if (!statistics.ranked())
        notes << QStringLiteral("The rank tests need at least two data files and two variants; "
                                "here %1 of %2 data files can be ranked, with %3 variants.")
                     .arg(kept.size())
                     .arg(experiment.dataFiles.size())
                     .arg(experiment.variants.size());
    statistics.notes = notes;
    return statistics;
}
