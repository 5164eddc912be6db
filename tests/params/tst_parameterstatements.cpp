/*
 * Checks how the text of a data file is taken apart, read and written again. splitDataFile comes
 * first and yields the bk statements, a parameter part and an object part; the readers then take
 * parameters, concepts and descriptor lines from the parameter part. composeDataFile joins that
 * part, a set of parameters, the bk statements and the object part into a new text. Tables and one
 * worked example pin single steps, a random test compares the split with a reference, and round
 * trips check that a saved text survives another save.
 */
#include "params/ParameterStatements.h"
#include "params/ReferenceSplit.h"
#include "params/StartingAssertions.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <functional>

using Texts = QList<QByteArray>;
// Qt's metatype system has to know the type before a test table can hold it in a column.
Q_DECLARE_METATYPE(LearningParameters)

namespace {

// Starts from default parameters and applies `change`, so a row names only the fields that differ
// from the defaults.
LearningParameters withParameters(const std::function<void(LearningParameters &)> &change)
{
    LearningParameters parameters;
    change(parameters);
    return parameters;
}

// Flags as "1" and "0" in the statement's order, so that a failure shows which one differs.
QByteArray flagText(const std::array<bool, LearningParameters::VerbosityFlagCount> &flags)
{
    QByteArray text;
    for (const bool flag : flags)
        text += flag ? '1' : '0';
    return text;
}

// The inverse of flagText: "01010" sets the second and fourth flag. `text` must have at least one
// character per flag, as the loop takes its length from the array and not from the text.
// Characters other than '1' mean off.
std::array<bool, LearningParameters::VerbosityFlagCount> flagsFrom(const char *text)
{
    std::array<bool, LearningParameters::VerbosityFlagCount> flags{};
    for (size_t i = 0; i < flags.size(); ++i)
        flags[i] = text[i] == '1';
    return flags;
}

// Makes line ends and other unprintable bytes visible in failure messages: CR LF appears as
// %0D%0A, while blanks and the punctuation of statements stay readable.
QByteArray shown(const QByteArray &text)
{
    return text.toPercentEncoding(" ()[],.=_%");
}

// Quoting the items keeps a list with one empty text, { "" }, distinct from an empty list, { }.
QByteArray shown(const Texts &texts)
{
    QByteArray text = "{";
    for (const QByteArray &item : texts)
        text += " \"" + shown(item) + "\"";
    return text + " }";
}

// A whole data file: comments, a concept list over two lines, descriptors, old parameter
// statements, bk statements in both parts (one with text before it), starting assertions of
// each form and of none, and objects. Line ends are given by `eol`.
QByteArray sampleDataFile(const QByteArray &eol)
{
    // The order and content differ on purpose from what a save writes: the starting clause stands
    // before the literal and the number, and unknown_statement and starting_point are not carried
    // over. The blanks in max_ps( 9 ) belong to the value and must survive.
    const QList<QByteArray> lines{
        "% Shapes task",
        "concept_list([class(X)=.pos,",
        "  class(X)=.neg]).",
        "",
        "descriptor(color(X),[red,green,blue],nominal,\"Colour\").",
        "descriptor(size(X),[1,2,3],linear,\"Size\").",
        "bk(bigger(X,Y)) :- size(X)>size(Y).",
        "% helper bk(same(X,X)).",
        "best_lef([[negcov,min,0.1],[poscov,max,0.5]]).",
        "ps_lef([[cost,min,1]]).",
        "maxstar(3).",
        "max_ps( 9 ).",
        "unknown_statement(1).",
        "verbosity(on,off,on,off,on).",
        "recursion(off).",
        "starting_clause(class(X)=.pos,[color(old)=.red,size(old) in [1,2]]).",
        "starting_literal(class(X)=.pos,[color(old)=.red]).",
        "starting_point(class(X)=.neg).",
        "starting_number_of_literals(class(X)=.pos,2).",
        "object(o1).",
        "color(o1)=.red.",
        "bk(heavier(X,Y)) :- weight(X)>weight(Y).",
        "class(o1)=.pos.",
        "object(o2).",
        "color(o2)=.blue.",
        "class(o2)=.neg.",
    };
    // join puts `eol` only between lines, so the last line needs its own.
    return lines.join(eol) + eol;
}

// Opens a file text and saves it with the parameters just read, as a user would who changes
// nothing. The parameter part is passed on as well, because the concept list and the descriptors
// are copied from it and are not part of LearningParameters.
QByteArray openAndSave(const QByteArray &fileText)
{
    const DataFileParts parts = splitDataFile(fileText);
    return composeDataFile(parts.parameterPart, readLearningParameters(parts.parameterPart),
                           parts.bkStatements, parts.objectPart);
}

} // namespace

// As several slots share their name with a tested function, calls from inside the class use `::`
// to reach the free function. The helpers above lie outside the class and can do without it.
class TestParameterStatements : public QObject
{
    Q_OBJECT

private slots:
    void splitDataFile_data();
    void splitDataFile();
    void splitMatchesRepeatedRemoval();
    void readLearningParameters_data();
    void readLearningParameters();
    void readConcepts_data();
    void readConcepts();
    void readDescriptorLines_data();
    void readDescriptorLines();
    void composeWorkedExample();
    void composeDataFile_data();
    void composeDataFile();
    void saveOfSavedFileIsUnchanged_data();
    void saveOfSavedFileIsUnchanged();
    void lfFileLosesNoStatementText();
    void sampleFilesSaveUnchanged_data();
    void sampleFilesSaveUnchanged();
    void startingAssertionForms_data();
    void startingAssertionForms();
};

void TestParameterStatements::splitDataFile_data()
{
    QTest::addColumn<QByteArray>("fileText");
    QTest::addColumn<Texts>("bkStatements");
    QTest::addColumn<QByteArray>("parameterPart");
    QTest::addColumn<QByteArray>("objectPart");

    // The object part begins with the first line that starts with object( and runs to the end of
    // the text; what stands before it is the parameter part. Line ends are kept as they are in
    // both.
    QTest::newRow("object line after parameters")
        << QByteArray("maxstar(3).\r\nobject(a).\r\ncolor(a)=.red.\r\n") << Texts{}
        << QByteArray("maxstar(3).\r\n") << QByteArray("object(a).\r\ncolor(a)=.red.\r\n");
    QTest::newRow("first object line counts, LF line ends")
        << QByteArray("a.\nobject(1).\nobject(2).\n") << Texts{} << QByteArray("a.\n")
        << QByteArray("object(1).\nobject(2).\n");
    QTest::newRow("object( inside a line is no object line")
        << QByteArray("a. object(x).\r\nobject(y).") << Texts{} << QByteArray("a. object(x).\r\n")
        << QByteArray("object(y).");
    // Without an object line the whole text becomes the object part and the parameter part stays
    // empty, so the readers then find no statements.
    QTest::newRow("no object line") << QByteArray("maxstar(3).\r\nfoo.\r\n") << Texts{}
                                    << QByteArray() << QByteArray("maxstar(3).\r\nfoo.\r\n");
    // Only LF, with or without a CR before it, ends a line. After a lone CR, object( is still
    // inside the first line.
    QTest::newRow("lone CR is no line end")
        << QByteArray("a.\robject(b).") << Texts{} << QByteArray() << QByteArray("a.\robject(b).");
    QTest::newRow("first line is an object line")
        << QByteArray("object(a).\r\ncolor(a)=.red.\r\nobject(b).\r\n") << Texts{} << QByteArray()
        << QByteArray("object(a).\r\ncolor(a)=.red.\r\nobject(b).\r\n");
    QTest::newRow("empty file") << QByteArray() << Texts{} << QByteArray() << QByteArray();

    // The bk statements of both parts end up in one list, in the order of the file and without
    // their line ends.
    QTest::newRow("bk in both parts")
        << QByteArray("concept_list([a]).\r\nbk(p(X)) :- q(X).\r\nobject(o).\r\n"
                      "bk(r(X)) :- s(X).\nclass(o)=.a.\r\n")
        << Texts{"bk(p(X)) :- q(X).", "bk(r(X)) :- s(X)."} << QByteArray("concept_list([a]).\r\n")
        << QByteArray("object(o).\r\nclass(o)=.a.\r\n");
    QTest::newRow("bk at the first character, last without line end")
        << QByteArray("bk(1).\r\na.\nobject(o).\r\nbk(2).") << Texts{"bk(1).", "bk(2)."}
        << QByteArray("a.\n") << QByteArray("object(o).\r\n");
    // A removal runs from bk( through the line end, so the text before it is joined to the next
    // line. Here object(a). then follows "% note " and no longer starts a line, which leaves the
    // text without an object line.
    QTest::newRow("text before bk( joins the next line")
        << QByteArray("maxstar(3).\r\n% note bk(x,y).\r\nobject(a).\r\n") << Texts{"bk(x,y)."}
        << QByteArray() << QByteArray("maxstar(3).\r\n% note object(a).\r\n");
    QTest::newRow("second bk( on a line goes with the first")
        << QByteArray("bk(1). bk(2).\r\nobject(o).") << Texts{"bk(1). bk(2)."} << QByteArray()
        << QByteArray("object(o).");
    // The search must also see text that a removal brings together. Taking out the first statement
    // and its line end turns the rest into xbk(2), a new bk( across the seam; removing that one
    // leaves xy.
    QTest::newRow("removal joins b and k(")
        << QByteArray("xb"
                      "bk(1)\r\n"
                      "k(2)\r\n"
                      "y")
        << Texts{"bk(1)", "bk(2)"} << QByteArray() << QByteArray("xy");
    QTest::newRow("removal joins bk and (")
        << QByteArray("abk"
                      "bk(1)\n"
                      "(2)\n"
                      "z")
        << Texts{"bk(1)", "bk(2)"} << QByteArray() << QByteArray("az");
    // Each removal can expose the next: bb and k(2) give bbk(2), then b and k(3) give bk(3), and
    // in the end only w is left. A search that goes on behind the seam would overlook the later
    // ones.
    QTest::newRow("joins in a chain")
        << QByteArray("bb"
                      "bk(1)\n"
                      "k(2)\n"
                      "k(3)\n"
                      "w")
        << Texts{"bk(1)", "bk(2)", "bk(3)"} << QByteArray() << QByteArray("w");
    // Once the bk line is gone, object(o). directly follows the line end of a. and is found as the
    // object line.
    QTest::newRow("removal forms an object line")
        << QByteArray("a.\nbk(1).\nobject(o).") << Texts{"bk(1)."} << QByteArray("a.\n")
        << QByteArray("object(o).");
    // A bk( at the very end still counts as a statement and is removed, though no text or line end
    // follows.
    QTest::newRow("bk( with nothing after it")
        << QByteArray("a.\r\nbk(") << Texts{"bk("} << QByteArray() << QByteArray("a.\r\n");
}

void TestParameterStatements::splitDataFile()
{
    QFETCH(QByteArray, fileText);
    QFETCH(Texts, bkStatements);
    QFETCH(QByteArray, parameterPart);
    QFETCH(QByteArray, objectPart);

    const DataFileParts parts = ::splitDataFile(fileText);
    // The lists are compared in their shown form, so a failure prints both with visible line ends.
    QCOMPARE(shown(parts.bkStatements), shown(bkStatements));
    QCOMPARE(parts.parameterPart, parameterPart);
    QCOMPARE(parts.objectPart, objectPart);
}

// Texts built from the pieces that make removals interact, so that seams, chains and line ends
// meet in every order.
void TestParameterStatements::splitMatchesRepeatedRemoval()
{
    // Besides whole keywords there are single letters and brackets, so that removals can form new
    // keywords, and all three kinds of line break.
    const QList<QByteArray> pieces{"b",    "k",  "(", "bk(",     "\n",
                                   "\r\n", "\r", "x", "object(", "\nobject("};
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    QRandomGenerator random(20261220);
    for (int round = 0; round < 50000; ++round) {
        QByteArray text;
        // bounded excludes its limit, so a text has 0 to 23 pieces; an empty text is among the
        // possible cases.
        const int count = random.bounded(24);
        for (int i = 0; i < count; ++i)
            text += pieces[random.bounded(int(pieces.size()))];
        const DataFileParts actual = ::splitDataFile(text);
        const DataFileParts expected = referenceSplitDataFile(text);
        if (actual != expected) {
            // QFAIL leaves the slot, so the first text that differs is reported and no later ones.
            // The text is printed in its shown form, since its line ends are what matters.
            QFAIL(qPrintable(
                "split differs for \"" + shown(text) + "\": " + shown(actual.bkStatements) + " \"" +
                shown(actual.objectPart) + "\" instead of " + shown(expected.bkStatements) + " \"" +
                shown(expected.objectPart) + "\""));
        }
    }
}

void TestParameterStatements::readLearningParameters_data()
{
    QTest::addColumn<QByteArray>("parameterPart");
    QTest::addColumn<LearningParameters>("expected");

    // The default values can be read off the save tests below: maxstar 5, consistent 1, max_ps 15,
    // the verbosity flags and recursion on, and no criteria.
    const LearningParameters defaults;
    QTest::newRow("no statements") << QByteArray("concept_list([class(X)=.pos]).\r\n% comment\r\n"
                                                 "descriptor(color(X),[red],nominal).\r\n")
                                   << defaults;
    QTest::newRow("empty parameter part") << QByteArray() << defaults;
    // The first keyword stands at position 0, which a search must tell apart from not being found.
    QTest::newRow("every statement, first at the first character")
        << QByteArray("maxstar(10).\r\nconsistent(0).\r\nmax_ps(20).\r\nrecursion(off).\r\n"
                      "verbosity(off,on,off,on,off).\r\n"
                      "best_lef([[poscov,max,0.5],[negcov,min,0.]]).\r\n"
                      "ps_lef([[cost,min,1]]).\r\n")
        << withParameters([](LearningParameters &p) {
               p.maxstar = "10";
               p.consistent = "0";
               p.max_ps = "20";
               p.recursion = false;
               p.verbosity = flagsFrom("01010");
               p.best_lef = {"poscov,max,0.5", "negcov,min,0."};
               p.ps_lef = {"cost,min,1"};
           });

    // Only the exact text "on" between the brackets turns recursion on. Another word, a blank,
    // capitals or an absent closing bracket turn it off, even though the default is on.
    const auto recursionOff = withParameters([](LearningParameters &p) { p.recursion = false; });
    QTest::newRow("recursion(on)") << QByteArray("recursion(on).\r\n") << defaults;
    QTest::newRow("recursion(off)") << QByteArray("recursion(off).\r\n") << recursionOff;
    QTest::newRow("recursion(yes)") << QByteArray("recursion(yes).\r\n") << recursionOff;
    QTest::newRow("recursion( on)") << QByteArray("recursion( on).\r\n") << recursionOff;
    QTest::newRow("recursion(ON)") << QByteArray("recursion(ON).\r\n") << recursionOff;
    QTest::newRow("recursion( without )") << QByteArray("recursion(on") << recursionOff;

    // The rows below fit one rule: each of the first four flags takes the text up to a comma, and
    // the last takes whatever remains before the bracket. A flag is on only if its text is exactly
    // "on". So in verbosity(on) the single word goes to the last flag, and a blank after a comma
    // turns the flag behind it off.
    const auto verbosity = [](const char *flags) {
        return withParameters([flags](LearningParameters &p) { p.verbosity = flagsFrom(flags); });
    };
    QTest::newRow("verbosity(on,off,on,off,on)")
        << QByteArray("verbosity(on,off,on,off,on).\r\n") << verbosity("10101");
    QTest::newRow("verbosity(on)") << QByteArray("verbosity(on).\r\n") << verbosity("00001");
    QTest::newRow("verbosity(on, on, on, on, on)")
        << QByteArray("verbosity(on, on, on, on, on).\r\n") << verbosity("10000");
    QTest::newRow("verbosity(on,on)") << QByteArray("verbosity(on,on).") << verbosity("10001");
    // The fifth flag receives the remaining text "on,on", which is not "on", so it is off.
    QTest::newRow("verbosity with six fields")
        << QByteArray("verbosity(on,on,on,on,on,on).") << verbosity("11110");
    // A statement without its closing bracket turns the flags off; it does not leave them at their
    // defaults.
    QTest::newRow("verbosity( without )")
        << QByteArray("verbosity(on,on,on,on,on") << verbosity("00000");

    QTest::newRow("maxstar( 7 ) keeps its blanks")
        << QByteArray("maxstar( 7 ).\r\n")
        << withParameters([](LearningParameters &p) { p.maxstar = " 7 "; });
    // A keyword is searched as plain text and its first occurrence counts, even in a comment line.
    // The 3 therefore wins over the 4.
    QTest::newRow("keyword inside other text comes first")
        << QByteArray("% maxstar(3)\r\nmaxstar(4).\r\n")
        << withParameters([](LearningParameters &p) { p.maxstar = "3"; });
    // A keyword that is present but not closed gives an empty value and not the default 5.
    QTest::newRow("no ) after keyword gives an empty value")
        << QByteArray("consistent(2).\r\nmaxstar(") << withParameters([](LearningParameters &p) {
               p.consistent = "2";
               p.maxstar = "";
           });
    // The value may run across a line end to the next closing bracket, so max_ps swallows the
    // start of the next statement. consistent is still found, because each keyword is searched in
    // the whole part.
    QTest::newRow("value runs to the first ) after it")
        << QByteArray("max_ps(5\r\nconsistent(2).\r\n")
        << withParameters([](LearningParameters &p) {
               p.max_ps = "5\r\nconsistent(2";
               p.consistent = "2";
           });

    QTest::newRow("best_lef([])") << QByteArray("best_lef([]).\r\n") << defaults;
    QTest::newRow("best_lef( without )") << QByteArray("best_lef([[poscov,max,0.5]]") << defaults;
    // Entries are expected to follow one another as `],[`. With a blank in between, the second
    // entry keeps its opening bracket and comes out as [negcov,min,0.
    QTest::newRow("blank between entries breaks the reading")
        << QByteArray("best_lef([[poscov,max,0.5], [negcov,min,0.]]).")
        << withParameters([](LearningParameters &p) {
               p.best_lef = {"poscov,max,0.5", "[negcov,min,0."};
           });
    // Names of criteria are not checked against a known set, and ps_lef is read without a best_lef
    // before it.
    QTest::newRow("unknown criterion kept, ps_lef alone")
        << QByteArray("ps_lef([[speed,max,0.3]]).")
        << withParameters([](LearningParameters &p) { p.ps_lef = {"speed,max,0.3"}; });
    QTest::newRow("list without inner brackets")
        << QByteArray("best_lef([a]).\r\nps_lef(x).\r\n") << defaults;
    // An empty entry stays in the list as an empty text, so the entry after it keeps its place.
    QTest::newRow("] at the start of an entry")
        << QByteArray("best_lef([],[a]]).") << withParameters([](LearningParameters &p) {
               p.best_lef = {"", "a"};
           });

    // An assertion runs from starting_ to the end of its line. The "% " before it is dropped, a
    // second starting_ on the same line belongs to the first, and text that fits no known form is
    // kept as well; sorting by form happens only on saving.
    QTest::newRow("starting_ lines of every form and of none")
        << QByteArray("starting_number_of_literals(class(X)=.pos,2).\r\n"
                      "% starting_ other starting_clause(x).\r\n"
                      "starting_literal(class(X)=.pos,[color(old)=.red]).\n"
                      "starting_clause(class(X)=.pos,[color(old)=.red,size(old) in [1,2]]).")
        << withParameters([](LearningParameters &p) {
               p.starting_assertions = {
                   "starting_number_of_literals(class(X)=.pos,2).",
                   "starting_ other starting_clause(x).",
                   "starting_literal(class(X)=.pos,[color(old)=.red]).",
                   "starting_clause(class(X)=.pos,[color(old)=.red,size(old) in [1,2]]).",
               };
           });
}

void TestParameterStatements::readLearningParameters()
{
    QFETCH(QByteArray, parameterPart);
    QFETCH(LearningParameters, expected);

    const LearningParameters actual = ::readLearningParameters(parameterPart);
    // Fields are compared one at a time so that a failure names the field that differs.
    QCOMPARE(actual.maxstar, expected.maxstar);
    QCOMPARE(actual.consistent, expected.consistent);
    QCOMPARE(actual.max_ps, expected.max_ps);
    QCOMPARE(actual.recursion, expected.recursion);
    QCOMPARE(flagText(actual.verbosity), flagText(expected.verbosity));
    QCOMPARE(shown(actual.best_lef), shown(expected.best_lef));
    QCOMPARE(shown(actual.ps_lef), shown(expected.ps_lef));
    QCOMPARE(shown(actual.starting_assertions), shown(expected.starting_assertions));
}

void TestParameterStatements::readConcepts_data()
{
    QTest::addColumn<QByteArray>("parameterPart");
    // An absent list and an empty one both have no concepts, so this column says which of the two
    // is meant; the function returns an optional for the same reason.
    QTest::addColumn<bool>("present");
    QTest::addColumn<Texts>("concepts");

    QTest::newRow("absent") << QByteArray("maxstar(5).\r\n") << false << Texts{};
    QTest::newRow("two concepts") << QByteArray("concept_list([class(X)=.pos,rel(X,Y)=.neg]).\r\n")
                                  << true << Texts{"class(X)=.pos", "rel(X,Y)=.neg"};
    QTest::newRow("keyword inside other text comes first")
        << QByteArray("% concept_list([a]).\r\nconcept_list([b]).\r\n") << true << Texts{"a"};
    // Line breaks inside the list are taken out, but blanks at the start of a continued line stay
    // part of the concept.
    QTest::newRow("over several lines, not trimmed")
        << QByteArray("concept_list([class(X)=.pos,\r\n   rel(X,Y)=.neg,\r\nbig(X)=.yes]).\r\n")
        << true << Texts{"class(X)=.pos", "   rel(X,Y)=.neg", "big(X)=.yes"};
    QTest::newRow("over several lines, LF") << QByteArray("concept_list([a(X)=.p,\nb(X)=.q]).\n")
                                            << true << Texts{"a(X)=.p", "b(X)=.q"};
    // A comma separates concepts only if the next character is neither an upper-case letter nor an
    // underscore, since those begin variables. That keeps rel(X,Y) and rel(X,_) whole while the
    // comma before c splits.
    QTest::newRow("variables after commas stay in their concept")
        << QByteArray("concept_list([rel(X,Y)=.pos,rel(X,_)=.neg,c=.1]).") << true
        << Texts{"rel(X,Y)=.pos", "rel(X,_)=.neg", "c=.1"};
    // No comma stands before the first concept, so its capital letter causes no joining.
    QTest::newRow("only concept begins upper-case")
        << QByteArray("concept_list([Big(X)=.q]).") << true << Texts{"Big(X)=.q"};
    // With the line breaks gone, the last comma is followed by a capital B and reads like one
    // before a variable, so the last two concepts become one text.
    QTest::newRow("last concept after a line break begins upper-case")
        << QByteArray("concept_list([a(X)=.p,\r\nb(X)=.q,\r\nBig(X)=.r]).\r\n") << true
        << Texts{"a(X)=.p", "b(X)=.q,Big(X)=.r"};
    QTest::newRow("last concept begins with _")
        << QByteArray("concept_list([p(X)=.a,\n_q(X)=.b]).") << true << Texts{"p(X)=.a,_q(X)=.b"};
    // The byte 0xE9 is neither an upper-case ASCII letter nor an underscore, so the comma before
    // it separates.
    QTest::newRow("comma before a high byte separates")
        << QByteArray("concept_list([a=.1,\xe9=.2]).") << true << Texts{"a=.1", "\xe9=.2"};
    // A comma with nothing behind it separates nothing and stays with the last concept.
    QTest::newRow("trailing comma stays")
        << QByteArray("concept_list([a,b,]).") << true << Texts{"a", "b,"};
    QTest::newRow("empty list") << QByteArray("concept_list([]).\r\n") << true << Texts{};
    // Without a closing `).` the list ends with its own line, so maxstar( on the next line is not
    // drawn in. The square bracket then remains in the last concept.
    QTest::newRow("no ). after keyword takes its line")
        << QByteArray("concept_list([a,b])\r\nmaxstar(5)\r\n") << true << Texts{"a", "b]"};
    QTest::newRow("keyword at the end") << QByteArray("concept_list(") << true << Texts{};
}

void TestParameterStatements::readConcepts()
{
    QFETCH(QByteArray, parameterPart);
    QFETCH(bool, present);
    QFETCH(Texts, concepts);

    const std::optional<Texts> actual = ::readConcepts(parameterPart);
    QCOMPARE(actual.has_value(), present);
    // The concepts can be read only when the optional holds a value; for an absent list the check
    // above is enough.
    if (actual)
        QCOMPARE(shown(*actual), shown(concepts));
}

void TestParameterStatements::readDescriptorLines_data()
{
    QTest::addColumn<QByteArray>("parameterPart");
    QTest::addColumn<Texts>("lines");

    QTest::newRow("none") << QByteArray("maxstar(5).\r\n") << Texts{};
    // A line is taken from its descriptor( onward, so the comment sign before the second one is
    // dropped, and the line end is left out in each of the three cases.
    QTest::newRow("CR LF, LF and no line end")
        << QByteArray("descriptor(color(X),[red,green],nominal,\"Colour\").\r\n"
                      "% descriptor(size(X),[1,2],linear).\n"
                      "descriptor(shape(X),[a],nominal).")
        << Texts{"descriptor(color(X),[red,green],nominal,\"Colour\").",
                 "descriptor(size(X),[1,2],linear).", "descriptor(shape(X),[a],nominal)."};
    // The result has one item per line and not per statement: two descriptors on a line stay
    // together.
    QTest::newRow("two on one line")
        << QByteArray("descriptor(a(X),[1],n). descriptor(b(X),[1],n).\r\n"
                      "descriptor(c(X),[1],n).\r\n")
        << Texts{"descriptor(a(X),[1],n). descriptor(b(X),[1],n).", "descriptor(c(X),[1],n)."};
}

void TestParameterStatements::readDescriptorLines()
{
    QFETCH(QByteArray, parameterPart);
    QFETCH(Texts, lines);

    QCOMPARE(shown(::readDescriptorLines(parameterPart)), shown(lines));
}

// Saves one complete file with changed parameters, to fix the order of the statements and the
// place of the blank lines.
void TestParameterStatements::composeWorkedExample()
{
    const QByteArray fileText = "% Shapes task\r\n"
                                "concept_list([class(X)=.pos,class(X)=.neg]).\r\n"
                                "\r\n"
                                "descriptor(color(X),[red,green,blue],nominal,\"Colour\").\r\n"
                                "descriptor(size(X),[1,2,3],linear,\"Size\").\r\n"
                                "\r\n"
                                "best_lef([[negcov,min,0.1]]).\r\n"
                                "ps_lef([[cost,min,1]]).\r\n"
                                "maxstar(3).\r\n"
                                "unknown_statement(1).\r\n"
                                "verbosity(off,off,off,off,off).\r\n"
                                "recursion(off).\r\n"
                                "object(o1).\r\n"
                                "color(o1)=.red.\r\n"
                                "class(o1)=.pos.\r\n";
    // The parameters start from defaults and are not read from the file. Its maxstar(3),
    // recursion(off) and both criterion lists must therefore give way to maxstar(5), recursion(on)
    // and the one new criterion, and ps_lef disappears because its list is empty.
    LearningParameters parameters;
    parameters.verbosity = flagsFrom("11001");
    parameters.best_lef = {"poscov,max,0.5"};
    const DataFileParts parts = ::splitDataFile(fileText);

    const QByteArray text =
        ::composeDataFile(parts.parameterPart, parameters, parts.bkStatements, parts.objectPart);

    // Line ends are left out here. The empty last item stands for what split returns after the
    // final LF.
    const QList<QByteArray> expected{
        "concept_list([class(X)=.pos,class(X)=.neg]).",
        "",
        "descriptor(color(X),[red,green,blue],nominal,\"Colour\").",
        "descriptor(size(X),[1,2,3],linear,\"Size\").",
        "",
        "best_lef([[poscov,max,0.5]]).",
        "maxstar(5).",
        "consistent(1).",
        "max_ps(15).",
        "",
        "verbosity(on,on,off,off,on).",
        "",
        "recursion(on).",
        "",
        "object(o1).",
        "color(o1)=.red.",
        "class(o1)=.pos.",
        "",
    };
    const QList<QByteArray> lines = text.split('\n');
    // Splitting at LF leaves a CR on each line but the last, so it is added to the expected lines.
    // The loop stops at the shorter list, and the counts are compared only afterwards, so that a
    // failure shows the first line that differs and not just two numbers.
    for (qsizetype i = 0; i < qMin(lines.size(), expected.size()); ++i)
        QCOMPARE(lines[i], i + 1 < expected.size() ? expected[i] + '\r' : expected[i]);
    QCOMPARE(lines.size(), expected.size());
}

void TestParameterStatements::composeDataFile_data()
{
    QTest::addColumn<QByteArray>("parameterPart");
    QTest::addColumn<LearningParameters>("parameters");
    QTest::addColumn<Texts>("bkStatements");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray defaultBlock = "maxstar(5).\r\nconsistent(1).\r\nmax_ps(15).\r\n\r\n"
                                    "verbosity(on,on,on,on,on).\r\n\r\nrecursion(on).\r\n\r\n";
    const LearningParameters defaults;

    // The three line ends are written even with nothing to carry over: one for the absent concept
    // list and one blank line on each side of the empty descriptor block.
    QTest::newRow("nothing to carry over")
        << QByteArray() << defaults << Texts{} << "\r\n\r\n\r\n" + defaultBlock;
    // The list is copied from its keyword to the end of the line on which it closes. Its inner
    // line breaks and the comment behind it stay, the text in front of it and the lines after it
    // do not.
    QTest::newRow("concept list over lines kept, text around it dropped")
        << QByteArray("% c concept_list([a(X)=.p,\r\nb(X)=.q]). % end\r\nmore\r\n") << defaults
        << Texts{} << "concept_list([a(X)=.p,\r\nb(X)=.q]). % end\r\n\r\n\r\n" + defaultBlock;
    QTest::newRow("concept list without ). keeps its line")
        << QByteArray("concept_list([a])\r\nnext\r\n") << defaults << Texts{}
        << "concept_list([a])\r\n\r\n\r\n" + defaultBlock;
    // Descriptor lines are written with CR LF whatever they had before, and lines between them are
    // dropped.
    QTest::newRow("descriptors, LF line ends")
        << QByteArray("descriptor(a(X),[1],n).\n% x\ndescriptor(b(X),[2],n).\n") << defaults
        << Texts{}
        << "\r\n\r\ndescriptor(a(X),[1],n).\r\ndescriptor(b(X),[2],n).\r\n\r\n" + defaultBlock;
    // Values are written without any check: an empty one gives maxstar(). and the blanks in " 7 "
    // stay.
    QTest::newRow("values as they stand, ps_lef, everything off")
        << QByteArray() << withParameters([](LearningParameters &p) {
               p.maxstar = "";
               p.consistent = " 7 ";
               p.max_ps = "x";
               p.recursion = false;
               p.verbosity = flagsFrom("00000");
               p.ps_lef = {"cost,min,1", "range,max,0.2"};
           })
        << Texts{}
        << QByteArray("\r\n\r\n\r\nps_lef([[cost,min,1],[range,max,0.2]]).\r\n\r\n"
                      "maxstar().\r\nconsistent( 7 ).\r\nmax_ps(x).\r\n\r\n"
                      "verbosity(off,off,off,off,off).\r\n\r\nrecursion(off).\r\n\r\n");
    // best_lef comes before ps_lef, and the blank line belongs to ps_lef. In the worked example,
    // which has only best_lef, maxstar follows directly.
    QTest::newRow("both criterion lists")
        << QByteArray() << withParameters([](LearningParameters &p) {
               p.best_lef = {"poscov,max,0.5", "negcov,min,0."};
               p.ps_lef = {"cost,min,1"};
           })
        << Texts{}
        << "\r\n\r\n\r\nbest_lef([[poscov,max,0.5],[negcov,min,0.]]).\r\n"
           "ps_lef([[cost,min,1]]).\r\n\r\n" +
               defaultBlock;
    // Numbers come first, then literals, then clauses, and within a group the given order holds.
    // starting_point fits no group and is left out.
    QTest::newRow("starting assertions grouped by form")
        << QByteArray() << withParameters([](LearningParameters &p) {
               p.starting_assertions = {
                   "starting_clause(c=.1,[a(old)=.x]).", "starting_literal(c=.1,[b(new)=.y]).",
                   "starting_point(c=.1).", "starting_number_of_literals(c=.1,1).",
                   "starting_literal(c=.2,[b(old) in [1,2]])."};
           })
        << Texts{}
        << "\r\n\r\n\r\n" + defaultBlock +
               "starting_number_of_literals(c=.1,1).\r\n\r\n"
               "starting_literal(c=.1,[b(new)=.y]).\r\nstarting_literal(c=.2,[b(old) in [1,2]])."
               "\r\n\r\n"
               "starting_clause(c=.1,[a(old)=.x]).\r\n\r\n";
    // Once the list has an assertion, each of the three groups ends with a blank line even if
    // nothing was written for it. Here one stands before the literal for the numbers, and one
    // after it for the clauses.
    QTest::newRow("empty groups still closed")
        << QByteArray() << withParameters([](LearningParameters &p) {
               p.starting_assertions = {"starting_literal(c=.1,[b(new)=.y])."};
           })
        << Texts{}
        << "\r\n\r\n\r\n" + defaultBlock + "\r\nstarting_literal(c=.1,[b(new)=.y]).\r\n\r\n\r\n";
    // The list is not empty, so the three blank lines appear although no assertion is written.
    // With an empty list, as in the rows that use the defaults, they are absent.
    QTest::newRow("only unknown starting_ lines")
        << QByteArray() << withParameters([](LearningParameters &p) {
               p.starting_assertions = {"starting_point(c=.1)."};
           })
        << Texts{} << "\r\n\r\n\r\n" + defaultBlock + "\r\n\r\n\r\n";
    QTest::newRow("bk statements")
        << QByteArray() << defaults << Texts{"bk(a).", "bk(b) :- c."}
        << "\r\n\r\n\r\n" + defaultBlock + "bk(a).\r\nbk(b) :- c.\r\n\r\n";
}

void TestParameterStatements::composeDataFile()
{
    QFETCH(QByteArray, parameterPart);
    QFETCH(LearningParameters, parameters);
    QFETCH(Texts, bkStatements);
    QFETCH(QByteArray, expected);

    // The object part has no final line end, so the comparison also shows that a save appends it
    // as it is and adds nothing.
    const QByteArray objectPart = "object(o).\r\nclass(o)=.pos.";
    QCOMPARE(::composeDataFile(parameterPart, parameters, bkStatements, objectPart),
             expected + objectPart);
}

void TestParameterStatements::saveOfSavedFileIsUnchanged_data()
{
    QTest::addColumn<QByteArray>("fileText");

    QTest::newRow("CR LF") << sampleDataFile("\r\n");
    QTest::newRow("LF") << sampleDataFile("\n");
    // The first save adds the default statements to such a file; the second must then find them
    // and change nothing.
    QTest::newRow("no statements") << QByteArray("% only a comment\r\nobject(o).\r\n");
}

void TestParameterStatements::saveOfSavedFileIsUnchanged()
{
    QFETCH(QByteArray, fileText);

    // The first save may reorder or drop statements and change line ends, so its result is not
    // compared with the input. What must hold is that saving that result again gives the same
    // bytes.
    const QByteArray saved = openAndSave(fileText);
    QCOMPARE(openAndSave(saved), saved);
}

// Every statement that a save carries over comes back byte for byte when its lines end in a
// lone LF; the parameter statements come back with the values they had.
void TestParameterStatements::lfFileLosesNoStatementText()
{
    const QByteArray fileText = sampleDataFile("\n");
    const DataFileParts before = ::splitDataFile(fileText);
    const LearningParameters parametersBefore = ::readLearningParameters(before.parameterPart);
    const QByteArray saved = ::composeDataFile(before.parameterPart, parametersBefore,
                                               before.bkStatements, before.objectPart);

    const DataFileParts after = ::splitDataFile(saved);
    // The line break inside the concept list stays a lone LF, while the end of the statement
    // becomes CR LF.
    QVERIFY(saved.startsWith("concept_list([class(X)=.pos,\n  class(X)=.neg]).\r\n"));
    // For an absent list the substitute text makes the comparison fail with a readable message,
    // where reading an empty optional would be undefined.
    QCOMPARE(shown(::readConcepts(after.parameterPart).value_or(Texts{"absent"})),
             shown(Texts{"class(X)=.pos", "  class(X)=.neg"}));
    QCOMPARE(shown(::readDescriptorLines(after.parameterPart)),
             shown(Texts{"descriptor(color(X),[red,green,blue],nominal,\"Colour\").",
                         "descriptor(size(X),[1,2,3],linear,\"Size\")."}));
    // The text "% helper " in front of the second statement is not part of it, and the statement
    // from the object part comes last.
    QCOMPARE(shown(after.bkStatements),
             shown(Texts{"bk(bigger(X,Y)) :- size(X)>size(Y).", "bk(same(X,X)).",
                         "bk(heavier(X,Y)) :- weight(X)>weight(Y)."}));
    QCOMPARE(after.objectPart, before.objectPart);

    const LearningParameters parametersAfter = ::readLearningParameters(after.parameterPart);
    QCOMPARE(shown(parametersAfter.starting_assertions),
             shown(Texts{"starting_number_of_literals(class(X)=.pos,2).",
                         "starting_literal(class(X)=.pos,[color(old)=.red]).",
                         "starting_clause(class(X)=.pos,[color(old)=.red,size(old) in [1,2]])."}));
    // Saving regroups the starting assertions and drops starting_point, so this field was checked
    // separately above and is taken over here. The remaining fields must be equal to those read
    // before the save.
    LearningParameters expected = parametersBefore;
    expected.starting_assertions = parametersAfter.starting_assertions;
    QVERIFY(parametersAfter == expected);
    QCOMPARE(parametersAfter.max_ps, QByteArray(" 9 "));
}

// The sample data files keep their statements in the order a save writes them, so a save
// without a change gives each of them back byte for byte.
void TestParameterStatements::sampleFilesSaveUnchanged_data()
{
    QTest::addColumn<QString>("path");

    // The folder is a string literal set when the test is built, as QStringLiteral accepts nothing
    // else.
    const QDir examples(QStringLiteral(ONDREL_EXAMPLES_DIR));
    const QStringList names = examples.entryList({QStringLiteral("*.dat")}, QDir::Files);
    // An empty or absent folder gives no names; the test is then reported as skipped and not as
    // failed.
    if (names.isEmpty())
        QSKIP("no sample data files");
    for (const QString &name : names)
        QTest::newRow(qPrintable(name)) << examples.filePath(name);
}

void TestParameterStatements::sampleFilesSaveUnchanged()
{
    QFETCH(QString, path);

    QFile file(path);
    // The file is opened without text mode, so CR LF is not translated and the comparison is truly
    // byte for byte.
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.errorString()));
    const QByteArray fileText = file.readAll();
    // Makes sure that the split found an object line and the readers a concept list, so a file of
    // another kind is reported here. Without an object line the parameter part would be empty.
    QVERIFY(::readConcepts(::splitDataFile(fileText).parameterPart).has_value());
    // QVERIFY reports only that the texts differ and does not print the files.
    QVERIFY(openAndSave(fileText) == fileText);
}

void TestParameterStatements::startingAssertionForms_data()
{
    // The column holds finished statements: the builder functions run while the table is being
    // filled, and the slot only compares.
    QTest::addColumn<QByteArray>("statement");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("number of literals")
        << startingNumberOfLiteralsAssertion("class(X)=.pos", "0")
        << QByteArray("starting_number_of_literals(class(X)=.pos,0).");
    // Conditions are joined by a comma without a blank. The comma and the blanks inside a
    // condition such as rel(new,old) in [1,2] are left alone.
    QTest::newRow("starting literal")
        << startingLiteralAssertion("class(X)=.pos", {"color(old)=.red", "rel(new,old) in [1,2]"})
        << QByteArray("starting_literal(class(X)=.pos,[color(old)=.red,rel(new,old) in [1,2]]).");
    QTest::newRow("starting clause")
        << startingClauseAssertion("class(X)=.pos", {"color(old)=.red"})
        << QByteArray("starting_clause(class(X)=.pos,[color(old)=.red]).");
}

void TestParameterStatements::startingAssertionForms()
{
    QFETCH(QByteArray, statement);
    QFETCH(QByteArray, expected);

    QCOMPARE(statement, expected);
}

// No application object is created, so the tests must stay free of anything that needs one.
QTEST_APPLESS_MAIN(TestParameterStatements)
#include "tst_parameterstatements.moc"
