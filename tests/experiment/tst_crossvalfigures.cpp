#include "experiment/CrossValidationFigures.h"
#include "experiment/CrossValidationFixtures.h"
#include "experiment/CrossValidationTables.h"
#include "experiment/FoldReports.h"
#include "toollink/EngineLink.h"

#include <QTest>

#include <cmath>

using Outcomes = QList<QPair<QString, QString>>;

namespace {

FoldResult doneFold(int number, int correct, int objects, int rules, int literals,
                    const Outcomes &outcomes = {})
{
    FoldResult fold;
    fold.fold = number;
    fold.state = FoldResult::State::Done;
    fold.recognition.found = true;
    fold.recognition.correct = correct;
    fold.recognition.objects = objects;
    fold.recognition.concepts = {QStringLiteral("yes"), QStringLiteral("no")};
    fold.recognition.outcomes = outcomes;
    fold.rules = {rules, literals};
    fold.seconds = number;
    return fold;
}

} // namespace

class TestCrossValidationFigures : public QObject
{
    Q_OBJECT

private slots:
    void readRecognition_data();
    void readRecognition();
    void countRules_data();
    void countRules();
    void endMarkerInTheTail();
    void figuresOverDoneFolds();
    void tablesAsTextAndCsv();
};

void TestCrossValidationFigures::readRecognition_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("correct");
    QTest::addColumn<int>("objects");
    QTest::addColumn<QStringList>("concepts");
    QTest::addColumn<Outcomes>("outcomes");

    const QStringList yesNo{QStringLiteral("yes"), QStringLiteral("no")};
    const Outcomes threeKnown{{"yes", "yes"}, {"yes", "no"}, {"no", "no"}};
    const QByteArray report = CrossValidationFixtures::recognitionReport();
    QTest::newRow("report") << report << true << 2 << 3 << yesNo << threeKnown;
    QTest::newRow("lf line ends") << QByteArray(report).replace("\r\n", "\n") << true << 2 << 3
                                  << yesNo << threeKnown;
    // A second concept descriptor counts for nothing: the first accuracy line decides.
    QTest::newRow("second descriptor")
        << report + "\r\nConcept wind(X)=.strong (0 rules)\r\n  object  given  predicted\r\n"
                    "  o1  weak  strong\r\nAccuracy for wind(X): 0.00 % (0 of 1 objects)\r\n"
        << true << 2 << 3 << yesNo << threeKnown;
    QTest::newRow("stopped report")
        << QByteArray("KOVA 1.0 recognition process\r\nThe recognition process was stopped.\r\n")
        << false << 0 << 0 << QStringList() << Outcomes();
    QTest::newRow("zero byte cuts the figures")
        << QByteArray("Accuracy for d(X): 50.00 %\0 (1 of 2 objects)\r\n", 44) << false << 0 << 0
        << QStringList() << Outcomes();
}

void TestCrossValidationFigures::readRecognition()
{
    QFETCH(QByteArray, report);
    const FoldReports::Recognition read = FoldReports::readRecognition(report);
    QTEST(read.found, "found");
    QTEST(read.correct, "correct");
    QTEST(read.objects, "objects");
    QTEST(read.concepts, "concepts");
    QTEST(read.outcomes, "outcomes");
}

void TestCrossValidationFigures::countRules_data()
{
    QTest::addColumn<QByteArray>("rules");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("literals");

    QTest::newRow("rule file") << CrossValidationFixtures::ruleFile() << 2 << 2;
    QTest::newRow("ranges and relations")
        << QByteArray("t(X)=.east\n :- has_car(X,Y)=.true, len(Y) in *..2.5, short(Y)=.true.\n")
        << 1 << 3;
    QTest::newRow("comments and blank lines") << QByteArray("% a :- b.\n\n%x\n") << 0 << 0;
    QTest::newRow("empty") << QByteArray() << 0 << 0;
}

void TestCrossValidationFigures::countRules()
{
    QFETCH(QByteArray, rules);
    const FoldReports::Rules counted = FoldReports::countRules(rules);
    QTEST(counted.rules, "count");
    QTEST(counted.literals, "literals");
}

void TestCrossValidationFigures::endMarkerInTheTail()
{
    const QByteArray marker = EngineLink::recognitionEndMarker;
    QVERIFY(FoldReports::endsWithMarker(CrossValidationFixtures::recognitionReport(), marker));
    QVERIFY(
        !FoldReports::endsWithMarker(CrossValidationFixtures::recognitionReport(false), marker));
    const QByteArray tail(EngineLink::reportTailSize - marker.size(), '.');
    QVERIFY(FoldReports::endsWithMarker(marker + tail, marker));
    QVERIFY(!FoldReports::endsWithMarker(marker + tail + '.', marker));
}

void TestCrossValidationFigures::figuresOverDoneFolds()
{
    FoldResult failed;
    failed.fold = 3;
    failed.state = FoldResult::State::Failed;
    failed.recognition.objects = 1000; // a failed fold's figures count for nothing
    const QList<FoldResult> folds{
        doneFold(1, 9, 10, 4, 10, {{"yes", "yes"}, {"yes", "no"}, {"no", "no"}}),
        doneFold(2, 6, 10, 6, 14, {{"no", "yes"}, {"maybe", "no"}}), failed};
    const CrossValidationFigures figures(folds);

    QCOMPARE(figures.foldsDone(), 2);
    QCOMPARE(figures.objects(), 20);
    QCOMPARE(figures.correct(), 15);
    QCOMPARE(figures.pooledAccuracy(), 75.0);
    QCOMPARE(figures.accuracy().mean, 75.0);
    // The sample deviation, over n - 1: the experiment report's.
    QCOMPARE(figures.accuracy().deviation, std::sqrt(450.0));
    QCOMPARE(figures.rules().mean, 5.0);
    QCOMPARE(figures.literals().deviation, std::sqrt(8.0));
    QCOMPARE(figures.totalLiterals(), 24);
    QCOMPARE(figures.seconds().mean, 1.5);

    // Values outside the concept list follow it, in the order they appear.
    QCOMPARE(figures.concepts(), (QStringList{"yes", "no", "maybe"}));
    const QList<QList<int>> expected{{1, 1, 0}, {1, 1, 0}, {0, 1, 0}};
    for (int given = 0; given < 3; ++given) {
        for (int predicted = 0; predicted < 3; ++predicted)
            QCOMPARE(figures.confusion(given, predicted), expected[given][predicted]);
    }
    QCOMPARE(figures.confusion(3, 0), 0);

    const CrossValidationFigures none(QList<FoldResult>{failed});
    QCOMPARE(none.foldsDone(), 0);
    QCOMPARE(none.pooledAccuracy(), 0.0);
    QCOMPARE(none.accuracy().mean, 0.0);
}

void TestCrossValidationFigures::tablesAsTextAndCsv()
{
    FoldResult failed;
    failed.fold = 2;
    failed.state = FoldResult::State::Failed;
    failed.failure = QStringLiteral("Fold 2, learning: KOVA crashed.\nKOVA said:\n\"x\",\ty");
    const QList<FoldResult> folds{doneFold(1, 2, 3, 2, 2, {{"yes", "yes"}, {"no", "yes"}}), failed};
    const CrossValidationFigures figures(folds);

    const QString text = CrossValidationTables::toTabSeparated(folds, figures, 0.25);
    const QStringList lines = text.split(QLatin1Char('\n'));
    QCOMPARE(lines[0], QStringLiteral("Fold\tObjects\tCorrect\tAccuracy (%)\tRules\tLiterals\t"
                                      "Time (s)\tRemark"));
    QCOMPARE(lines[1], QStringLiteral("1\t3\t2\t66.67\t2\t2\t1.00\t"));
    QCOMPARE(lines[2], QStringLiteral("2\t\t\t\t\t\t\tFold 2, learning: KOVA crashed. KOVA said: "
                                      "\"x\", y"));
    QCOMPARE(lines[3], QStringLiteral("Total\t3\t2\t66.67\t2\t2\t0.25\t2 of 3 objects correct, "
                                      "1 fold; elapsed time (sum of folds 1.00 s)"));
    QCOMPARE(lines[4], QStringLiteral("Mean\t3.0\t2.0\t66.67\t2.0\t2.0\t1.00\t"));
    QCOMPARE(lines[5],
             QStringLiteral("Sample standard deviation\t0.0\t0.0\t0.00\t0.0\t0.0\t0.00\t"));
    QCOMPARE(lines[6], QString());
    QCOMPARE(lines[7], QStringLiteral("Given \\ predicted\tyes\tno"));
    QCOMPARE(lines[8], QStringLiteral("yes\t1\t0"));
    QCOMPARE(lines[9], QStringLiteral("no\t1\t0"));
    QCOMPARE(lines.size(), 11); // the last line ends too

    const QList<QByteArray> csv = CrossValidationTables::toCsv(folds, figures, 0.25).split('\n');
    QCOMPARE(csv[1], QByteArray("1,3,2,66.67,2,2,1.00,\r"));
    QCOMPARE(csv[2], QByteArray("2,,,,,,,\"Fold 2, learning: KOVA crashed."));
    QCOMPARE(csv[4], QByteArray("\"\"x\"\",\ty\"\r"));
    QCOMPARE(csv[5],
             QByteArray("Total,3,2,66.67,2,2,0.25,\"2 of 3 objects correct, 1 fold; elapsed "
                        "time (sum of folds 1.00 s)\"\r"));
}

QTEST_GUILESS_MAIN(TestCrossValidationFigures)
#include "tst_crossvalfigures.moc"
