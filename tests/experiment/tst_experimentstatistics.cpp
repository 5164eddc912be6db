#include "experiment/ExperimentSummary.h"
#include "experiment/ExperimentTables.h"
#include "experiment/ExperimentUnit.h"
#include "experiment/Statistics.h"

#include <QTest>

#include <cmath>

namespace {

UnitRecord recordOf(const Experiment &experiment, int index, int correct, bool succeeded = true)
{
    const ExperimentUnit unit = ExperimentUnit::at(experiment, index);
    UnitRecord record;
    record.unit = index;
    record.dataFile = experiment.dataFiles[unit.dataFile];
    record.variant = experiment.variants[unit.variant].name;
    record.repetition = unit.repetition;
    record.fold = unit.fold;
    record.succeeded = succeeded;
    record.trainingObjects = 90;
    record.testingObjects = 10;
    record.objects = succeeded ? 10 : 0;
    record.correct = succeeded ? correct : 0;
    record.rules = 4 + index % 2;
    record.literals = 10;
    record.learningSeconds = 0.5;
    record.recognitionSeconds = 0.25;
    return record;
}

// One data file, the baseline and one variant, two repetitions of two folds: the baseline
// gets 80, 70, 90, 60 % and the variant 90, 90, 100, 80 %.
Experiment smallExperiment()
{
    Experiment experiment;
    experiment.dataFiles = {QStringLiteral("/data/vote.dat")};
    experiment.variants = {{QStringLiteral("base"), {}},
                           {QStringLiteral("wide"), {"maxstar(10)."}}};
    experiment.repetitions = 2;
    experiment.folds = 2;
    return experiment;
}

QList<std::optional<UnitRecord>> smallRecords(const Experiment &experiment)
{
    const int correct[] = {8, 7, 9, 6, 9, 9, 10, 8};
    QList<std::optional<UnitRecord>> records;
    for (int index = 0; index < experiment.unitCount(); ++index)
        records << recordOf(experiment, index, correct[index]);
    return records;
}

// One data file, the baseline and three variants, two repetitions of two folds. The baseline
// gets 50, 60, 50, 60 %; "high" is 20, 20, 30, 30 points above it, "mid" 10, 20, 20, 30 and
// "low" 0, 10, 10, 20.
Experiment fourVariants()
{
    Experiment experiment = smallExperiment();
    experiment.variants = {{QStringLiteral("base"), {}},
                           {QStringLiteral("high"), {"maxstar(2)."}},
                           {QStringLiteral("mid"), {"maxstar(3)."}},
                           {QStringLiteral("low"), {"maxstar(4)."}}};
    return experiment;
}

QList<std::optional<UnitRecord>> fourVariantRecords(const Experiment &experiment)
{
    const int correct[4][4] = {{5, 6, 5, 6}, {7, 8, 8, 9}, {6, 8, 7, 9}, {5, 7, 6, 8}};
    QList<std::optional<UnitRecord>> records;
    for (int index = 0; index < experiment.unitCount(); ++index) {
        const ExperimentUnit unit = ExperimentUnit::at(experiment, index);
        const int position = (unit.repetition - 1) * experiment.folds + unit.fold - 1;
        records << recordOf(experiment, index, correct[unit.variant][position]);
    }
    return records;
}

} // namespace

class TestExperimentStatistics : public QObject
{
    Q_OBJECT

private slots:
    void incompleteBetaAtKnownPoints_data();
    void incompleteBetaAtKnownPoints();
    void studentTAtKnownPoints_data();
    void studentTAtKnownPoints();
    void studentTQuantiles_data();
    void studentTQuantiles();
    void correctedTestAgainstFiguresWorkedByHand();
    void pairedTestOnStudentsSleepData();
    void differencesAllAlike();
    void summaryMeansDeviationsAndMarks();
    void stricterSignificanceMarksNeither();
    void failedAndMissingUnitsAreCountedNotAveraged();
    void holmCorrectionAcrossTheVariants_data();
    void holmCorrectionAcrossTheVariants();
    void tablesHoldTheFigures();
};

void TestExperimentStatistics::incompleteBetaAtKnownPoints_data()
{
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("expected");
    QTest::newRow("uniform") << 1.0 << 1.0 << 0.3 << 0.3;
    QTest::newRow("x^a") << 3.0 << 1.0 << 0.6 << 0.216;
    QTest::newRow("1-(1-x)^b") << 1.0 << 4.0 << 0.2 << 1 - std::pow(0.8, 4);
    QTest::newRow("symmetric at the middle") << 7.5 << 7.5 << 0.5 << 0.5;
    QTest::newRow("ends") << 2.0 << 3.0 << 0.0 << 0.0;
    QTest::newRow("upper end") << 2.0 << 3.0 << 1.0 << 1.0;
    // I_x(2,2) = 3x² - 2x³
    QTest::newRow("polynomial above the mean") << 2.0 << 2.0 << 0.9 << 3 * 0.81 - 2 * 0.729;
}

void TestExperimentStatistics::incompleteBetaAtKnownPoints()
{
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(double, x);
    QFETCH(double, expected);
    QVERIFY2(std::fabs(Statistics::regularizedIncompleteBeta(a, b, x) - expected) < 1e-12,
             qPrintable(QString::number(Statistics::regularizedIncompleteBeta(a, b, x), 'g', 17)));
}

void TestExperimentStatistics::studentTAtKnownPoints_data()
{
    QTest::addColumn<double>("t");
    QTest::addColumn<double>("degrees");
    QTest::addColumn<double>("expected");
    QTest::addColumn<double>("tolerance");
    // Closed forms: one degree of freedom is Cauchy, two have F = 1/2 + t / (2 sqrt(2 + t²)).
    QTest::newRow("cauchy 1") << 1.0 << 1.0 << 0.75 << 1e-12;
    QTest::newRow("cauchy -1") << -1.0 << 1.0 << 0.25 << 1e-12;
    QTest::newRow("cauchy 3") << 3.0 << 1.0 << 0.5 + std::atan(3.0) / M_PI << 1e-12;
    QTest::newRow("two degrees") << 2.0 << 2.0 << 0.5 + 2 / (2 * std::sqrt(6.0)) << 1e-12;
    QTest::newRow("zero") << 0.0 << 9.0 << 0.5 << 1e-15;
    // The 97.5 % points of the printed tables.
    QTest::newRow("table 9") << 2.262157 << 9.0 << 0.975 << 1e-6;
    QTest::newRow("table 30") << 2.042272 << 30.0 << 0.975 << 1e-6;
    QTest::newRow("table 99") << 1.984217 << 99.0 << 0.975 << 1e-6;
    // By numerical integration of the density, and a fractional degree.
    QTest::newRow("five degrees") << 0.5 << 5.0 << 0.68085056418 << 1e-9;
    QTest::newRow("fractional") << 1.5 << 3.5 << 0.89109090649 << 1e-9;
    // Four degrees: F = 1/2 + t (t² + 6) / (2 (t² + 4)^(3/2)).
    QTest::newRow("far tail") << -40.0 << 4.0 << 1.16700816130063e-6 << 1e-15;
}

void TestExperimentStatistics::studentTAtKnownPoints()
{
    QFETCH(double, t);
    QFETCH(double, degrees);
    QFETCH(double, expected);
    QFETCH(double, tolerance);
    const double got = Statistics::studentTCdf(t, degrees);
    QVERIFY2(std::fabs(got - expected) < tolerance, qPrintable(QString::number(got, 'g', 17)));
}

void TestExperimentStatistics::studentTQuantiles_data()
{
    QTest::addColumn<double>("probability");
    QTest::addColumn<double>("degrees");
    QTest::addColumn<double>("expected");
    QTest::addColumn<double>("tolerance");
    QTest::newRow("cauchy") << 0.75 << 1.0 << 1.0 << 1e-9;
    QTest::newRow("cauchy far") << 0.999 << 1.0 << std::tan(M_PI * 0.499) << 1e-6;
    QTest::newRow("two degrees") << 0.975 << 2.0 << 0.95 / std::sqrt(2 * 0.975 * 0.025) << 1e-9;
    // The printed tables' 97.5 % points.
    QTest::newRow("table 9") << 0.975 << 9.0 << 2.262157 << 1e-6;
    QTest::newRow("table 30") << 0.975 << 30.0 << 2.042272 << 1e-6;
    QTest::newRow("lower tail") << 0.025 << 9.0 << -2.262157 << 1e-6;
    QTest::newRow("middle") << 0.5 << 4.0 << 0.0 << 1e-9;
}

void TestExperimentStatistics::studentTQuantiles()
{
    QFETCH(double, probability);
    QFETCH(double, degrees);
    QFETCH(double, expected);
    QFETCH(double, tolerance);
    const double got = Statistics::studentTQuantile(probability, degrees);
    QVERIFY2(std::fabs(got - expected) < tolerance, qPrintable(QString::number(got, 'g', 17)));
}

// Differences 1, 2, 3 with n_test/n_train = 0.5: mean 2, s² = 1,
// t = 2 / sqrt((1/3 + 1/2) · 1) = 2.19089, and with two degrees of freedom
// p = 1 - t / sqrt(2 + t²) = 0.159832.
void TestExperimentStatistics::correctedTestAgainstFiguresWorkedByHand()
{
    const Statistics::TTest test = Statistics::correctedResampledTTest({1, 2, 3}, 0.5);
    QVERIFY(test.valid);
    QCOMPARE(test.meanDifference, 2.0);
    QCOMPARE(test.degrees, 2.0);
    QVERIFY(std::fabs(test.t - 2 / std::sqrt(5.0 / 6)) < 1e-12);
    QVERIFY(std::fabs(test.p - (1 - test.t / std::sqrt(2 + test.t * test.t))) < 1e-12);
    QVERIFY(std::fabs(test.p - 0.159832) < 1e-6);
    // The 95 % interval: t(0.975, 2) = 4.302653 (with two degrees t = (2P - 1) / sqrt(2P(1 - P))),
    // so 2 ± 4.302653 · sqrt(5/6) = -1.9278 to 5.9278.
    QCOMPARE(QString::number(test.low, 'f', 4), QStringLiteral("-1.9278"));
    QCOMPARE(QString::number(test.high, 'f', 4), QStringLiteral("5.9278"));
    // The correction widens the variance: without it the same differences look surer.
    QVERIFY(Statistics::correctedResampledTTest({1, 2, 3}, 0).p < test.p);
}

// Student's sleep data (Cushny and Peebles, as in Student 1908): the extra hours of sleep of
// ten patients under two drugs. The published paired test gives t = 4.0621, 9 degrees of
// freedom, p = 0.002833, and the 95 % interval of the mean difference 0.7001 to 2.4599.
void TestExperimentStatistics::pairedTestOnStudentsSleepData()
{
    const QList<double> first{0.7, -1.6, -0.2, -1.2, -0.1, 3.4, 3.7, 0.8, 0.0, 2.0};
    const QList<double> second{1.9, 0.8, 1.1, 0.1, -0.1, 4.4, 5.5, 1.6, 4.6, 3.4};
    QList<double> differences;
    for (qsizetype i = 0; i < first.size(); ++i)
        differences << second[i] - first[i];
    const Statistics::TTest test = Statistics::correctedResampledTTest(differences, 0);
    QVERIFY(std::fabs(test.t - 4.0621) < 1e-4);
    QCOMPARE(test.degrees, 9.0);
    QVERIFY(std::fabs(test.p - 0.002833) < 1e-6);
    QCOMPARE(QString::number(test.low, 'f', 4), QStringLiteral("0.7001"));
    QCOMPARE(QString::number(test.high, 'f', 4), QStringLiteral("2.4599"));
}

void TestExperimentStatistics::differencesAllAlike()
{
    const Statistics::TTest same = Statistics::correctedResampledTTest({2, 2, 2}, 0.1);
    QVERIFY(std::isinf(same.t));
    QCOMPARE(same.low, 2.0);
    QCOMPARE(same.high, 2.0);
    QCOMPARE(same.p, 0.0);
    const Statistics::TTest none = Statistics::correctedResampledTTest({0, 0, 0}, 0.1);
    QCOMPARE(none.t, 0.0);
    QCOMPARE(none.p, 1.0);
    QVERIFY(!Statistics::correctedResampledTTest({5}, 0.1).valid);
}

// Differences 10, 20, 10, 20: mean 15, s² = 100/3, n_test/n_train = 10/90, so
// t = 15 / sqrt((1/4 + 1/9) · 100/3) = 4.32346 on 3 degrees of freedom, p = 0.022807.
void TestExperimentStatistics::summaryMeansDeviationsAndMarks()
{
    const Experiment experiment = smallExperiment();
    const ExperimentSummary summary = ExperimentSummary::of(experiment, smallRecords(experiment));
    const ExperimentSummary::Cell &base = summary.cell(0, 0);
    QCOMPARE(base.units, 4);
    QCOMPARE(base.accuracyMean, 75.0);
    QVERIFY(std::fabs(base.accuracyDeviation - std::sqrt(500.0 / 3)) < 1e-9);
    QCOMPARE(base.rulesMean, 4.5);
    QCOMPARE(base.secondsMean, 0.75);
    QCOMPARE(base.mark, ExperimentSummary::Mark::Baseline);
    const ExperimentSummary::Cell &wide = summary.cell(0, 1);
    QCOMPARE(wide.accuracyMean, 90.0);
    QVERIFY(std::fabs(wide.test.t - 4.323460) < 1e-6);
    QVERIFY(std::fabs(wide.test.p - 0.022807) < 1e-6);
    QCOMPARE(wide.mark, ExperimentSummary::Mark::Better);
    QCOMPARE(summary.scores[1].wins, 1);
    QCOMPARE(summary.scores[1].ties + summary.scores[1].losses, 0);
}

void TestExperimentStatistics::stricterSignificanceMarksNeither()
{
    Experiment experiment = smallExperiment();
    experiment.significance = 0.01;
    QList<std::optional<UnitRecord>> records = smallRecords(experiment);
    QCOMPARE(ExperimentSummary::of(experiment, records).cell(0, 1).mark,
             ExperimentSummary::Mark::Neither);
    // The other way round, the variant is the worse one.
    experiment.significance = 0.05;
    experiment.baseline = 1;
    const ExperimentSummary swapped = ExperimentSummary::of(experiment, records);
    QCOMPARE(swapped.cell(0, 0).mark, ExperimentSummary::Mark::Worse);
    QCOMPARE(swapped.scores[0].losses, 1);
}

void TestExperimentStatistics::failedAndMissingUnitsAreCountedNotAveraged()
{
    const Experiment experiment = smallExperiment();
    QList<std::optional<UnitRecord>> records = smallRecords(experiment);
    records[4] = recordOf(experiment, 4, 0, false);
    records[5].reset();
    const ExperimentSummary summary = ExperimentSummary::of(experiment, records);
    const ExperimentSummary::Cell &wide = summary.cell(0, 1);
    QCOMPARE(wide.units, 2);
    QCOMPARE(wide.failed, 1);
    QCOMPARE(wide.missing, 1);
    QCOMPARE(wide.accuracyMean, 90.0); // 100 and 80
    // Paired on the two units both have: differences 10 and 20.
    QCOMPARE(wide.test.degrees, 1.0);
    QCOMPARE(summary.succeeded(), 6);
    QCOMPARE(summary.failed(), 1);
    QCOMPARE(summary.missing(), 1);
}

// By hand, with n = 4 and n_test/n_train = 1/9, t = mean / sqrt((1/4 + 1/9) · s²) on 3 degrees
// of freedom, whose two-sided p is 1 - (2/π)(θ + sin θ cos θ) with θ = atan(t/√3):
//   high: mean 25, s² = 100/3, t = 7.20577, p = 0.005509
//   mid:  mean 20, s² = 200/3, t = 4.07620, p = 0.026656
//   low:  mean 10, s² = 200/3, t = 2.03810, p = 0.134292 (with its last unit not run:
//         0, 10, 10 on 2 degrees, t = √3, p = 1 - t / √(2 + t²) = 0.225403)
// Holm at 0.05: high 3 · 0.005509 = 0.016528 stays better; mid max(0.016528, 2 · 0.026656) =
// 0.053311 is better uncorrected but not after Holm; low max(0.053311, 0.134292) = 0.134292.
// With a unit of low not run, low cannot be tested and counts as p = 1 in the family of
// three: were it left out, mid would be max(2 · 0.005509, 0.026656) = 0.026656, better.
void TestExperimentStatistics::holmCorrectionAcrossTheVariants_data()
{
    QTest::addColumn<bool>("holm");
    QTest::addColumn<bool>("lowIncomplete");
    QTest::addColumn<QStringList>("p");
    QTest::addColumn<QStringList>("holmP");
    QTest::addColumn<QStringList>("marks");
    QTest::addColumn<QString>("heading");
    QTest::newRow("uncorrected") << false << false << QStringList{"0.0055", "0.0267", "0.1343"}
                                 << QStringList() << QStringList{"better", "better", "neither"}
                                 << "Against base at 0.05";
    QTest::newRow("Holm") << true << false << QStringList{"0.0055", "0.0267", "0.1343"}
                          << QStringList{"0.0165", "0.0533", "0.1343"}
                          << QStringList{"better", "neither", "neither"}
                          << "Against base at 0.05, Holm-corrected";
    QTest::newRow("Holm, a variant not yet tested")
        << true << true << QStringList{"0.0055", "0.0267", "0.2254"}
        << QStringList{"0.0165", "0.0533", ""} << QStringList{"better", "neither", "3 of 4 pairs"}
        << "Against base at 0.05, Holm-corrected";
}

void TestExperimentStatistics::holmCorrectionAcrossTheVariants()
{
    QFETCH(bool, holm);
    QFETCH(bool, lowIncomplete);
    QFETCH(QStringList, p);
    QFETCH(QStringList, holmP);
    QFETCH(QStringList, marks);
    QFETCH(QString, heading);
    Experiment experiment = fourVariants();
    experiment.holmCorrection = holm;
    QList<std::optional<UnitRecord>> records = fourVariantRecords(experiment);
    if (lowIncomplete)
        records[ExperimentUnit::indexOf(experiment, 0, 3, 2, 2)].reset();
    const ExperimentSummary summary = ExperimentSummary::of(experiment, records);
    const ExperimentTables::Table table = ExperimentTables::summaryTable(summary);
    QCOMPARE(table[0].last(), heading);
    QCOMPARE(table[0].contains(QStringLiteral("Holm p")), holm);
    const qsizetype pColumn = table[0].indexOf(QStringLiteral("p"));
    QStringList gotP;
    QStringList gotHolmP;
    QStringList gotMarks;
    for (int row = 2; row < table.size(); ++row) {
        gotP << table[row][pColumn];
        if (holm)
            gotHolmP << table[row][pColumn + 1];
        gotMarks << table[row].last();
    }
    QCOMPARE(gotP, p);
    QCOMPARE(gotHolmP, holmP);
    QCOMPARE(gotMarks, marks);
    QCOMPARE(summary.scores[2].wins, holm ? 0 : 1);
    QCOMPARE(ExperimentTables::holmNote(experiment).isEmpty(), !holm);
}

void TestExperimentStatistics::tablesHoldTheFigures()
{
    const Experiment experiment = smallExperiment();
    const QList<std::optional<UnitRecord>> records = smallRecords(experiment);
    const ExperimentSummary summary = ExperimentSummary::of(experiment, records);
    const ExperimentTables::Table table = ExperimentTables::summaryTable(summary);
    QCOMPARE(table.size(), 3);
    QCOMPARE(table[2],
             (QStringList{"vote.dat", "wide", "4", "0", "0", "90.00", "8.16", "4.5", "10.0",
                          "0.750", "15.00", "3.96", "26.04", "4.323", "0.0228", "better"}));
    QCOMPARE(table[0].last(), QStringLiteral("Against base at 0.05"));
    QCOMPARE(
        ExperimentTables::scoreTable(summary),
        (ExperimentTables::Table{{"Variant", "Wins", "Ties", "Losses"}, {"wide", "1", "0", "0"}}));
    QCOMPARE(ExperimentTables::accuracyMatrix(summary)[1],
             (QStringList{"vote.dat", QStringLiteral("75.00 ± 12.91"),
                          QStringLiteral("90.00 ± 8.16 better")}));
    const QByteArray csv = ExperimentTables::toCsv(summary);
    QVERIFY(csv.startsWith("Data file,Variant,Units,"));
    QVERIFY(csv.contains("\r\n\r\nVariant,Wins,Ties,Losses\r\nwide,1,0,0\r\n"));
    const ExperimentTables::Table units = ExperimentTables::unitTable(records);
    QCOMPARE(units.size(), 1 + experiment.unitCount());
    QCOMPARE(units[1].mid(0, 6), (QStringList{"0", "/data/vote.dat", "base", "1", "1", "yes"}));
}

QTEST_MAIN(TestExperimentStatistics)
#include "tst_experimentstatistics.moc"
