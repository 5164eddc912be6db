/*
 * Checks five free functions on plain byte arrays and lists: stepping a number field, showing a
 * criterion list as text, removing a criterion, finding a concept's number of literals and adding
 * a starting statement. A `_data` slot fills a table of inputs and expected results, and Qt Test
 * then runs the slot without that suffix once per row. The running slot fetches the columns by
 * name and compares the function's result with the expected one. Rows share no state, so they can
 * be added or reordered freely.
 */
#include "params/LearnParamsRules.h"

#include <QTest>

using Texts = QList<QByteArray>;

// The slots carry the names of the functions they test. Inside a slot the bare name finds the
// member, so calls to the tested function need the leading `::`.
class TestLearnParamsRules : public QObject
{
    Q_OBJECT

private slots:
    void steppedNumber_data();
    void steppedNumber();
    void currentSelectionsText_data();
    void currentSelectionsText();
    void removeCriterionEntry_data();
    void removeCriterionEntry();
    void currentNumberOfLiterals_data();
    void currentNumberOfLiterals();
    void withStartingPointAdded_data();
    void withStartingPointAdded();
};

void TestLearnParamsRules::steppedNumber_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<bool>("up");
    QTest::addColumn<QByteArray>("result");

    QTest::newRow("up") << QByteArray("5") << true << QByteArray("6");
    QTest::newRow("down") << QByteArray("5") << false << QByteArray("4");
    // The maximum of 99 limits only steps upward: 98 becomes 99, and 99 stays.
    QTest::newRow("up to the maximum") << QByteArray("98") << true << QByteArray("99");
    QTest::newRow("up at the maximum") << QByteArray("99") << true << QByteArray("99");
    QTest::newRow("down at 0") << QByteArray("0") << false << QByteArray("0");
    // A typed value above the maximum is not pulled back to 99. Up leaves 250 as it is, while down
    // still takes one off and gives 249.
    QTest::newRow("typed above the maximum, up") << QByteArray("250") << true << QByteArray("250");
    QTest::newRow("typed above the maximum, down")
        << QByteArray("250") << false << QByteArray("249");
    QTest::newRow("borrow over digits") << QByteArray("1000") << false << QByteArray("999");
    QTest::newRow("100 down leaves 2 digits") << QByteArray("100") << false << QByteArray("99");
    // Only the digits at the very start count, and the result is written without leading zeros:
    // 007 is read as 7 and gives 8, 12ab3 is read as 12 and gives 13.
    QTest::newRow("leading zeros") << QByteArray("007") << true << QByteArray("8");
    QTest::newRow("leading digits only") << QByteArray("12ab3") << true << QByteArray("13");
    // Text without a leading digit counts as 0, so up gives 1 and down stays at 0. A blank in
    // front has the same effect, which is why " 7 " steps to 1 and not to 8.
    QTest::newRow("no digits") << QByteArray("ab") << true << QByteArray("1");
    QTest::newRow("empty, down") << QByteArray() << false << QByteArray("0");
    QTest::newRow("blank first") << QByteArray(" 7 ") << true << QByteArray("1");
}

void TestLearnParamsRules::steppedNumber()
{
    QFETCH(QByteArray, field);
    QFETCH(bool, up);
    QFETCH(QByteArray, result);
    QCOMPARE(::steppedNumber(field, up ? StepDirection::Up : StepDirection::Down), result);
}

void TestLearnParamsRules::currentSelectionsText_data()
{
    QTest::addColumn<Texts>("entries");
    QTest::addColumn<QByteArray>("text");

    const QByteArray head = "CRITERION\tGOAL\tTOLL.\n-------------------------------------------\n";
    // Guards the typed rule line, whose length is hard to see; a slip in it stops here, before any
    // row is added.
    QVERIFY(head.count('-') == 43);
    QTest::newRow("none") << Texts{} << head;
    QTest::newRow("two in order") << Texts{"poscov,max,0.5", "negcov,min,0."}
                                  << head + "poscov\t\tmax\t0.5\nnegcov\t\tmin\t0.\n";
    // Only the first two commas separate fields. The rest of the entry is the tolerance, so 1,2
    // stays whole.
    QTest::newRow("tolerance with commas") << Texts{"cost,min,1,2"} << head + "cost\t\tmin\t1,2\n";
    // Absent fields come out empty but keep their tabs, so a bare name is followed by three.
    QTest::newRow("short entries")
        << Texts{"cost,min", "range"} << head + "cost\t\tmin\t\nrange\t\t\t\n";
}

void TestLearnParamsRules::currentSelectionsText()
{
    QFETCH(Texts, entries);
    QFETCH(QByteArray, text);
    QCOMPARE(::currentSelectionsText(entries), text);
}

void TestLearnParamsRules::removeCriterionEntry_data()
{
    QTest::addColumn<Texts>("entries");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<Texts>("left");

    QTest::newRow("the first of a name given twice")
        << Texts{"cost,min,0.1", "poscov,max,0.5", "poscov,min,0.2"} << QByteArray("poscov")
        << Texts{"cost,min,0.1", "poscov,min,0.2"};
    // Equality of the name is tried over the whole list before containment. Otherwise poscovx,
    // which stands first and contains poscov, would be removed.
    QTest::newRow("exact name before a longer one")
        << Texts{"poscovx,max,0.5", "poscov,min,0.2"} << QByteArray("poscov")
        << Texts{"poscovx,max,0.5"};
    QTest::newRow("contained when no name is equal")
        << Texts{"cost,min,0.1", "[range],max,1"} << QByteArray("range") << Texts{"cost,min,0.1"};
    QTest::newRow("none") << Texts{"cost,min,0.1"} << QByteArray("range") << Texts{"cost,min,0.1"};
}

void TestLearnParamsRules::removeCriterionEntry()
{
    QFETCH(Texts, entries);
    QFETCH(QByteArray, name);
    QFETCH(Texts, left);
    ::removeCriterionEntry(entries, name);
    // The function changes the list in place, so the fetched copy is what gets compared.
    QCOMPARE(entries, left);
}

void TestLearnParamsRules::currentNumberOfLiterals_data()
{
    QTest::addColumn<Texts>("assertions");
    QTest::addColumn<QByteArray>("conceptText");
    QTest::addColumn<QByteArray>("number");

    const Texts sample{
        "starting_number_of_literals(class(X)=.pos,2).",
        "starting_clause(class(X)=.pos,[color(old)=.red,size(old)=.big]).",
        "starting_number_of_literals(rel(X,Y)=.neg,3).",
        "starting_number_of_literals(class(X)=.pos,4).",
        "starting_number_of_literals(class(X)=.posx,7).",
    };
    // Two statements give class(X)=.pos a number, 2 and then 4; the later one wins.
    QTest::newRow("last one counts") << sample << QByteArray("class(X)=.pos") << QByteArray("4");
    // The concept has a comma of its own, so the number cannot be found by splitting at the first
    // comma.
    QTest::newRow("commas inside the concept")
        << sample << QByteArray("rel(X,Y)=.neg") << QByteArray("3");
    // This concept is a beginning of class(X)=.pos, which must not count as a match; the result is
    // empty.
    QTest::newRow("exact concept only") << sample << QByteArray("class(X)=.po") << QByteArray();
    QTest::newRow("none") << Texts{"starting_literal(class(X)=.pos,[color(old)=.red])."}
                          << QByteArray("class(X)=.pos") << QByteArray();
    QTest::newRow("concept without =.") << Texts{"starting_number_of_literals(rel(X,Y),5)."}
                                        << QByteArray("rel(X,Y)") << QByteArray("5");
    QTest::newRow("no closing parenthesis") << Texts{"starting_number_of_literals(c(X)=.a,6"}
                                            << QByteArray("c(X)=.a") << QByteArray("6");
}

void TestLearnParamsRules::currentNumberOfLiterals()
{
    QFETCH(Texts, assertions);
    QFETCH(QByteArray, conceptText);
    QFETCH(QByteArray, number);
    QCOMPARE(::currentNumberOfLiterals(assertions, conceptText), number);
}

void TestLearnParamsRules::withStartingPointAdded_data()
{
    QTest::addColumn<Texts>("assertions");
    QTest::addColumn<QByteArray>("statement");
    QTest::addColumn<Texts>("result");

    const Texts sample{
        "starting_number_of_literals(class(X)=.pos,2).",
        "starting_literal(class(X)=.pos,[color(old)=.red]).",
        "starting_clause(class(X)=.pos,[color(old)=.red,size(old)=.big]).",
        "starting_number_of_literals(class(X)=.posx,1).",
        "starting_clause(class(X)=.posx,[color(old)=.red]).",
        "starting_clause(class(X)=.neg,[size(old)=.big]).",
    };
    // A new number drops the old number and the clauses of the same concept, keeps its
    // starting_literal, and goes to the end of the list. Statements for .posx and .neg stay, so
    // the concept must match as a whole.
    QTest::newRow("new number replaces the concept's number and clauses")
        << sample << QByteArray("starting_number_of_literals(class(X)=.pos,3).")
        << Texts{
               "starting_literal(class(X)=.pos,[color(old)=.red]).",
               "starting_number_of_literals(class(X)=.posx,1).",
               "starting_clause(class(X)=.posx,[color(old)=.red]).",
               "starting_clause(class(X)=.neg,[size(old)=.big]).",
               "starting_number_of_literals(class(X)=.pos,3).",
           };
    // Adding a clause removes nothing, not even the clause the concept already has.
    QTest::newRow("a clause is only added")
        << sample
        << QByteArray("starting_clause(class(X)=.pos,[size(old)=.small,color(new)=.red]).")
        << (Texts(sample) << "starting_clause(class(X)=.pos,[size(old)=.small,color(new)=.red]).");
    // The text p(X) also occurs inside pp(X), whose clause must survive.
    QTest::newRow("concept without =.")
        << Texts{"starting_number_of_literals(p(X),1).", "starting_clause(p(X),[q(old)=.a]).",
                 "starting_clause(pp(X),[q(old)=.a])."}
        << QByteArray("starting_number_of_literals(p(X),2).")
        << Texts{"starting_clause(pp(X),[q(old)=.a]).", "starting_number_of_literals(p(X),2)."};
    QTest::newRow("into an empty list")
        << Texts{} << QByteArray("starting_number_of_literals(class(X)=.pos,0).")
        << Texts{"starting_number_of_literals(class(X)=.pos,0)."};
}

void TestLearnParamsRules::withStartingPointAdded()
{
    QFETCH(Texts, assertions);
    QFETCH(QByteArray, statement);
    QFETCH(Texts, result);
    QCOMPARE(::withStartingPointAdded(assertions, statement), result);
}

// Runs the slots without creating an application object, as nothing here needs an event loop. The
// moc output is included below because the Q_OBJECT class is declared in this source file.
QTEST_APPLESS_MAIN(TestLearnParamsRules)
#include "tst_learnparamsrules.moc"
