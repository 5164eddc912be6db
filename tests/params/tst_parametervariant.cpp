/*
 * Checks the textual learning parameter statements that can vary a data file: which single
 * statements are usable, which are refused and for what reason, and how a list of them changes
 * parsed parameters or a whole file. The first tests hand one statement at a time to
 * statementProblem, where an empty text means that it can be used. The later ones pass lists,
 * where index -1 means no problem, and finish with a round trip through statementsOf and
 * withStatements. Each test builds its own input, so the order of the tests doesn't matter.
 */
#include "params/ParameterStatements.h"
#include "params/ParameterVariant.h"

#include <QTest>

class TestParameterVariant : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test takes the rows for a slot from the slot of the same name with _data added, so the
    // two names must change together.
    void statementsThatCanBeUsed_data();
    void statementsThatCanBeUsed();
    void statementsThatCannot_data();
    void statementsThatCannot();
    void kindGivenTwiceIsRefusedAtItsSecondStatement();
    void variantReplacesOnlyTheKindsItNames();
    void objectPartIsKeptByteForByte();
    void statementsOfFileReadBackAsTheSameParameters();
};

void TestParameterVariant::statementsThatCanBeUsed_data()
{
    QTest::addColumn<QByteArray>("statement");
    QTest::newRow("maxstar") << QByteArray("maxstar(10).");
    // Blanks outside the statement are accepted, while blanks inside the parentheses are refused,
    // as the "blank in value" row shows.
    QTest::newRow("blanks around") << QByteArray("  consistent(0).  ");
    QTest::newRow("max_ps") << QByteArray("max_ps(15).");
    QTest::newRow("recursion off") << QByteArray("recursion(off).");
    QTest::newRow("verbosity") << QByteArray("verbosity(on,off,on,off,on).");
    // "0." with no digit after the point counts as a number.
    QTest::newRow("criteria") << QByteArray("best_lef([[poscov,max,0.5],[negcov,min,0.]]).");
    QTest::newRow("no criteria") << QByteArray("ps_lef([]).");
    // The upper bound belongs to the range and needs no decimal point; 1.5 is refused below.
    QTest::newRow("tolerance 1") << QByteArray("ps_lef([[numlet,min,1]]).");
    QTest::newRow("starting clause")
        << QByteArray("starting_clause(class(X)=.pos,[color(old)=.red]).");
}

void TestParameterVariant::statementsThatCanBeUsed()
{
    QFETCH(QByteArray, statement);
    // A null and an empty QString compare equal, so either one passes. On failure Qt Test prints
    // the unexpected reason.
    QCOMPARE(statementProblem(statement), QString());
}

void TestParameterVariant::statementsThatCannot_data()
{
    QTest::addColumn<QByteArray>("statement");
    QTest::addColumn<QString>("reason");
    QTest::newRow("unknown") << QByteArray("maxstr(5).")
                             << "maxstr is not a learning parameter statement";
    // concept_list does stand in data files, as in objectPartIsKeptByteForByte, but a variant
    // can't supply one.
    QTest::newRow("concept list") << QByteArray("concept_list([a]).")
                                  << "concept_list is not a learning parameter statement";
    QTest::newRow("no full stop") << QByteArray("maxstar(5)") << "the statement must end in \").\"";
    QTest::newRow("not a number") << QByteArray("maxstar(five).")
                                  << "maxstar must be a whole number";
    QTest::newRow("negative") << QByteArray("max_ps(-1).") << "max_ps must be a whole number";
    QTest::newRow("blank in value")
        << QByteArray("maxstar( 7 ).") << "maxstar must be a whole number";
    QTest::newRow("recursion yes")
        << QByteArray("recursion(yes).") << "recursion must be on or off";
    QTest::newRow("four verbosity fields")
        << QByteArray("verbosity(on,on,on,on).") << "verbosity needs five fields, each on or off";
    QTest::newRow("criterion unknown")
        << QByteArray("best_lef([[poscv,max,0.5]]).") << "poscv is not a criterion";
    QTest::newRow("goal") << QByteArray("best_lef([[poscov,most,0.5]]).")
                          << "the goal of poscov must be min or max";
    QTest::newRow("tolerance above 1") << QByteArray("best_lef([[poscov,max,1.5]]).")
                                       << "the tolerance of poscov must be a number from 0 to 1";
    // The blank after the comma between the two entries is the only fault here; each entry on its
    // own is well formed.
    QTest::newRow("blank between entries")
        << QByteArray("best_lef([[poscov,max,0.5], [negcov,min,0.]]).")
        << "the criteria must be written as [name,goal,tolerance], separated by commas, "
           "without blanks";
    // The ending is tested as the pair ")." and so a missing parenthesis gives the same reason as
    // a missing full stop.
    QTest::newRow("unclosed") << QByteArray("maxstar(5.") << "the statement must end in \").\"";
    // This text starts and ends like a usable statement, so it takes the test for line breaks to
    // catch it.
    QTest::newRow("two lines") << QByteArray("maxstar(5).\nmaxstar(6).")
                               << "a statement must stand on one line";
    QTest::newRow("empty") << QByteArray("  ") << "the statement is empty";
}

void TestParameterVariant::statementsThatCannot()
{
    QFETCH(QByteArray, statement);
    QFETCH(QString, reason);
    QCOMPARE(statementProblem(statement), reason);
}

void TestParameterVariant::kindGivenTwiceIsRefusedAtItsSecondStatement()
{
    // Indexes count from 0. The entries 0 and 2 share a kind, and the later one is reported, with
    // consistent between them showing that the two needn't be neighbours.
    const VariantProblem twice = variantProblem({"maxstar(5).", "consistent(1).", "maxstar(10)."});
    QCOMPARE(twice.index, 2);
    QCOMPARE(twice.reason, QStringLiteral("maxstar is given twice"));
    // Starting assertions are exempt from the rule: the parameters hold them as a list, so several
    // of one kind can stand side by side.
    QCOMPARE(variantProblem({"starting_literal(c(X)=.a,[d(old)=.b]).",
                             "starting_literal(c(X)=.b,[d(old)=.c])."})
                 .index,
             -1);
}

void TestParameterVariant::variantReplacesOnlyTheKindsItNames()
{
    LearningParameters file;
    file.maxstar = "5";
    // No statement below names this kind, so its value has to survive the change.
    file.consistent = "0";
    file.best_lef = {"poscov,max,0.5"};
    // The variant brings a starting_clause instead. As the expected list holds that clause alone,
    // the starting assertions count as one kind whatever their form, and are replaced together.
    file.starting_assertions = {"starting_number_of_literals(c(X)=.a,2)."};
    const LearningParameters varied = withStatements(
        file, {"maxstar(10).", "best_lef([]).", "starting_clause(c(X)=.a,[d(old)=.b])."});
    LearningParameters expected = file;
    expected.maxstar = "10";
    // An empty list in a statement is a value of its own: it clears the criteria of the file
    // instead of leaving them.
    expected.best_lef.clear();
    expected.starting_assertions = {"starting_clause(c(X)=.a,[d(old)=.b])."};
    QCOMPARE(varied, expected);
    QCOMPARE(withStatements(file, {}), file);
}

void TestParameterVariant::objectPartIsKeptByteForByte()
{
    // Odd line ends, a blank line and bytes beyond ASCII among the objects.
    const QByteArray objects = "object(o1).\r\nhas(o1)=.caf\xe9.\n\r\nobject(o2).\rcolor(o2)=.red.";
    const QByteArray file = "concept_list([c(X)=.a,c(X)=.b]).\r\n"
                            "% a comment the block drops\r\n"
                            "descriptor(has(X), object, nominal).\r\n"
                            "maxstar(5).\r\nconsistent(1).\r\n" +
                            objects;
    // One statement replaces a value the file has, the other adds a kind the file lacks.
    const QByteArray varied = applyStatements(file, {"maxstar(10).", "recursion(off)."});
    // The comparison is by bytes, so turning "\r\n" into "\n" or re-encoding \xe9 as UTF-8 would
    // fail here.
    QVERIFY(varied.endsWith(objects));
    // Splitting the result again proves that the rewritten parameter block still ends exactly
    // where the first object begins.
    const DataFileParts parts = splitDataFile(varied);
    QCOMPARE(parts.objectPart, objects);
    const LearningParameters read = readLearningParameters(parts.parameterPart);
    QCOMPARE(read.maxstar, QByteArray("10"));
    QCOMPARE(read.consistent, QByteArray("1"));
    QCOMPARE(read.recursion, false);
}

void TestParameterVariant::statementsOfFileReadBackAsTheSameParameters()
{
    LearningParameters parameters;
    parameters.maxstar = "7";
    parameters.recursion = false;
    parameters.verbosity = {true, false, true, false, false};
    parameters.best_lef = {"poscov,max,0.5", "negcov,min,0."};
    parameters.ps_lef = {"perneg,min,0.05"};
    parameters.starting_assertions = {"starting_literal(c(X)=.a,[d(old)=.b])."};
    const QList<QByteArray> statements = statementsOf(parameters);
    // Statements written from parameters must pass the same check as those given from outside.
    QCOMPARE(variantProblem(statements).index, -1);
    // The statements are applied to default parameters, so a field that statementsOf left out
    // would fall back to its default and show up as a difference.
    QCOMPARE(withStatements(LearningParameters(), statements), parameters);
}

QTEST_MAIN(TestParameterVariant)
#include "tst_parametervariant.moc"
