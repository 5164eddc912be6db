#include "experiment/ExperimentSummary.h"
#include "experiment/RankStatistics.h"
#include "experiment/Statistics.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

bool near(double got, double expected, double tolerance)
{
    return std::fabs(got - expected) <= tolerance;
}

QString shown(double value)
{
    return QString::number(value, 'g', 17);
}

// Three data files, three variants, a tie on the first:
//   d1: 80 70 70 -> ranks 1 2.5 2.5
//   d2: 60 65 50 -> ranks 2 1   3
//   d3: 90 85 80 -> ranks 1 2   3
// Average ranks 4/3, 11/6, 17/6.
QList<QList<double>> smallTable()
{
    return {{80, 70, 70}, {60, 65, 50}, {90, 85, 80}};
}

// Demšar (2006), section 3.2.4: C4.5, C4.5+m, C4.5+cf and C4.5+m+cf on 14 data sets have the
// average ranks 3.143, 2.000, 2.893 and 1.964, that is rank sums 44, 28, 40.5 and 27.5.
QList<double> demsarRanks()
{
    return {44 / 14.0, 2.0, 40.5 / 14, 27.5 / 14};
}

// P(R <= q) for the range of k standard normal values, k ∫ φ(x) (Φ(x + q) - Φ(x))^(k-1) dx,
// by five-point Gauss-Legendre on 480 panels over [-12, 12]: another rule, range and grid than
// the program's, so that a slip in its numerics shows.
double rangeCdfByGaussLegendre(int k, double q)
{
    constexpr double nodes[] = {-0.9061798459386640, -0.5384693101056831, 0.0, 0.5384693101056831,
                                0.9061798459386640};
    constexpr double weights[] = {0.2369268850561891, 0.4786286704993665, 0.5688888888888889,
                                  0.4786286704993665, 0.2369268850561891};
    constexpr int panels = 480;
    constexpr double from = -12;
    const double width = 24.0 / panels;
    const auto phi = [](double x) { return std::exp(-x * x / 2) / std::sqrt(2 * M_PI); };
    const auto cdf = [](double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); };
    double sum = 0;
    for (int panel = 0; panel < panels; ++panel) {
        const double centre = from + (panel + 0.5) * width;
        for (int i = 0; i < 5; ++i) {
            const double x = centre + nodes[i] * width / 2;
            sum += weights[i] * phi(x) * std::pow(cdf(x + q) - cdf(x), k - 1);
        }
    }
    return k * sum * width / 2;
}

double rangeQuantileByGaussLegendre(int k, double alpha)
{
    double low = 0;
    double high = 12;
    while (high - low > 1e-12)
        (rangeCdfByGaussLegendre(k, (low + high) / 2) < 1 - alpha ? low : high) = (low + high) / 2;
    return (low + high) / 2;
}

} // namespace

class TestRankStatistics : public QObject
{
    Q_OBJECT

private slots:
    void distributionTails_data();
    void distributionTails();
    void studentizedRangeMatchesDemsarsTable_data();
    void studentizedRangeMatchesDemsarsTable();
    void studentizedRangeBeyondTenByTwoOtherMethods();
    void ranksPerDataFile_data();
    void ranksPerDataFile();
    void demsarsExample();
    void friedmanAndImanDavenportWithTies();
    void holmAgainstTheBaseline();
    void holmAdjustedPValues();
    void wilcoxonExactWithTies();
    void wilcoxonNormalApproximationWithTies();
    void wilcoxonTooFewDifferences();
    void everyDataFileRanksAlike();
    void holmCorrectsTheWilcoxonPairs();
    void tooFewToRank();
    void failedUnitsLeaveTheDataFileOut();
};

void TestRankStatistics::distributionTails_data()
{
    QTest::addColumn<int>("kind"); // 0 chi-square, 1 F, 2 normal
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("d1");
    QTest::addColumn<double>("d2");
    QTest::addColumn<double>("expected");
    QTest::addColumn<double>("tolerance");
    // Two degrees of freedom: P(X > x) = exp(-x / 2); one: erfc(sqrt(x / 2)).
    QTest::newRow("chi2 2 df") << 0 << 3.5 << 2.0 << 0.0 << std::exp(-1.75) << 1e-14;
    QTest::newRow("chi2 2 df far") << 0 << 60.0 << 2.0 << 0.0 << std::exp(-30.0) << 1e-25;
    QTest::newRow("chi2 1 df") << 0 << 0.7 << 1.0 << 0.0 << std::erfc(std::sqrt(0.35)) << 1e-14;
    QTest::newRow("chi2 zero") << 0 << 0.0 << 4.0 << 0.0 << 1.0 << 0.0;
    // The 95 % points of the printed tables.
    QTest::newRow("chi2 table 3") << 0 << 7.814728 << 3.0 << 0.0 << 0.05 << 1e-7;
    QTest::newRow("chi2 table 10") << 0 << 18.307038 << 10.0 << 0.0 << 0.05 << 1e-7;
    // F with two numerator degrees: P(F > f) = (1 + 2 f / d2)^(-d2 / 2).
    QTest::newRow("F 2,4") << 1 << 2.8 << 2.0 << 4.0 << std::pow(2.4, -2) << 1e-14;
    QTest::newRow("F 2,39") << 1 << 1.3 << 2.0 << 39.0 << std::pow(1 + 2.6 / 39, -19.5) << 1e-14;
    QTest::newRow("F infinite") << 1 << qInf() << 3.0 << 39.0 << 0.0 << 0.0;
    QTest::newRow("normal 1.96") << 2 << 1.959963985 << 0.0 << 0.0 << 0.025 << 1e-10;
    QTest::newRow("normal -1") << 2 << -1.0 << 0.0 << 0.0 << 0.841344746068543 << 1e-14;
}

void TestRankStatistics::distributionTails()
{
    QFETCH(int, kind);
    QFETCH(double, x);
    QFETCH(double, d1);
    QFETCH(double, d2);
    QFETCH(double, expected);
    QFETCH(double, tolerance);
    const double got = kind == 0   ? Statistics::chiSquareUpperTail(x, d1)
                       : kind == 1 ? Statistics::fUpperTail(x, d1, d2)
                                   : Statistics::normalUpperTail(x);
    QVERIFY2(near(got, expected, tolerance), qPrintable(shown(got)));
}

void TestRankStatistics::studentizedRangeMatchesDemsarsTable_data()
{
    QTest::addColumn<int>("k");
    QTest::addColumn<double>("at05");
    QTest::addColumn<double>("at10");
    // Demšar (2006), table 5(a), the studentized range over √2, for 2 to 10 classifiers. For 11
    // to 20 no printed table was at hand: those rows hold what the program computes, to three
    // decimals, so that a change shows; studentizedRangeBeyondTenByTwoOtherMethods checks them.
    const double table[][3] = {
        {2, 1.960, 1.645},  {3, 2.343, 2.052},  {4, 2.569, 2.291},  {5, 2.728, 2.459},
        {6, 2.850, 2.589},  {7, 2.949, 2.693},  {8, 3.031, 2.780},  {9, 3.102, 2.855},
        {10, 3.164, 2.920}, {11, 3.219, 2.978}, {12, 3.268, 3.030}, {13, 3.313, 3.077},
        {14, 3.354, 3.120}, {15, 3.391, 3.159}, {16, 3.426, 3.196}, {17, 3.458, 3.230},
        {18, 3.489, 3.261}, {19, 3.517, 3.291}, {20, 3.544, 3.319}};
    for (const auto &row : table)
        QTest::addRow("k=%d", int(row[0])) << int(row[0]) << row[1] << row[2];
}

void TestRankStatistics::studentizedRangeMatchesDemsarsTable()
{
    QFETCH(int, k);
    QFETCH(double, at05);
    QFETCH(double, at10);
    // The printed tables are cut to three decimals, some rounded and some truncated: one unit
    // of the last printed digit.
    const double q05 = Statistics::studentizedRangeQuantile(k, 0.05) / std::sqrt(2.0);
    const double q10 = Statistics::studentizedRangeQuantile(k, 0.10) / std::sqrt(2.0);
    QVERIFY2(near(q05, at05, 0.001 + 1e-9), qPrintable(shown(q05)));
    QVERIFY2(near(q10, at10, 0.001 + 1e-9), qPrintable(shown(q10)));
}

// For 11 to 20 variants at 0.05 and 0.10: the same integral by another quadrature to 1e-6,
// and, independently of the integral, a simulation: of 10^6 draws of 20 standard normal values,
// the range of the first k exceeds q_alpha in a share that lies within 4.5 standard errors of
// alpha (a share of 0.05 is known to ±0.001 and so q to about ±0.006).
void TestRankStatistics::studentizedRangeBeyondTenByTwoOtherMethods()
{
    constexpr int smallest = 11;
    constexpr int largest = 20;
    constexpr int draws = 1'000'000;
    const double alphas[] = {0.05, 0.10};
    double q[largest + 1][2];
    for (int k = smallest; k <= largest; ++k) {
        for (int a = 0; a < 2; ++a) {
            q[k][a] = Statistics::studentizedRangeQuantile(k, alphas[a]);
            const double other = rangeQuantileByGaussLegendre(k, alphas[a]);
            QVERIFY2(near(q[k][a], other, 1e-6),
                     qPrintable(QStringLiteral("k=%1 alpha=%2: %3, by Gauss-Legendre %4")
                                    .arg(k)
                                    .arg(alphas[a])
                                    .arg(shown(q[k][a]), shown(other))));
        }
    }
    std::mt19937_64 generator(20060101);
    std::normal_distribution<double> normal;
    int beyond[largest + 1][2] = {};
    for (int draw = 0; draw < draws; ++draw) {
        double low = qInf();
        double high = -qInf();
        for (int k = 1; k <= largest; ++k) {
            const double value = normal(generator);
            low = std::min(low, value);
            high = std::max(high, value);
            if (k < smallest)
                continue;
            for (int a = 0; a < 2; ++a)
                beyond[k][a] += high - low > q[k][a];
        }
    }
    for (int k = smallest; k <= largest; ++k) {
        for (int a = 0; a < 2; ++a) {
            const double share = double(beyond[k][a]) / draws;
            const double error = std::sqrt(alphas[a] * (1 - alphas[a]) / draws);
            QVERIFY2(near(share, alphas[a], 4.5 * error),
                     qPrintable(QStringLiteral("k=%1 alpha=%2: simulated %3")
                                    .arg(k)
                                    .arg(alphas[a])
                                    .arg(share)));
        }
    }
}

void TestRankStatistics::ranksPerDataFile_data()
{
    QTest::addColumn<QList<double>>("scores");
    QTest::addColumn<QList<double>>("ranks");
    QTest::newRow("distinct") << QList<double>{70, 90, 80} << QList<double>{3, 1, 2};
    QTest::newRow("two tied") << QList<double>{80, 70, 70} << QList<double>{1, 2.5, 2.5};
    QTest::newRow("all tied") << QList<double>{5, 5, 5, 5} << QList<double>{2.5, 2.5, 2.5, 2.5};
    QTest::newRow("tie at the top")
        << QList<double>{90, 60, 90, 75} << QList<double>{1.5, 4, 1.5, 3};
    // 0.1 + 0.2 is 0.30000000000000004: a sum's rounding does not break a tie.
    QTest::newRow("equal but for rounding")
        << QList<double>{0.1 + 0.2, 0.3, 0.1} << QList<double>{1.5, 1.5, 3};
    QTest::newRow("three of five tied")
        << QList<double>{50, 60, 50, 50, 40} << QList<double>{3, 1, 3, 3, 5};
}

void TestRankStatistics::ranksPerDataFile()
{
    QFETCH(QList<double>, scores);
    QFETCH(QList<double>, ranks);
    QCOMPARE(RankStatistics::ranksOf(scores), ranks);
}

// Demšar (2006), section 3.2.4: chi-square_F = 9.28, F_F = 3.69, and the critical difference
// of the Nemenyi test 2.569 · sqrt(4·5 / (6·14)) = 1.25 at 0.05.
void TestRankStatistics::demsarsExample()
{
    const RankStatistics::Friedman friedman = RankStatistics::friedmanOf(demsarRanks(), 14);
    QVERIFY(friedman.valid);
    QCOMPARE(QString::number(friedman.chiSquare, 'f', 2), QStringLiteral("9.28"));
    QCOMPARE(QString::number(friedman.imanDavenport, 'f', 2), QStringLiteral("3.69"));
    QCOMPARE(friedman.imanDavenportDegrees1, 3.0);
    QCOMPARE(friedman.imanDavenportDegrees2, 39.0);
    // The F(3, 39) 5 % point is 2.85 there, so p is below 0.05.
    QVERIFY(friedman.imanDavenportP < 0.05);
    QVERIFY(Statistics::fUpperTail(2.85, 3, 39) < 0.05);
    QVERIFY(Statistics::fUpperTail(2.84, 3, 39) > 0.05);
    const double cd = RankStatistics::criticalDifferenceOf(4, 14, 0.05);
    QCOMPARE(QString::number(cd, 'f', 2), QStringLiteral("1.25"));
    QVERIFY2(near(cd, 2.569 * std::sqrt(20.0 / 84), 0.0005), qPrintable(shown(cd)));
}

// The small table: sum of squared average ranks 16/9 + 121/36 + 289/36 = 13.1667, so
// chi-square = 12·3 / (3·4) · (13.1667 - 12) = 3.5 on 2 degrees, p = exp(-1.75) = 0.173774;
// F = 2 · 3.5 / (3·2 - 3.5) = 2.8 on 2 and 4 degrees, p = 2.4^-2 = 0.173611.
void TestRankStatistics::friedmanAndImanDavenportWithTies()
{
    const RankStatistics statistics = RankStatistics::of(smallTable(), 0, 0.05);
    QVERIFY(statistics.ranked());
    QCOMPARE(statistics.ranks[0], (QList<double>{1, 2.5, 2.5}));
    QVERIFY(near(statistics.averageRanks[0], 4 / 3.0, 1e-12));
    QVERIFY(near(statistics.averageRanks[1], 11 / 6.0, 1e-12));
    QVERIFY(near(statistics.averageRanks[2], 17 / 6.0, 1e-12));
    const RankStatistics::Friedman &friedman = statistics.friedman;
    QVERIFY2(near(friedman.chiSquare, 3.5, 1e-12), qPrintable(shown(friedman.chiSquare)));
    QCOMPARE(friedman.chiSquareDegrees, 2.0);
    QCOMPARE(QString::number(friedman.chiSquareP, 'f', 6), QStringLiteral("0.173774"));
    QVERIFY(near(friedman.imanDavenport, 2.8, 1e-12));
    QCOMPARE(friedman.imanDavenportDegrees2, 4.0);
    QCOMPARE(QString::number(friedman.imanDavenportP, 'f', 6), QStringLiteral("0.173611"));
    // 2.343 (2.3437 before the table's cut) · sqrt(3·4 / (6·3)) = 1.9136.
    QCOMPARE(QString::number(statistics.criticalDifference, 'f', 4), QStringLiteral("1.9136"));
}

// Demšar's ranks with C4.5 as the control: the standard error sqrt(4·5 / (6·14)) = 0.48795,
// z = 2.342, 0.512, 2.415 and p = 0.0192, 0.6084, 0.0157. Holm at 0.05: 0.0157 < 0.05/3 and
// 0.0192 < 0.05/2 are rejected, 0.6084 is not; C4.5+m and C4.5+m+cf are better. The adjusted
// p-values step down: 3·0.0157 = 0.0472, then max(0.0472, 2·0.0192).
void TestRankStatistics::holmAgainstTheBaseline()
{
    const QList<RankStatistics::Comparison> comparisons =
        RankStatistics::againstControl(demsarRanks(), 14, 0, 0.05);
    QCOMPARE(comparisons.size(), 3);
    const struct
    {
        int variant;
        const char *z;
        const char *p;
        const char *adjusted;
        bool significant;
    } expected[] = {{1, "2.342", "0.0192", "0.0472", true},
                    {2, "0.512", "0.6084", "0.6084", false},
                    {3, "2.415", "0.0157", "0.0472", true}};
    for (int i = 0; i < 3; ++i) {
        const RankStatistics::Comparison &got = comparisons[i];
        QCOMPARE(got.variant, expected[i].variant);
        QCOMPARE(QString::number(got.z, 'f', 3), QLatin1String(expected[i].z));
        QCOMPARE(QString::number(got.p, 'f', 4), QLatin1String(expected[i].p));
        QCOMPARE(QString::number(got.adjustedP, 'f', 4), QLatin1String(expected[i].adjusted));
        QCOMPARE(got.significant, expected[i].significant);
    }
    // Worse than the control is a negative z: the small table, A the control.
    const RankStatistics statistics = RankStatistics::of(smallTable(), 0, 0.05);
    QCOMPARE(QString::number(statistics.comparisons[0].z, 'f', 4), QStringLiteral("-0.6124"));
    QCOMPARE(QString::number(statistics.comparisons[1].z, 'f', 4), QStringLiteral("-1.8371"));
    QVERIFY(!statistics.comparisons[1].significant);
}

void TestRankStatistics::holmAdjustedPValues()
{
    // Sorted 0.01, 0.03, 0.04: 3·0.01, 2·0.03, then max(0.06, 0.04).
    const QList<double> adjusted = RankStatistics::holmAdjusted({0.01, 0.04, 0.03});
    QVERIFY(near(adjusted[0], 0.03, 1e-15));
    QVERIFY(near(adjusted[1], 0.06, 1e-15));
    QVERIFY(near(adjusted[2], 0.06, 1e-15));
    // 2·0.6 is capped at 1, and 0.9 after it may not be smaller.
    QCOMPARE(RankStatistics::holmAdjusted({0.6, 0.9}), (QList<double>{1.0, 1.0}));
    QVERIFY(RankStatistics::holmAdjusted({}).isEmpty());
}

// Differences 2, -1, 3, 3, 0, 4, -2, 5: the 0 is dropped, n = 7; the magnitudes 1, 2, 2, 3,
// 3, 4, 5 rank 1, 2.5, 2.5, 4.5, 4.5, 6, 7; W- = 1 + 2.5 = 3.5, W+ = 28 - 3.5 = 24.5. The
// sign sets with W- <= 3.5 are {}, {1}, {2.5}, {2.5'}, {1, 2.5}, {1, 2.5'}: p = 2·6/2^7.
void TestRankStatistics::wilcoxonExactWithTies()
{
    const QList<double> first{82, 79, 83, 83, 70, 84, 78, 85};
    const QList<double> second{80, 80, 80, 80, 70, 80, 80, 80};
    const RankStatistics::Pair pair = RankStatistics::wilcoxonOf(first, second, 0.10);
    QCOMPARE(pair.differences, 7);
    QCOMPARE(pair.positiveRanks, 24.5);
    QCOMPARE(pair.negativeRanks, 3.5);
    QCOMPARE(pair.method, RankStatistics::Method::Exact);
    QVERIFY(pair.tested);
    QCOMPARE(pair.p, 0.09375);
    // The other way round is the same test.
    const RankStatistics::Pair back = RankStatistics::wilcoxonOf(second, first, 0.10);
    QCOMPARE(back.positiveRanks, 3.5);
    QCOMPARE(back.p, 0.09375);
}

// Differences -1, -1, -2, 3, 4, ..., 28: n = 29 > 25, so the normal approximation. The ranks
// 1.5, 1.5, 3, 4, ..., 29 give W- = 6, W+ = 429; mean 29·30/4 = 217.5; variance
// 29·30·59/24 - (2³ - 2)/48 = 2138.625; z = (429 - 217.5 - 0.5) / sqrt(2138.625) = 4.5626,
// p = 5.0517e-6.
void TestRankStatistics::wilcoxonNormalApproximationWithTies()
{
    QList<double> first{-1, -1, -2};
    for (int d = 3; d <= 28; ++d)
        first << d;
    const QList<double> second(first.size(), 0.0);
    const RankStatistics::Pair pair = RankStatistics::wilcoxonOf(first, second, 0.05);
    QCOMPARE(pair.differences, 29);
    QCOMPARE(pair.method, RankStatistics::Method::NormalApproximation);
    QCOMPARE(pair.positiveRanks, 429.0);
    QCOMPARE(pair.negativeRanks, 6.0);
    QCOMPARE(QString::number(pair.z, 'f', 4), QStringLiteral("4.5626"));
    QCOMPARE(QString::number(pair.p * 1e6, 'f', 4), QStringLiteral("5.0517"));
}

// Five differences cannot give a two-sided p below 2/2^5 = 0.0625: untested at 0.05, tested
// at 0.10; six can (0.03125).
void TestRankStatistics::wilcoxonTooFewDifferences()
{
    const QList<double> five{1, 2, 3, 4, 5};
    const QList<double> zero(5, 0.0);
    QVERIFY(!RankStatistics::wilcoxonOf(five, zero, 0.05).tested);
    QVERIFY(RankStatistics::wilcoxonOf(five, zero, 0.10).tested);
    QCOMPARE(RankStatistics::wilcoxonOf(five, zero, 0.10).p, 0.0625);
    QVERIFY(RankStatistics::wilcoxonOf({1, 2, 3, 4, 5, 6}, QList<double>(6, 0.0), 0.05).tested);
    const RankStatistics::Pair same = RankStatistics::wilcoxonOf(five, five, 0.05);
    QCOMPARE(same.differences, 0);
    QVERIFY(!same.tested);
    QCOMPARE(same.p, 1.0);
}

// Every data file ranks the variants alike: chi-square takes its largest value N (k - 1), and
// F is infinite with p 0.
void TestRankStatistics::everyDataFileRanksAlike()
{
    const RankStatistics statistics =
        RankStatistics::of({{90, 80, 70}, {60, 50, 40}, {99, 98, 97}, {3, 2, 1}}, 0, 0.05);
    QVERIFY(near(statistics.friedman.chiSquare, 8.0, 1e-12));
    QVERIFY(std::isinf(statistics.friedman.imanDavenport));
    QCOMPARE(statistics.friedman.imanDavenportP, 0.0);
    const RankStatistics tied = RankStatistics::of({{5, 5}, {7, 7}}, 0, 0.05);
    QCOMPARE(tied.friedman.chiSquare, 0.0);
    QCOMPARE(tied.friedman.chiSquareP, 1.0);
    QCOMPARE(tied.friedman.imanDavenportP, 1.0);
}

// Six data files, A above B above C on each by different margins. Each pair: six positive
// differences, exact p = 2/2^6 = 0.03125, below 0.05 alone; Holm over the three pairs makes
// each 3·0.03125 = 0.09375, so none is significant. Against the baseline A from the average
// ranks 1, 2, 3 with error sqrt(3·4 / (6·6)): z = -1.7321 and -3.4641, p = 0.0833 and 0.000532;
// Holm keeps C (2·0.000532 = 0.00106) and not B. Friedman: chi-square = N (k - 1) = 12,
// p = exp(-6) = 0.00247875; CD = 2.3437 · sqrt(1/3) = 1.3531.
void TestRankStatistics::holmCorrectsTheWilcoxonPairs()
{
    const RankStatistics statistics = RankStatistics::of(
        {{90, 80, 70}, {91, 85, 60}, {70, 69, 50}, {88, 70, 69}, {95, 94.5, 90}, {60, 50, 45}}, 0,
        0.05);
    QCOMPARE(statistics.pairs.size(), 3);
    for (const RankStatistics::Pair &pair : statistics.pairs) {
        QVERIFY(pair.tested);
        QCOMPARE(pair.method, RankStatistics::Method::Exact);
        QCOMPARE(pair.positiveRanks, 21.0);
        QCOMPARE(pair.p, 0.03125);
        QVERIFY(near(pair.adjustedP, 0.09375, 1e-15));
        QVERIFY(!pair.significant);
    }
    QCOMPARE(statistics.pairs[2].first, 1);
    QCOMPARE(statistics.pairs[2].second, 2);
    const QList<RankStatistics::Comparison> &against = statistics.comparisons;
    QCOMPARE(QString::number(against[0].z, 'f', 4), QStringLiteral("-1.7321"));
    QCOMPARE(QString::number(against[0].p, 'f', 4), QStringLiteral("0.0833"));
    QVERIFY(!against[0].significant);
    QCOMPARE(QString::number(against[1].z, 'f', 4), QStringLiteral("-3.4641"));
    QCOMPARE(QString::number(against[1].p, 'f', 6), QStringLiteral("0.000532"));
    QCOMPARE(QString::number(against[1].adjustedP, 'f', 5), QStringLiteral("0.00106"));
    QVERIFY(against[1].significant);
    QVERIFY(near(statistics.friedman.chiSquare, 12, 1e-12));
    QCOMPARE(QString::number(statistics.friedman.chiSquareP, 'f', 8), QStringLiteral("0.00247875"));
    QCOMPARE(QString::number(statistics.criticalDifference, 'f', 4), QStringLiteral("1.3531"));
}

void TestRankStatistics::tooFewToRank()
{
    QVERIFY(!RankStatistics::of({{80, 70, 60}}, 0, 0.05).ranked());
    QVERIFY(!RankStatistics::of({{80}, {70}}, 0, 0.05).ranked());
    QVERIFY(!RankStatistics::friedmanOf({1.5, 1.5}, 1).valid);
}

void TestRankStatistics::failedUnitsLeaveTheDataFileOut()
{
    ExperimentSummary summary;
    summary.experiment.dataFiles = {QStringLiteral("/d/a.dat"), QStringLiteral("/d/b.dat"),
                                    QStringLiteral("/d/c.dat"), QStringLiteral("/d/e.dat")};
    summary.experiment.variants = {{QStringLiteral("base"), {}}, {QStringLiteral("wide"), {}}};
    const double accuracy[][2] = {{80, 70}, {60, 65}, {90, 85}, {50, 55}};
    summary.cells = QList<QList<ExperimentSummary::Cell>>(4, QList<ExperimentSummary::Cell>(2));
    for (int d = 0; d < 4; ++d) {
        for (int v = 0; v < 2; ++v) {
            summary.cells[d][v].units = 4;
            summary.cells[d][v].accuracyMean = accuracy[d][v];
        }
    }
    summary.cells[1][1].failed = 2;
    summary.cells[1][1].units = 2;
    summary.cells[3][0].missing = 1;
    summary.cells[3][0].units = 3;
    const RankStatistics statistics = RankStatistics::of(summary);
    QCOMPARE(statistics.rankedDataFiles, (QList<int>{0, 2}));
    QCOMPARE(statistics.averageRanks, (QList<double>{1, 2}));
    QCOMPARE(statistics.notes,
             (QStringList{QStringLiteral("b.dat has failed units (2 of wide); left out of the "
                                         "rank tests."),
                          QStringLiteral("e.dat has units that have not run (1); left out of the "
                                         "rank tests.")}));
    summary.cells[2][0].failed = 1;
    const RankStatistics one = RankStatistics::of(summary);
    QVERIFY(!one.ranked());
    QCOMPARE(one.notes.size(), 4); // b, c and e, then why nothing is ranked
    QCOMPARE(one.notes.last(),
             QStringLiteral("The rank tests need at least two data files and two variants; here "
                            "1 of 4 data files can be ranked, with 2 variants."));
}

QTEST_GUILESS_MAIN(TestRankStatistics)
#include "tst_rankstatistics.moc"
