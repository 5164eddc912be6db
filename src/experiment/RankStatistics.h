#pragma once

#include <QList>
#include <QString>
#include <QStringList>

struct ExperimentSummary;

// Which variants are better across the data files (Demšar, "Statistical comparisons of
// classifiers over multiple data sets", JMLR 7, 2006): the ranks per data file, the average
// ranks, Friedman's test with Iman and Davenport's F, Nemenyi's critical difference, Holm's
// step-down test of each variant against the baseline, and Wilcoxon's signed-rank test for
// every pair with Holm's correction. Computed once; every table and export reads this object.
struct RankStatistics
{
    // How the direction of a score is read: the only measure today is the accuracy.
    static constexpr bool higherIsBetter = true;
    // Up to this many non-zero differences the Wilcoxon p-value is exact.
    static constexpr int largestExactWilcoxon = 25;

    struct Friedman
    {
        bool valid = false; // two data files and two variants at least
        double chiSquare = 0;
        double chiSquareDegrees = 0; // k - 1
        double chiSquareP = 1;
        double imanDavenport = 0;         // infinite when every data file ranks the variants alike
        double imanDavenportDegrees1 = 0; // k - 1
        double imanDavenportDegrees2 = 0; // (k - 1)(N - 1)
        double imanDavenportP = 1;
    };

    // One variant against the baseline from the average ranks.
    struct Comparison
    {
        int variant = 0;
        double z = 0; // positive when the variant ranks better than the baseline
        double p = 1; // two-sided
        double adjustedP = 1;
        bool significant = false;
    };

    enum class Method { Exact, NormalApproximation };

    struct Pair
    {
        int first = 0;
        int second = 0;
        int differences = 0;      // data files where the two differ
        double positiveRanks = 0; // W+: the data files where the first scores better
        double negativeRanks = 0;
        Method method = Method::Exact;
        double z = 0;        // the normal approximation's, with continuity correction
        bool tested = false; // false when too few data files differ for p to reach the level
        double p = 1;        // two-sided
        double adjustedP = 1;
        bool significant = false;
    };

    // scores[data file][variant], higher is better; every data file has every variant's score.
    static RankStatistics of(const QList<QList<double>> &scores, int baseline, double significance);
    // The mean accuracies of the data files where every variant's units all succeeded; the
    // others are named in the notes.
    static RankStatistics of(const ExperimentSummary &summary);

    // 1 for the best score, ties sharing the mean of the ranks they span.
    static QList<double> ranksOf(const QList<double> &scores);
    static Friedman friedmanOf(const QList<double> &averageRanks, int dataFiles);
    // q_alpha · sqrt(k (k + 1) / (6 N)), q_alpha the studentized range's point over √2.
    static double criticalDifferenceOf(int variants, int dataFiles, double alpha);
    static QList<Comparison> againstControl(const QList<double> &averageRanks, int dataFiles,
                                            int control, double alpha);
    // Wilcoxon's signed-rank test of first - second; data files without a difference are
    // dropped, as Wilcoxon did.
    static Pair wilcoxonOf(const QList<double> &first, const QList<double> &second, double alpha);
    // Holm's step-down adjusted p-values, in the order given.
    static QList<double> holmAdjusted(const QList<double> &p);

    int baseline = 0;
    double significance = 0.05;
    QList<int> rankedDataFiles; // indexes of the data files the ranks are over
    QList<QList<double>> ranks; // [ranked data file][variant]
    QList<double> averageRanks; // per variant; empty when nothing could be ranked
    Friedman friedman;
    double criticalDifference = 0; // Nemenyi's, at the significance; 0 when not ranked
    QList<Comparison> comparisons; // every variant but the baseline
    QList<Pair> pairs;             // every pair of variants, first < second
    QStringList notes;             // what was left out, and which test could not be made

    bool ranked() const { return !averageRanks.isEmpty(); }
};
