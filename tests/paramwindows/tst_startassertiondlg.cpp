/*
 * Drives the starting assertion dialog and its argument mode dialog through real widgets, as a
 * user would, and checks the statement bytes they produce. A test builds the dialog from a
 * concept, a parameter part and a current number, clicks a choice, adds literals and presses OK or
 * leaves by another way. Messages and nested modal dialogs go to a ScriptedUi, which has to exist
 * before the click that raises them. Its modal handler answers the argument questions, so "Add"
 * runs to its end within a single click. Results are read both from the statement field and from
 * statement(), which also has to hold after the dialog has closed.
 */
#include "paramwindows/CArgModeDlg.h"
#include "paramwindows/CStartAssertionDlg.h"
#include "platform/DataExchange.h"
#include "platform/Messages.h"
#include "support/ScriptedUi.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using Ids = QList<int>;

namespace {

using Dlg = CStartAssertionDlg;

// Reappears unchanged in the head of the expected statements, as in
// "starting_clause(class(X)=.pos,[...]).", so a change here has to be made in those strings too.
const QByteArray conceptText = "class(X)=.pos";

// Descriptors out of order, one twice, one with a comma inside its last field.
const QByteArray parameterPart = "concept_list([class(X)=.pos]).\r\n"
                                 "descriptor(size(X),object,linear).\r\n"
                                 "descriptor(color(X),object,nominal).\r\n"
                                 "descriptor(rel(X,Y),relation,nominal).\r\n"
                                 "descriptor(Area(X),interval(0,9),linear).\r\n"
                                 "descriptor(color(X),object,nominal).\r\n"
                                 "maxstar(5).\r\n";

// Expected when OK finds fewer literals in a starting clause than the current number; the dialog
// stays open and keeps the statement.
const QString lessMessage = QStringLiteral(
    "The number of literals specified in such assertion is less \nthan the number in "
    "starting_number_of_literals assertion.\n\nPlease, complete the definition or\npress "
    "<Cancel> to close the current window.");
// Expected when OK finds too many literals; the dialog stays open here too, but the statement is
// emptied.
const QString moreMessage = QStringLiteral(
    "The number of literals specified in such assertion is more \nthan the number in "
    "starting_number_of_literals assertion.\n\nPlease, specify this assertion with the exact "
    "number of literals or\npress <Cancel> to close the current window.");
const QString noLiteralMessage = QStringLiteral("Literal to add not specified");
const QString noValueMessage = QStringLiteral(
    "It is impossible to add a literal to a starting assertion without specifying the value.");

// Stops the whole test program when the id is not found with the wanted type, so callers use the
// result without a null check. The default type serves where only QWidget members are needed, such
// as isEnabled().
template <class T = QWidget> T *control(const QWidget &dlg, int id)
{
    T *found = findControl<T>(&dlg, id);
    if (!found)
        qFatal("no control %d", id);
    return found;
}

// Works through QAbstractButton, so the same call serves push buttons and radio buttons. A
// disabled button ignores click(), so a wrongly disabled control shows up as a result that did not
// change.
void click(const QWidget &dlg, int id)
{
    control<QAbstractButton>(dlg, id)->click();
}

// Replaces the whole content of the field by means of key events, so that the field's own input
// handling takes part.
void type(QLineEdit *edit, const QString &text)
{
    edit->selectAll();
    // Deleting is a step of its own because an empty text sends no further keys and must still
    // leave the field empty.
    QTest::keyClick(edit, Qt::Key_Delete);
    // Key clicks carry ASCII only; other text comes in as an input method would put it.
    bool ascii = true;
    // An empty text counts as ASCII.
    for (const QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii)
        QTest::keyClicks(edit, text);
    else
        edit->insert(text);
}

QString statementShown(const Dlg &dlg)
{
    return control<QLineEdit>(dlg, Dlg::StatementEdit)->text();
}

// The user's side of the argument mode dialogs: answers "new", "old" or "escape" in turn and
// notes each question as "position type".
struct ModeAnswers
{
    // The handler stored in the ui captures this object's address, so the object must stay in
    // place and outlive any dialog the ui may still be asked to run.
    explicit ModeAnswers(ScriptedUi &ui)
    {
        ui.modalHandler = [this](QDialog *shown) {
            auto *ask = qobject_cast<CArgModeDlg *>(shown);
            // Any other kind of dialog is turned down without being noted in `asked`.
            if (!ask)
                return int(QDialog::Rejected);
            // The handler takes the place of a modal run, so it shows the dialog itself before
            // sending input to it.
            ask->show();
            asked << control<QLineEdit>(*ask, CArgModeDlg::PositionEdit)->text() + ' ' +
                         control<QLineEdit>(*ask, CArgModeDlg::TypeEdit)->text();
            // Once the list is used up the answer is "old", which is why tests that set no answers
            // expect "(old)" in their literals.
            const QString answer = answers.isEmpty() ? QStringLiteral("old") : answers.takeFirst();
            if (answer == u"escape")
                QTest::keyClick(ask, Qt::Key_Escape);
            else
                click(*ask, answer == u"new" ? CArgModeDlg::NewButton : CArgModeDlg::OldButton);
            return ask->result();
        };
    }

    // Taken from the front, one for each question; must be filled before "Add" is pressed.
    QStringList answers;
    // Grows in the order of the questions, for example "1/2 X" and then "2/2 Y" for rel(X,Y).
    QStringList asked;
};

// The dialog shown for the concept with `currentNumber`, the choice `choiceId` clicked when
// given, its argument modes answered from `modes`.
struct Opened
{
    // A choiceId of 0 leaves the choice as the dialog opens with it.
    explicit Opened(const QByteArray &currentNumber, int choiceId = 0)
        : dlg(conceptText, parameterPart, currentNumber)
    {
        dlg.show();
        if (choiceId != 0)
            click(dlg, choiceId);
    }

    // The order of these members matters: `modes` takes a reference to `ui`, both are in place
    // before the dialog is built, and the dialog is destroyed first. The tests also unpack them in
    // this order with structured bindings.
    ScriptedUi ui;
    ModeAnswers modes{ui};
    Dlg dlg;
};

// Chooses the literal, operator and value as a user does, then presses "Add".
void add(const Dlg &dlg, const QString &literal, const QString &value,
         const QString &op = QStringLiteral("=."))
{
    auto *literals = control<QComboBox>(dlg, Dlg::LiteralCombo);
    // findText gives -1 for a text that is not in the list, which would clear the selection. Of
    // two equal entries the first is taken.
    literals->setCurrentIndex(literals->findText(literal));
    auto *operators = control<QComboBox>(dlg, Dlg::OperatorCombo);
    // The operator must be given with its blanks, " in " and not "in", because the entry is looked
    // up by its exact text.
    operators->setCurrentIndex(operators->findText(op));
    type(control<QLineEdit>(dlg, Dlg::ValueEdit), value);
    click(dlg, Dlg::AddButton);
}

// The ids come out in the order of the list below, and QCOMPARE compares them in order, so
// expected lists must follow it. The read-only fields, OK and Cancel are not looked at.
Ids enabledIds(const Dlg &dlg)
{
    Ids ids;
    for (const int id :
         {Dlg::NumberChoice, Dlg::LiteralChoice, Dlg::ClauseChoice, Dlg::DecreaseButton,
          Dlg::NumberEdit, Dlg::IncreaseButton, Dlg::LiteralCombo, Dlg::OperatorCombo,
          Dlg::ValueEdit, Dlg::AddButton, Dlg::StatementEdit}) {
        if (control(dlg, id)->isEnabled())
            ids << id;
    }
    return ids;
}

// Gives 0 for the number, 1 for the literal, 2 for the clause and -1 while none is checked.
int checkedChoice(const Dlg &dlg)
{
    const int ids[] = {Dlg::NumberChoice, Dlg::LiteralChoice, Dlg::ClauseChoice};
    for (int i = 0; i < 3; ++i) {
        if (control<QRadioButton>(dlg, ids[i])->isChecked())
            return i;
    }
    return -1;
}

} // namespace

// Qt Test pairs a slot with the one of the same name ending in _data and runs it once for each row
// filled in there. Dialogs are local to a run, so no state passes from one row to the next.
class TestStartAssertionDlg : public QObject
{
    Q_OBJECT

private slots:
    void opensWithSortedLiteralsAndNoneChosen();
    void opensForTheCurrentNumber_data();
    void opensForTheCurrentNumber();
    void choicesEnableTheirControls();
    void numberOfLiteralsAtOk_data();
    void numberOfLiteralsAtOk();
    void startingClauseMustMatchTheCurrentNumber_data();
    void startingClauseMustMatchTheCurrentNumber();
    void startingLiteralClosesWithAnyCount_data();
    void startingLiteralClosesWithAnyCount();
    void addNeedsLiteralAndValue();
    void changingTheChoiceRewritesTheHead();
    void asksTheModeOfEachArgument_data();
    void asksTheModeOfEachArgument();
    void keepsTheFileEncoding_data();
    void keepsTheFileEncoding();
    void cancellingEmptiesTheStatement_data();
    void cancellingEmptiesTheStatement();
    void argumentModeDialog_data();
    void argumentModeDialog();
    void showsItsControlsInTemplateOrder();
    void argumentModeDialogShowsItsControlsInTemplateOrder();
};

// Only the descriptors reach the list, not concept_list or maxstar. The repeated color(X) stays
// twice, and the comma in interval(0,9) does not disturb the name Area(X).
void TestStartAssertionDlg::opensWithSortedLiteralsAndNoneChosen()
{
    Dlg dlg(conceptText, parameterPart, "2");
    dlg.show();
    auto *literals = control<QComboBox>(dlg, Dlg::LiteralCombo);
    QStringList items;
    for (int i = 0; i < literals->count(); ++i)
        items << literals->itemText(i);
    QCOMPARE(items, (QStringList{"Area(X)", "color(X)", "color(X)", "rel(X,Y)", "size(X)"}));
    // No literal is preselected, so pressing "Add" straight away has no literal to work with,
    // whereas the operator starts at "=.".
    QCOMPARE(literals->currentIndex(), -1);
    auto *operators = control<QComboBox>(dlg, Dlg::OperatorCombo);
    QCOMPARE(operators->count(), 2);
    QCOMPARE(operators->itemText(0), "=.");
    QCOMPARE(operators->itemText(1), " in ");
    QCOMPARE(operators->currentIndex(), 0);
    QCOMPARE(control<QLineEdit>(dlg, Dlg::ConceptEdit)->text(), "class(X)=.pos");
    QCOMPARE(control<QLineEdit>(dlg, Dlg::CurrentNumberEdit)->text(), "2");
    QCOMPARE(control<QLineEdit>(dlg, Dlg::NumberEdit)->text(), "0");
    QVERIFY(statementShown(dlg).isEmpty());
}

// Without a current number only the number can be defined, so that choice is already checked and
// the other two are disabled. With one, all three choices are open, none is checked, and the
// controls below them wait for a choice.
void TestStartAssertionDlg::opensForTheCurrentNumber_data()
{
    QTest::addColumn<QByteArray>("currentNumber");
    QTest::addColumn<int>("checked");
    QTest::addColumn<Ids>("enabled");
    QTest::newRow("no current number")
        << QByteArray() << 0
        << Ids{Dlg::NumberChoice, Dlg::DecreaseButton, Dlg::NumberEdit, Dlg::IncreaseButton};
    QTest::newRow("current number")
        << QByteArray("2") << -1 << Ids{Dlg::NumberChoice, Dlg::LiteralChoice, Dlg::ClauseChoice};
}

void TestStartAssertionDlg::opensForTheCurrentNumber()
{
    QFETCH(QByteArray, currentNumber);
    QFETCH(int, checked);
    QFETCH(Ids, enabled);
    Dlg dlg(conceptText, parameterPart, currentNumber);
    dlg.show();
    QCOMPARE(checkedChoice(dlg), checked);
    QCOMPARE(enabledIds(dlg), enabled);
}

void TestStartAssertionDlg::choicesEnableTheirControls()
{
    Dlg dlg(conceptText, parameterPart, "2");
    dlg.show();
    const Ids choices{Dlg::NumberChoice, Dlg::LiteralChoice, Dlg::ClauseChoice};
    const Ids listControls{Dlg::LiteralCombo, Dlg::OperatorCombo, Dlg::ValueEdit, Dlg::AddButton,
                           Dlg::StatementEdit};
    // Literal and clause use the same controls, so going from one to the other must leave the
    // enabled set unchanged.
    for (const int id : {Dlg::LiteralChoice, Dlg::ClauseChoice}) {
        click(dlg, id);
        QCOMPARE(enabledIds(dlg), choices + listControls);
    }
    click(dlg, Dlg::NumberChoice);
    const Ids numberControls{Dlg::DecreaseButton, Dlg::NumberEdit, Dlg::IncreaseButton};
    // Going back to the number must also disable the list controls that the clause choice enabled,
    // not just enable its own.
    QCOMPARE(enabledIds(dlg), choices + numberControls);
}

void TestStartAssertionDlg::numberOfLiteralsAtOk_data()
{
    QTest::addColumn<QString>("typed"); // null: the initial number stays
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QByteArray>("number");
    QTest::newRow("initial") << QString() << "" << QByteArray("0");
    // The down button stops at 0 instead of going negative.
    QTest::newRow("down at 0") << QString() << "<<" << QByteArray("0");
    // From the initial 0 the steps give 1, 2, 3 and then 2.
    QTest::newRow("up and down") << QString() << ">>><" << QByteArray("2");
    QTest::newRow("typed") << "12"
                           << ">" << QByteArray("13");
    // The text goes into the statement as typed; it is not read as a number and written back,
    // which would give "7".
    QTest::newRow("typed as is") << "007"
                                 << "" << QByteArray("007");
    QTest::newRow("emptied") << ""
                             << "" << QByteArray();
    // The up button takes an empty field as 0.
    QTest::newRow("emptied then up") << ""
                                     << ">" << QByteArray("1");
    // The value is the largest 32-bit signed int; one more step must leave it alone rather than
    // overflow to a negative number.
    QTest::newRow("no wrap round") << "2147483647"
                                   << ">" << QByteArray("2147483647");
}

void TestStartAssertionDlg::numberOfLiteralsAtOk()
{
    QFETCH(QString, typed);
    QFETCH(QString, steps);
    QFETCH(QByteArray, number);
    ScriptedUi ui;
    Dlg dlg(conceptText, parameterPart, QByteArray());
    dlg.show();
    // The test is for null and not for empty, because the "emptied" rows carry an empty text that
    // still has to clear the field.
    if (!typed.isNull())
        type(control<QLineEdit>(dlg, Dlg::NumberEdit), typed);
    for (const QChar step : steps)
        click(dlg, step == u'<' ? Dlg::DecreaseButton : Dlg::IncreaseButton);
    // No choice has to be clicked first: with an empty current number the number choice is checked
    // when the dialog opens.
    click(dlg, Dlg::OkButton);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.statement(), "starting_number_of_literals(class(X)=.pos," + number + ").");
    QVERIFY(ui.messages.isEmpty());
}

// The count is checked when OK is pressed, not on adding, so three literals can be added where two
// are wanted. Too few can be completed and are kept; too many cannot be taken back, so the
// statement is emptied.
void TestStartAssertionDlg::startingClauseMustMatchTheCurrentNumber_data()
{
    QTest::addColumn<QByteArray>("currentNumber");
    QTest::addColumn<int>("literals");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("statementAfter");
    QTest::addColumn<bool>("closed");
    // The modes read "old" because no answers are set for these rows.
    const QString one = "starting_clause(class(X)=.pos,[size(old)=.1]).";
    const QString two = "starting_clause(class(X)=.pos,[size(old)=.1,size(old)=.2]).";
    QTest::newRow("one of two") << QByteArray("2") << 1 << lessMessage << one << false;
    QTest::newRow("two of two") << QByteArray("2") << 2 << QString() << two << true;
    QTest::newRow("three of two") << QByteArray("2") << 3 << moreMessage << QString() << false;
    // A number as a hand-written file may give it.
    QTest::newRow("two of blank two") << QByteArray(" 2") << 2 << QString() << two << true;
}

void TestStartAssertionDlg::startingClauseMustMatchTheCurrentNumber()
{
    QFETCH(QByteArray, currentNumber);
    QFETCH(int, literals);
    QFETCH(QString, message);
    QFETCH(QString, statementAfter);
    QFETCH(bool, closed);
    Opened opened(currentNumber, Dlg::ClauseChoice);
    // The names bind to the members of Opened themselves, so ui.clear() and the clicks act on the
    // live objects.
    auto &[ui, modes, dlg] = opened;
    for (int i = 1; i <= literals; ++i)
        add(dlg, QStringLiteral("size(X)"), QString::number(i));
    click(dlg, Dlg::OkButton);

    // Compares the full list of texts, so a second message would fail as well as an absent one.
    QCOMPARE(ui.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    for (const ScriptedUi::Message &m : std::as_const(ui.messages)) {
        QCOMPARE(m.caption, QString(Caption::assertionError));
        QCOMPARE(m.icon, Ui::Icon::Exclamation);
    }
    QCOMPARE(dlg.isVisible(), !closed);
    QCOMPARE(statementShown(dlg), statementAfter);
    // While the dialog is still open after a refusal, statement() must already agree with the
    // field.
    QCOMPARE(dlg.statement(), statementAfter.toLatin1());
    if (closed)
        return;
    // The count goes on from what the statement holds now: after "more" it starts again.
    ui.clear();
    // After "less" one literal is there, so only size(X)=.2 is added; after "more" the field is
    // empty and both are added. Either way the same clause of two results, which shows that the
    // count was reset together with the text.
    for (int i = statementAfter.isEmpty() ? 1 : 2; i <= 2; ++i)
        add(dlg, QStringLiteral("size(X)"), QString::number(i));
    click(dlg, Dlg::OkButton);
    QVERIFY(ui.messages.isEmpty());
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.statement(), "starting_clause(class(X)=.pos,[size(old)=.1,size(old)=.2]).");
}

// The current number is 2 in all rows, yet 0, 1 and 3 literals close the dialog without a message:
// the count binds the clause only.
void TestStartAssertionDlg::startingLiteralClosesWithAnyCount_data()
{
    QTest::addColumn<int>("literals");
    QTest::addColumn<QByteArray>("statement");
    // With nothing added the statement stays empty; no head with an empty list is written.
    QTest::newRow("none") << 0 << QByteArray();
    QTest::newRow("one") << 1 << QByteArray("starting_literal(class(X)=.pos,[color(old)=.v1]).");
    QTest::newRow("three") << 3
                           << QByteArray("starting_literal(class(X)=.pos,[color(old)=.v1,"
                                         "color(old)=.v2,color(old)=.v3]).");
}

void TestStartAssertionDlg::startingLiteralClosesWithAnyCount()
{
    QFETCH(int, literals);
    QFETCH(QByteArray, statement);
    Opened opened(QByteArray("2"), Dlg::LiteralChoice);
    auto &[ui, modes, dlg] = opened;
    for (int i = 1; i <= literals; ++i)
        add(dlg, QStringLiteral("color(X)"), QStringLiteral("v%1").arg(i));
    click(dlg, Dlg::OkButton);
    QVERIFY(ui.messages.isEmpty());
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.statement(), statement);
}

// Each refusal must leave the statement, the count and the argument questions untouched.
void TestStartAssertionDlg::addNeedsLiteralAndValue()
{
    Opened opened(QByteArray("1"), Dlg::ClauseChoice);
    auto &[ui, modes, dlg] = opened;
    // A value alone is not enough: it is typed here while the literal list still has no selection.
    type(control<QLineEdit>(dlg, Dlg::ValueEdit), QStringLiteral("red"));
    click(dlg, Dlg::AddButton);
    QCOMPARE(ui.texts(), QStringList{noLiteralMessage});
    QVERIFY(statementShown(dlg).isEmpty());

    // The empty value also wipes the "red" typed before, so the only thing lacking now is the
    // value.
    add(dlg, QStringLiteral("color(X)"), QString());
    QCOMPARE(ui.texts(), (QStringList{noLiteralMessage, noValueMessage}));
    for (const ScriptedUi::Message &m : std::as_const(ui.messages)) {
        QCOMPARE(m.caption, QString(Caption::assertionWarning));
        QCOMPARE(m.icon, Ui::Icon::None);
        QCOMPARE(m.buttons, Ui::Buttons::Ok);
    }
    QVERIFY(statementShown(dlg).isEmpty());
    // The value is checked before the modes are asked for, so the user answers no questions for a
    // literal that is then refused.
    QVERIFY(modes.asked.isEmpty());

    // Nothing was counted: one literal makes the clause of one.
    ui.clear();
    add(dlg, QStringLiteral("color(X)"), QStringLiteral("red"));
    click(dlg, Dlg::OkButton);
    QVERIFY(ui.messages.isEmpty());
    QCOMPARE(dlg.statement(), "starting_clause(class(X)=.pos,[color(old)=.red]).");
}

// The choice decides only the word at the head; the literals behind it survive a change in either
// direction.
void TestStartAssertionDlg::changingTheChoiceRewritesTheHead()
{
    Opened opened(QByteArray("3"), Dlg::ClauseChoice);
    auto &[ui, modes, dlg] = opened;
    add(dlg, QStringLiteral("color(X)"), QStringLiteral("red"));
    // The operator is put in with its own blanks, giving "size(old) in [1..3]".
    add(dlg, QStringLiteral("size(X)"), QStringLiteral("[1..3]"), QStringLiteral(" in "));
    QCOMPARE(statementShown(dlg),
             "starting_clause(class(X)=.pos,[color(old)=.red,size(old) in [1..3]]).");
    click(dlg, Dlg::LiteralChoice);
    QCOMPARE(statementShown(dlg),
             "starting_literal(class(X)=.pos,[color(old)=.red,size(old) in [1..3]]).");
    // The literals added so far still count for the clause.
    click(dlg, Dlg::ClauseChoice);
    // Two literals from before the change and this one make the three that the current number asks
    // for. Had the change reset the count, OK would complain about too few.
    add(dlg, QStringLiteral("Area(X)"), QStringLiteral("big"));
    click(dlg, Dlg::OkButton);
    QVERIFY(ui.messages.isEmpty());
    QCOMPARE(dlg.statement(), "starting_clause(class(X)=.pos,[color(old)=.red,size(old) in "
                              "[1..3],Area(old)=.big]).");
}

// Questions come in argument order, and each answer replaces the variable at its place: "new",
// "old" turns rel(X,Y) into rel(new,old).
void TestStartAssertionDlg::asksTheModeOfEachArgument_data()
{
    QTest::addColumn<QString>("literal");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QByteArray>("statement");
    QTest::newRow("new then old") << "rel(X,Y)" << QStringList{"new", "old"}
                                  << QStringList{"1/2 X", "2/2 Y"}
                                  << QByteArray(
                                         "starting_literal(class(X)=.pos,[rel(new,old)=.v]).");
    // Escape does not break off the adding: the place stays empty, the next argument is still
    // asked for, and the literal is added.
    QTest::newRow("escape leaves the mode empty")
        << "rel(X,Y)" << QStringList{"escape", "old"} << QStringList{"1/2 X", "2/2 Y"}
        << QByteArray("starting_literal(class(X)=.pos,[rel(,old)=.v]).");
    QTest::newRow("one argument") << "size(X)" << QStringList{"new"} << QStringList{"1/1 X"}
                                  << QByteArray("starting_literal(class(X)=.pos,[size(new)=.v]).");
}

void TestStartAssertionDlg::asksTheModeOfEachArgument()
{
    QFETCH(QString, literal);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, asked);
    QFETCH(QByteArray, statement);
    ScriptedUi ui;
    ModeAnswers modes(ui);
    // Must come before add(), since the questions are asked while "Add" is being handled.
    modes.answers = answers;
    Dlg dlg(conceptText, parameterPart, QByteArray("1"));
    dlg.show();
    click(dlg, Dlg::LiteralChoice);
    add(dlg, literal, QStringLiteral("v"));
    QCOMPARE(modes.asked, asked);
    click(dlg, Dlg::OkButton);
    QCOMPARE(dlg.statement(), statement);
}

void TestStartAssertionDlg::keepsTheFileEncoding_data()
{
    QTest::addColumn<QByteArray>("encoded"); // "größe" and "é" in the file's encoding
    QTest::addColumn<QByteArray>("typed");
    // The literal is split before the "e" because a hex escape takes in all hex digits that follow
    // it; joined, "\x9fe" would be read as one escape.
    QTest::newRow("UTF-8") << QByteArray("gr\xc3\xb6\xc3\x9f"
                                         "e")
                           << QByteArray("\xc3\xa9");
    QTest::newRow("Latin-1") << QByteArray("gr\xf6\xdf"
                                           "e")
                             << QByteArray("\xe9");
}

// The literal's bytes reach the statement as the file holds them, and what the user types is
// written in the file's own encoding.
void TestStartAssertionDlg::keepsTheFileEncoding()
{
    QFETCH(QByteArray, encoded);
    QFETCH(QByteArray, typed);
    ScriptedUi ui;
    ModeAnswers modes(ui);
    // The non-ASCII bytes occur only in the descriptor, so nothing else in the input can tell the
    // dialog which encoding to use.
    Dlg dlg("c(X)=.p", "descriptor(" + encoded + "(X),object,linear).\r\n", "1");
    dlg.show();
    click(dlg, Dlg::LiteralChoice);
    // Both encodings must show the same text on screen; only the bytes in the statement differ.
    QCOMPARE(control<QComboBox>(dlg, Dlg::LiteralCombo)->itemText(0),
             QString::fromUtf8("gr\xc3\xb6\xc3\x9f"
                               "e(X)"));
    add(dlg,
        QString::fromUtf8("gr\xc3\xb6\xc3\x9f"
                          "e(X)"),
        QString::fromUtf8("\xc3\xa9"));
    click(dlg, Dlg::OkButton);
    // For Latin-1 the typed character must come out as the single byte e9, for UTF-8 as the pair
    // c3 a9, matching the bytes of the literal beside it.
    QCOMPARE(dlg.statement(), "starting_literal(c(X)=.p,[" + encoded + "(old)=." + typed + "]).");
}

void TestStartAssertionDlg::cancellingEmptiesTheStatement_data()
{
    QTest::addColumn<int>("way");
    QTest::newRow("Cancel") << 0;
    QTest::newRow("Escape") << 1;
    QTest::newRow("close box") << 2;
}

// The three ways out must all discard a statement that has already been started, so that the
// caller gets an empty result.
void TestStartAssertionDlg::cancellingEmptiesTheStatement()
{
    QFETCH(int, way);
    Opened opened(QByteArray("1"), Dlg::ClauseChoice);
    auto &[ui, modes, dlg] = opened;
    add(dlg, QStringLiteral("color(X)"), QStringLiteral("red"));
    // Makes sure there is something to discard; otherwise the last check would pass on a dialog
    // that never held a statement.
    QVERIFY(!statementShown(dlg).isEmpty());
    if (way == 0)
        click(dlg, Dlg::CancelButton);
    else if (way == 1)
        QTest::keyClick(control(dlg, Dlg::ValueEdit), Qt::Key_Escape);
    else
        dlg.close();
    QVERIFY(!dlg.isVisible());
    QVERIFY(dlg.statement().isEmpty());
}

// The mode is empty unless a button was taken, which is how the literal comes to hold an empty
// place after Escape.
void TestStartAssertionDlg::argumentModeDialog_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QByteArray>("mode");
    QTest::newRow("New") << "new" << QByteArray("new");
    QTest::newRow("Old") << "old" << QByteArray("old");
    // Enter is pressed in the type field, not on a button, so it is the default button that
    // answers.
    QTest::newRow("Enter takes the default") << "enter" << QByteArray("old");
    QTest::newRow("Escape") << "escape" << QByteArray();
    QTest::newRow("close box") << "close" << QByteArray();
}

void TestStartAssertionDlg::argumentModeDialog()
{
    QFETCH(QString, action);
    QFETCH(QByteArray, mode);
    CArgModeDlg dlg("2/3", "Y");
    dlg.show();
    QCOMPARE(control<QLineEdit>(dlg, CArgModeDlg::PositionEdit)->text(), "2/3");
    QCOMPARE(control<QLineEdit>(dlg, CArgModeDlg::TypeEdit)->text(), "Y");
    if (action == u"new")
        click(dlg, CArgModeDlg::NewButton);
    else if (action == u"old")
        click(dlg, CArgModeDlg::OldButton);
    else if (action == u"enter")
        QTest::keyClick(control(dlg, CArgModeDlg::TypeEdit), Qt::Key_Return);
    else if (action == u"escape")
        QTest::keyClick(control(dlg, CArgModeDlg::TypeEdit), Qt::Key_Escape);
    else
        dlg.close();
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.mode(), mode);
}

namespace {

// The texts come in the order of the child objects, so the comparisons also fix the order in which
// the labels are created.
QStringList labelTexts(const QWidget &dlg)
{
    QStringList labels;
    for (const QLabel *label : dlg.findChildren<QLabel *>())
        labels << label->text();
    return labels;
}

// The controls that Tab meets in turn, from the one that has the focus.
Ids tabRound(int presses)
{
    // Works on the application's focus widget, so a window of the test must be active and hold the
    // focus before the call.
    Ids met;
    for (int i = 0; i < presses; ++i) {
        // The id is noted before Tab is pressed, so n presses give n ids. Asking for one more than
        // there are stops shows the round coming back to its start.
        met << controlId(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    return met;
}

} // namespace

void TestStartAssertionDlg::showsItsControlsInTemplateOrder()
{
    // Without a current number only the number controls are enabled, which keeps the literal and
    // clause controls out of the Tab round.
    Dlg dlg(conceptText, parameterPart, QByteArray());
    dlg.show();
    // The focus is given only once the window is active; without the wait tabRound() could find no
    // focus widget.
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QCOMPARE(dlg.windowTitle(), "Starting assertion add window");
    QCOMPARE(labelTexts(dlg),
             (QStringList{"Concept: ", "Starting No of Literals: ", "What do you want to define?",
                          "Number of literals", "Select literal to add:", "Operator",
                          "Value (or range)"}));
    QCOMPARE(control<QRadioButton>(dlg, Dlg::NumberChoice)->text(), "Starting number of literals");
    QCOMPARE(control<QRadioButton>(dlg, Dlg::LiteralChoice)->text(), "Starting literal");
    QCOMPARE(control<QRadioButton>(dlg, Dlg::ClauseChoice)->text(), "Starting clause");
    QCOMPARE(control<QPushButton>(dlg, Dlg::DecreaseButton)->text(), "<");
    QCOMPARE(control<QPushButton>(dlg, Dlg::IncreaseButton)->text(), ">");
    QCOMPARE(control<QPushButton>(dlg, Dlg::AddButton)->text(), "Add");
    QCOMPARE(dlg.findChild<QGroupBox *>()->title(), " Building assertion Controller ");
    QCOMPARE(control<QPushButton>(dlg, Dlg::CancelButton)->text(), "Cancel");
    QCOMPARE(control<QPushButton>(dlg, Dlg::OkButton)->text(), "OK");
    // Read-only fields are still enabled and take the focus, so both appear at the start of the
    // Tab round below.
    QVERIFY(control<QLineEdit>(dlg, Dlg::ConceptEdit)->isReadOnly());
    QVERIFY(control<QLineEdit>(dlg, Dlg::CurrentNumberEdit)->isReadOnly());

    // Only what can be used is met, in the order of the template.
    QCOMPARE(tabRound(9), (Ids{Dlg::ConceptEdit, Dlg::CurrentNumberEdit, Dlg::NumberChoice,
                               Dlg::DecreaseButton, Dlg::NumberEdit, Dlg::IncreaseButton,
                               Dlg::CancelButton, Dlg::OkButton, Dlg::ConceptEdit}));
    // A number typed in the field counts.
    QTest::keyClicks(control(dlg, Dlg::NumberEdit), QStringLiteral("x3"));
    // The "x" is refused and the "3" goes in behind the initial 0, leaving "03", since the text is
    // not tidied as a number.
    QCOMPARE(control<QLineEdit>(dlg, Dlg::NumberEdit)->text(), "03");
}

void TestStartAssertionDlg::argumentModeDialogShowsItsControlsInTemplateOrder()
{
    CArgModeDlg dlg("1/2", "X");
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QCOMPARE(dlg.windowTitle(), "Argument mode specification");
    QCOMPARE(labelTexts(dlg),
             (QStringList{"The literal you want to insert has 1 or more arguments.",
                          "You must specify the mode (new or old) of all found arguments.",
                          "Current argument: ", "Type: ",
                          "Please, click on <New> button if you want to set the current mode to "
                          "NEW; click on <Old> button if you to set the current argument mode "
                          "to OLD."}));
    QCOMPARE(control<QPushButton>(dlg, CArgModeDlg::NewButton)->text(), "New");
    QCOMPARE(control<QPushButton>(dlg, CArgModeDlg::OldButton)->text(), "Old");
    // This is what makes Enter answer "old" in argumentModeDialog().
    QVERIFY(control<QPushButton>(dlg, CArgModeDlg::OldButton)->isDefault());
    QCOMPARE(dlg.findChildren<QPushButton *>().size(), 2);
    // Four controls take the focus; the fifth id shows the round closing at the position field.
    QCOMPARE(tabRound(5),
             (Ids{CArgModeDlg::PositionEdit, CArgModeDlg::TypeEdit, CArgModeDlg::NewButton,
                  CArgModeDlg::OldButton, CArgModeDlg::PositionEdit}));
}

// Supplies main() with a QApplication, which the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestStartAssertionDlg)
#include "tst_startassertiondlg.moc"
