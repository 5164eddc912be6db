/*
 * Checks the text functions that lead from a descriptor line to a starting assertion: cutting the
 * literal out of the line, splitting it into arguments, putting modes in their place, and building
 * a statement that can grow by items or change its form. A last pair of tests reads the concept
 * and the number back out of a number-of-literals statement. Malformed text has exact expected
 * results as well, so a change in the parsing shows even for input that no well-formed line would
 * give.
 */
#include "params/StartingAssertions.h"

#include <QTest>

using Texts = QList<QByteArray>;

class TestStartingAssertions : public QObject
{
    Q_OBJECT

private slots:
    void descriptorLiteral_data();
    void descriptorLiteral();
    void splitsArguments_data();
    void splitsArguments();
    void buildsStatementItemByItem();
    void rewritesTheListHead_data();
    void rewritesTheListHead();
    void numberOfLiteralsOfValuedConcept_data();
    void numberOfLiteralsOfValuedConcept();
};

void TestStartingAssertions::descriptorLiteral_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("literal");
    QTest::newRow("two trailing fields")
        << QByteArray("descriptor(age(X), object, nominal).") << QByteArray("age(X)");
    // The comma inside rel(X,Y) belongs to the literal; cutting at the first comma of the line
    // would leave "rel(X".
    QTest::newRow("two arguments")
        << QByteArray("descriptor(rel(X,Y),relation,nominal).") << QByteArray("rel(X,Y)");
    // The ")" left after the first cut belongs to the trailing field's own parentheses.
    QTest::newRow("comma between parentheses")
        << QByteArray("descriptor(size(X),interval(0,10),linear).") << QByteArray("size(X)");
    // The literal ends at its own closing parenthesis, so "=.V" goes along with the trailing
    // fields.
    QTest::newRow("value part dropped")
        << QByteArray("descriptor(color(X)=.V,object,nominal).") << QByteArray("color(X)");
    // The keyword is found behind other text, so a line that begins with a comment mark still
    // yields its literal.
    QTest::newRow("text before the keyword")
        << QByteArray("% descriptor(shape(X),object,nominal).") << QByteArray("shape(X)");
    QTest::newRow("one trailing field") << QByteArray("descriptor(a(X),b).") << QByteArray("a(X)");
    // With no comma there is nothing to cut at, and all that follows the keyword comes back,
    // closing ")." included.
    QTest::newRow("no comma") << QByteArray("descriptor(a(X)).") << QByteArray("a(X)).");
    // Without the keyword the result is empty, even though the rest has the usual fields.
    QTest::newRow("no descriptor") << QByteArray("color(X),object,nominal.") << QByteArray();
    QTest::newRow("keyword only") << QByteArray("descriptor(") << QByteArray();
}

void TestStartingAssertions::descriptorLiteral()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, literal);
    // The leading :: selects the free function; the plain name would find this test slot first.
    QCOMPARE(::descriptorLiteral(line), literal);
}

void TestStartingAssertions::splitsArguments_data()
{
    QTest::addColumn<QByteArray>("literal");
    QTest::addColumn<QByteArray>("head");
    // Qt Test checks the type of each value against its column, so the rows must write
    // qsizetype(1): a plain 1 would be an int.
    QTest::addColumn<qsizetype>("count");
    QTest::addColumn<Texts>("arguments");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<Texts>("modes");
    QTest::addColumn<QByteArray>("moded");
    QTest::newRow("one argument") << QByteArray("color(X)") << QByteArray("color(") << qsizetype(1)
                                  << Texts{"X"} << true << Texts{"old"} << QByteArray("color(old)");
    QTest::newRow("two arguments")
        << QByteArray("rel(X,Y)") << QByteArray("rel(") << qsizetype(2) << Texts{"X", "Y"} << true
        << Texts{"new", "old"} << QByteArray("rel(new,old)");
    // An empty mode still takes up its position, so the comma stays and the result is "rel(,old)".
    QTest::newRow("empty mode") << QByteArray("rel(X,Y)") << QByteArray("rel(") << qsizetype(2)
                                << Texts{"X", "Y"} << true << Texts{"", "old"}
                                << QByteArray("rel(,old)");
    QTest::newRow("three arguments")
        << QByteArray("p(A,B,C)") << QByteArray("p(") << qsizetype(3) << Texts{"A", "B", "C"}
        << true << Texts{"old", "new", "old"} << QByteArray("p(old,new,old)");
    // What follows the closing parenthesis is in neither the arguments nor the moded literal:
    // "p(A)=.x" becomes "p(new)".
    QTest::newRow("text after the list")
        << QByteArray("p(A)=.x") << QByteArray("p(") << qsizetype(1) << Texts{"A"} << true
        << Texts{"new"} << QByteArray("p(new)");
    // The count includes the argument that was begun, but the list has only those that were ended.
    // X is ended by the comma and Y by nothing, which gives a count of 2 and one argument. The
    // moded literal then stops after the comma, without a closing parenthesis.
    QTest::newRow("unclosed last argument")
        << QByteArray("rel(X,Y") << QByteArray("rel(") << qsizetype(2) << Texts{"X"} << false
        << Texts{"new"} << QByteArray("rel(new,");
    // Here not even the first argument is ended: the count is 1, the list is empty and only the
    // head is left to write.
    QTest::newRow("unclosed single argument")
        << QByteArray("rel(X") << QByteArray("rel(") << qsizetype(1) << Texts{} << false << Texts{}
        << QByteArray("rel(");
    // Empty parentheses hold one empty argument, not none, so a mode is still needed for it.
    QTest::newRow("no arguments") << QByteArray("p()") << QByteArray("p(") << qsizetype(1)
                                  << Texts{""} << true << Texts{"old"} << QByteArray("p(old)");
    QTest::newRow("no parenthesis") << QByteArray("flag") << QByteArray() << qsizetype(0) << Texts{}
                                    << false << Texts{} << QByteArray();
    // The head reaches up to the parenthesis, but the comma within it is still taken as a
    // separator. That makes two arguments, the first one empty, and calls for two modes.
    QTest::newRow("comma before the parenthesis")
        << QByteArray("a,b(X)") << QByteArray("a,b(") << qsizetype(2) << Texts{"", "X"} << true
        << Texts{"new", "old"} << QByteArray("a,b(new,old)");
}

void TestStartingAssertions::splitsArguments()
{
    QFETCH(QByteArray, literal);
    QFETCH(QByteArray, head);
    QFETCH(qsizetype, count);
    QFETCH(Texts, arguments);
    QFETCH(bool, closed);
    QFETCH(Texts, modes);
    QFETCH(QByteArray, moded);
    // The same split is checked field by field and then passed to modedLiteral. In the rows there
    // is one mode for each entry of arguments, which can be fewer than count when the literal
    // isn't closed.
    const LiteralArguments split = splitLiteralArguments(literal);
    QCOMPARE(split.head, head);
    QCOMPARE(split.count, count);
    QCOMPARE(split.arguments, arguments);
    QCOMPARE(split.closed, closed);
    QCOMPARE(modedLiteral(split, modes), moded);
}

void TestStartingAssertions::buildsStatementItemByItem()
{
    // The three parts are joined as they are, so an operator that needs blanks around it must
    // bring them, as " in " does below.
    const QByteArray first = assertionItem("color(old)", "=.", "red");
    QCOMPARE(first, "color(old)=.red");
    QByteArray statement = startingClauseAssertion("class(X)=.pos", {first});
    QCOMPARE(statement, "starting_clause(class(X)=.pos,[color(old)=.red]).");
    // The new item goes in before the closing "])." with a comma ahead of it, so the statement is
    // complete after every step.
    statement = withItemAppended(statement, assertionItem("size(new)", " in ", "[1..3]"));
    QCOMPARE(statement, "starting_clause(class(X)=.pos,[color(old)=.red,size(new) in [1..3]]).");
    QCOMPARE(withItemAppended(startingLiteralAssertion("c", {"x"}), "y"),
             "starting_literal(c,[x,y]).");
}

void TestStartingAssertions::rewritesTheListHead_data()
{
    QTest::addColumn<QByteArray>("statement");
    // The rows cast the form to int to match this column, and the test casts it back.
    QTest::addColumn<int>("form");
    QTest::addColumn<QByteArray>("rewritten");
    // The two texts differ in the head alone. Each serves as input and as expected result, so the
    // commas and parentheses in the list must come through untouched in both directions.
    const QByteArray clause = "starting_clause(c(X)=.p,[a(old)=.1,b(new)=.2]).";
    const QByteArray literal = "starting_literal(c(X)=.p,[a(old)=.1,b(new)=.2]).";
    QTest::newRow("clause to literal") << clause << int(StartingForm::Literal) << literal;
    QTest::newRow("literal to clause") << literal << int(StartingForm::Clause) << clause;
    QTest::newRow("clause stays") << clause << int(StartingForm::Clause) << clause;
    QTest::newRow("literal stays") << literal << int(StartingForm::Literal) << literal;
    QTest::newRow("empty") << QByteArray() << int(StartingForm::Literal) << QByteArray();
    // A number-of-literals statement has a number where the other two have a list, so this form
    // can't be reached by changing the head and the statement comes back as it was.
    QTest::newRow("number of literals") << clause << int(StartingForm::NumberOfLiterals) << clause;
    // The result starts at the new head; the "x " in front of the old one is dropped.
    QTest::newRow("text before the head")
        << QByteArray("x starting_clause(c,[a]).") << int(StartingForm::Literal)
        << QByteArray("starting_literal(c,[a]).");
}

void TestStartingAssertions::rewritesTheListHead()
{
    QFETCH(QByteArray, statement);
    QFETCH(int, form);
    QFETCH(QByteArray, rewritten);
    QCOMPARE(withListHead(statement, StartingForm(form)), rewritten);
}

void TestStartingAssertions::numberOfLiteralsOfValuedConcept_data()
{
    QTest::addColumn<QByteArray>("statement");
    // When this is false the two columns after it aren't compared.
    QTest::addColumn<bool>("found");
    QTest::addColumn<QByteArray>("conceptPart");
    QTest::addColumn<QByteArray>("number");
    QTest::newRow("usual") << QByteArray("starting_number_of_literals(class(X)=.pos,2).") << true
                           << QByteArray("class(X)=.pos") << QByteArray("2");
    // The commas in rel(X,Y) stand before the value, so the cut has to be at the comma that
    // follows "=.neg".
    QTest::newRow("arguments before the value")
        << QByteArray("starting_number_of_literals(rel(X,Y)=.neg,12).") << true
        << QByteArray("rel(X,Y)=.neg") << QByteArray("12");
    // The comma and the number are there, but without a value after the concept nothing is
    // returned.
    QTest::newRow("no value part") << QByteArray("starting_number_of_literals(class(X),2).")
                                   << false << QByteArray() << QByteArray();
    QTest::newRow("other statement") << QByteArray("starting_clause(class(X)=.pos,[a(old)=.1]).")
                                     << false << QByteArray() << QByteArray();
    // The statement still counts as found: with no comma to stop at, the concept part runs to the
    // end of the text and the number stays empty.
    QTest::newRow("no comma") << QByteArray("starting_number_of_literals(c=.p).") << true
                              << QByteArray("c=.p).") << QByteArray();
    // A missing closing parenthesis lets the number run to the end of the text.
    QTest::newRow("no closing parenthesis") << QByteArray("starting_number_of_literals(c=.p,3")
                                            << true << QByteArray("c=.p") << QByteArray("3");
    // The concept part begins 28 characters into the text, the length of the head with its
    // parenthesis. Two leading blanks shift the head by two, so its last characters, "s(", end up
    // in the concept part.
    QTest::newRow("text before the head") << QByteArray("  starting_number_of_literals(c=.p,3).")
                                          << true << QByteArray("s(c=.p") << QByteArray("3");
}

void TestStartingAssertions::numberOfLiteralsOfValuedConcept()
{
    QFETCH(QByteArray, statement);
    QFETCH(bool, found);
    QFETCH(QByteArray, conceptPart);
    QFETCH(QByteArray, number);
    const std::optional<NumberOfLiterals> parts = ::numberOfLiteralsOfValuedConcept(statement);
    // This has to come before the fields are read, because an empty optional has none; such a row
    // ends here.
    QCOMPARE(parts.has_value(), found);
    if (parts) {
        QCOMPARE(parts->conceptPart, conceptPart);
        QCOMPARE(parts->number, number);
    }
}

// These tests handle byte arrays only, so a QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(TestStartingAssertions)
#include "tst_startingassertions.moc"
