// The rule set evaluation on KOVA's own files: a rule's training counts are those KOVA wrote
// beside it, and the decisions are those of KOVA's recognition report, object by object.
#include "rules/FoldRuleSet.h"
#include "rules/RuleSetEvaluation.h"
#include "tools/ToolFixtures.h"
#include "tools/ToolProcess.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace ToolFixtures;
using rules::DataRole;
using rules::RuleSetEvaluation;

namespace {

// The "object given predicted" lines of a recognition report, by concept descriptor.
QHash<QString, QStringList> reportedDecisions(const QByteArray &report)
{
    QHash<QString, QStringList> decisions;
    static const QRegularExpression conceptLine(QStringLiteral("^Concept (\\S+)=\\.\\S+ \\("));
    static const QRegularExpression decision(QStringLiteral("^  (\\S+)  (\\S+)  (\\S+)$"));
    QString descriptor;
    bool first = false; // the first concept of its descriptor lists the objects
    for (const QByteArray &raw : report.split('\n')) {
        const QString line = QString::fromUtf8(raw).remove(QLatin1Char('\r'));
        if (const auto match = conceptLine.match(line); match.hasMatch()) {
            descriptor = match.captured(1);
            first = !decisions.contains(descriptor);
            if (first)
                decisions.insert(descriptor, {});
            continue;
        }
        const auto match = decision.match(line);
        if (first && match.hasMatch() && match.captured(1) != QLatin1String("object"))
            decisions[descriptor].append(line.trimmed());
    }
    return decisions;
}

QStringList evaluatedDecisions(const RuleSetEvaluation &evaluation, std::size_t matrix)
{
    QStringList lines;
    for (std::size_t i = 0; i < evaluation.objectCount(DataRole::Testing); ++i) {
        const rules::ObjectDecision decision = evaluation.decision(DataRole::Testing, matrix, i);
        lines.append(QString::fromStdString(decision.id + "  " + decision.given + "  " +
                                            decision.predicted));
    }
    return lines;
}

} // namespace

class TestRuleSetEvaluation : public QObject
{
    Q_OBJECT

private slots:
    void countsAreKovas_data();
    void countsAreKovas();
    void figures();
    void malformedRuleFiles_data();
    void malformedRuleFiles();
    void coveredObjectsAndMatrix();
    void rulesAcrossFolds();
};

void TestRuleSetEvaluation::countsAreKovas_data()
{
    QTest::addColumn<QString>("sample");
    for (const QString &sample : QDir(examplesDir()).entryList({QStringLiteral("*.dat")}))
        QTest::newRow(qPrintable(sample)) << sample;
}

// Learned and recognised by KOVA on each sample: the counts KOVA wrote beside each rule and the
// decisions of its recognition report are the evaluation's.
void TestRuleSetEvaluation::countsAreKovas()
{
    QFETCH(QString, sample);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString base = copyExample(sample, dir.path());
    QCOMPARE(ToolProcess::run(kovaPath(), {QStringLiteral("learn"), base}, dir.path()).exitCode, 0);
    QCOMPARE(
        ToolProcess::run(kovaPath(), {QStringLiteral("recognum"), base, base}, dir.path()).exitCode,
        0);

    RuleSetEvaluation evaluation = RuleSetEvaluation::fromFile((base + ".rul").toStdString());
    QVERIFY(evaluation.problems().empty());
    QVERIFY(!evaluation.rules().empty());
    evaluation.evaluate(DataRole::Training, (base + ".dat").toStdString());
    evaluation.evaluate(DataRole::Testing, (base + ".dat").toStdString());
    QVERIFY(evaluation.problems().empty());
    for (std::size_t r = 0; r < evaluation.rules().size(); ++r) {
        const rules::RuleEntry &entry = evaluation.rules()[r];
        const rules::RuleFigures &training = evaluation.figures(DataRole::Training, r);
        const QByteArray where = QByteArray::number(entry.line);
        QVERIFY2(entry.statedPositives == training.positives &&
                     entry.statedNegatives == training.negatives,
                 "rule at line " + where + ": stated " + QByteArray::number(entry.statedPositives) +
                     "/" + QByteArray::number(entry.statedNegatives) + ", counted " +
                     QByteArray::number(training.positives) + "/" +
                     QByteArray::number(training.negatives));
    }

    const QHash<QString, QStringList> reported = reportedDecisions(readFile(base + ".rec"));
    const std::vector<rules::ConfusionMatrix> matrices =
        evaluation.confusionMatrices(DataRole::Testing);
    QCOMPARE(qsizetype(matrices.size()), reported.size());
    for (std::size_t m = 0; m < matrices.size(); ++m) {
        const QString descriptor = QString::fromStdString(matrices[m].descriptor);
        QVERIFY2(reported.contains(descriptor), qPrintable(descriptor));
        QCOMPARE(evaluatedDecisions(evaluation, m), reported.value(descriptor));
    }
}

// The figures of one rule on a file small enough to count by hand.
void TestRuleSetEvaluation::figures()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString base = copyExample(QStringLiteral("weather.dat"), dir.path());
    RuleSetEvaluation evaluation("play(X)=.yes\r\n :- outlook(X)=.overcast.\r\n"
                                 "play(X)=.no :- humidity(X)=.high, outlook(X)=.sunny.\r\n"
                                 "play(X)=.yes :- true.\r\n",
                                 "hand.rul");
    evaluation.evaluate(DataRole::Training, (base + ".dat").toStdString());
    QCOMPARE(evaluation.rules().size(), std::size_t(3));
    QCOMPARE(evaluation.rules()[1].conditions, std::string("humidity = high and outlook = sunny"));
    QCOMPARE(evaluation.rules()[1].number, 1);
    QCOMPARE(evaluation.rules()[2].number, 2);
    QCOMPARE(evaluation.rules()[2].conditions, std::string("always"));
    // overcast: 4 days, all yes; yes on 9 of 14 days.
    const rules::RuleFigures &overcast = evaluation.figures(DataRole::Training, 0);
    QCOMPARE(overcast.positives, 4);
    QCOMPARE(overcast.negatives, 0);
    QCOMPARE(overcast.precision(), 1.0);
    QCOMPARE(overcast.laplace(), 5.0 / 6.0);
    QCOMPARE(overcast.coverage(), 4.0 / 9.0);
    QCOMPARE(overcast.lift(), 14.0 / 9.0);
    const rules::RuleFigures &always = evaluation.figures(DataRole::Training, 2);
    QCOMPARE(always.positives, 9);
    QCOMPARE(always.negatives, 5);
    QCOMPARE(always.lift(), 1.0);
    // sunny and high humidity: d1, d2, d8, all no.
    const rules::RuleFigures &sunnyHigh = evaluation.figures(DataRole::Training, 1);
    QCOMPARE(sunnyHigh.positives, 3);
    QCOMPARE(sunnyHigh.coverage(), 3.0 / 5.0);
}

void TestRuleSetEvaluation::malformedRuleFiles_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("readable");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("reason");
    const QByteArray good = "% covers 4 positive and 0 negative training examples\r\n"
                            "play(X)=.yes\r\n :- outlook(X)=.overcast.\r\n";
    QTest::newRow("cut off after the head")
        << good + "play(X)=.no\r\n"
        << 1 << 4 << "\":-\" expected at the end of the statement";
    QTest::newRow("cut off in a condition")
        << good + "play(X)=.no\r\n :- outlook(X)=.sun" << 1 << 4 << "\".\" expected";
    QTest::newRow("unknown descriptor")
        << good + "play(X)=.no\r\n :- colour(X)=.red.\r\n"
        << 2 << 4 << "the descriptor \"colour\" is not in the data file";
    QTest::newRow("range on a nominal descriptor")
        << good + "play(X)=.no\r\n :- outlook(X) in 1..2.\r\n"
        << 2 << 4 << "not numeric";
    QTest::newRow("bad value") << good + "play(X)=.no\r\n :- outlook(X)=.sun ny.\r\n"
                               << 1 << 4 << "\".\" expected at column";
    QTest::newRow("bad range") << "play(X)=.no :- humidity(X) in 9..1.\r\n" + good << 1 << 1
                               << "low bound is above its high bound";
    QTest::newRow("too many variables")
        << good + "play(X)=.no :- r(X,A)=.true, r(A,B)=.true, r(B,C)=.true, r(C,D)=.true, "
                  "r(D,E)=.true, r(E,F)=.true, r(F,G)=.true, r(G,H)=.true, r(H,I)=.true, "
                  "r(I,J)=.true, r(J,K)=.true, r(K,L)=.true, r(L,M)=.true, r(M,N)=.true, "
                  "r(N,O)=.true, r(O,P)=.true.\r\n"
        << 1 << 4 << "more than 16 variables";
    QByteArray garbage;
    quint32 state = 7;
    for (int i = 0; i < 3000; ++i) {
        state = state * 1103515245u + 12345u;
        garbage += char(state >> 24);
    }
    garbage.replace('\n', 'x');
    QTest::newRow("binary garbage") << good + garbage << 1 << 4 << "";
}

// Whatever the file holds, the rules that can be read are there and every other statement is
// listed with its line and why.
void TestRuleSetEvaluation::malformedRuleFiles()
{
    QFETCH(QByteArray, text);
    QFETCH(int, readable);
    QFETCH(int, line);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString base = copyExample(QStringLiteral("weather.dat"), dir.path());
    RuleSetEvaluation evaluation(text.toStdString(), "bad.rul");
    evaluation.evaluate(DataRole::Training, (base + ".dat").toStdString());
    QCOMPARE(int(evaluation.rules().size()), readable);
    const std::vector<rules::RuleProblem> problems = evaluation.problems();
    QVERIFY(!problems.empty());
    QCOMPARE(problems.front().line, line);
    QVERIFY2(QString::fromStdString(problems.front().reason).contains(reason),
             problems.front().reason.c_str());
    QVERIFY(!problems.front().reason.empty());
    // The sound rule is read and counted whatever follows or precedes it.
    QCOMPARE(evaluation.rules().front().conditions, std::string("outlook = overcast"));
    QCOMPARE(evaluation.figures(DataRole::Training, 0).positives, 4);
}

// The objects behind a rule and behind a cell of the confusion matrix, with their lines.
void TestRuleSetEvaluation::coveredObjectsAndMatrix()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString base = copyExample(QStringLiteral("weather.dat"), dir.path());
    RuleSetEvaluation evaluation("% distribution play(X): yes 9, no 5\r\n"
                                 "play(X)=.no :- outlook(X)=.sunny.\r\n",
                                 "hand.rul");
    evaluation.evaluate(DataRole::Testing, (base + ".dat").toStdString());
    const std::vector<rules::CoveredObject> covered =
        evaluation.coveredObjects(DataRole::Testing, 0);
    QStringList ids;
    for (const rules::CoveredObject &object : covered) {
        ids.append(QString::fromStdString(object.decision.id) +
                   (object.positive ? QStringLiteral("+") : QStringLiteral("-")));
        const QList<QByteArray> lines = readFile(base + ".dat").split('\n');
        QVERIFY(lines.value(object.decision.line - 1)
                    .startsWith("object(" + QByteArray::fromStdString(object.decision.id) + ","));
    }
    QCOMPARE(ids, QStringList({"d1+", "d2+", "d8+", "d9-", "d11-"}));

    const std::vector<rules::ConfusionMatrix> matrices =
        evaluation.confusionMatrices(DataRole::Testing);
    QCOMPARE(matrices.size(), std::size_t(1));
    const rules::ConfusionMatrix &matrix = matrices[0];
    QCOMPARE(matrix.descriptor, std::string("play(X)"));
    QCOMPARE(matrix.values, std::vector<std::string>({"yes", "no"}));
    // Sunny days are no, the others fall back to yes (the most frequent value without rules).
    QCOMPARE(matrix.count(1, 1), std::size_t(3));
    QCOMPARE(matrix.count(0, 1), std::size_t(2));
    QCOMPARE(matrix.count(0, 0), std::size_t(7));
    QCOMPARE(matrix.count(1, 0), std::size_t(2));
}

// A 10-fold cross-validation by PELTRIX and KOVA: each distinct rule is counted once for every
// fold whose rule file has it, its testing counts are those of its folds added up, and the
// pooled matrix holds every fold's decisions as its recognition report gives them.
void TestRuleSetEvaluation::rulesAcrossFolds()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString base = copyExample(QStringLiteral("vote.dat"), dir.path());
    QCOMPARE(ToolProcess::run(peltrixPath(), {base, QStringLiteral("kfold"), QStringLiteral("10")},
                              dir.path())
                 .exitCode,
             0);
    std::vector<rules::FoldFiles> folds;
    QStringList reported;
    QHash<QString, QSet<int>> foldsOfRule; // a rule's head and sorted conditions
    for (int fold = 1; fold <= 10; ++fold) {
        const QString stem = base + QStringLiteral("_fold%1").arg(fold);
        QCOMPARE(
            ToolProcess::run(kovaPath(), {QStringLiteral("learn"), stem + "_train"}, dir.path())
                .exitCode,
            0);
        QCOMPARE(ToolProcess::run(kovaPath(),
                                  {QStringLiteral("recognum"), stem + "_test", stem + "_train"},
                                  dir.path())
                     .exitCode,
                 0);
        folds.push_back(
            {fold, (stem + "_train.rul").toStdString(), (stem + "_test.dat").toStdString()});
        for (const QString &line :
             reportedDecisions(readFile(stem + "_test.rec")).value(QStringLiteral("class(X)")))
            reported.append(QString::number(fold) + "  " + line);
        for (const ToolFixtures::Rule &rule : readRules(readFile(stem + "_train.rul"))) {
            QStringList conditions = rule.conditions;
            conditions.sort();
            foldsOfRule[rule.descriptor + "=." + rule.value + ":" + conditions.join(',')].insert(
                fold);
        }
    }

    const rules::FoldRuleSet set(folds);
    QVERIFY(set.problems().empty());
    QCOMPARE(set.foldCount(), 10);
    QCOMPARE(qsizetype(set.rules().size()), foldsOfRule.size());
    std::size_t mostFolds = 0;
    for (std::size_t r = 0; r < set.rules().size(); ++r) {
        const rules::FoldRule &rule = set.rules()[r];
        if (r > 0)
            QVERIFY(rule.folds.size() <= set.rules()[r - 1].folds.size());
        mostFolds = std::max(mostFolds, rule.folds.size());
        const std::vector<rules::CoveredObject> covered = set.coveredObjects(r);
        int positives = 0;
        int negatives = 0;
        for (const rules::CoveredObject &object : covered) {
            QVERIFY(std::count(rule.folds.begin(), rule.folds.end(), object.decision.fold) == 1);
            positives += object.positive ? 1 : 0;
            negatives += !object.positive && object.decision.given != "?" ? 1 : 0;
        }
        QCOMPARE(rule.testing.positives, positives);
        QCOMPARE(rule.testing.negatives, negatives);
    }
    // vote's rules are stable enough that folds learn some of the same.
    QVERIFY(mostFolds > 1);

    QStringList pooled;
    for (const rules::ObjectDecision &decision : set.decisions())
        pooled.append(QString::number(decision.fold) + "  " +
                      QString::fromStdString(decision.id + "  " + decision.given + "  " +
                                             decision.predicted));
    pooled.sort();
    reported.sort();
    QStringList known; // the report lists objects without a given value too
    for (const QString &line : reported) {
        if (!line.contains(QStringLiteral("  ?  ")))
            known.append(line);
    }
    QCOMPARE(pooled, known);
}

QTEST_GUILESS_MAIN(TestRuleSetEvaluation)
#include "tst_rulesetevaluation.moc"
