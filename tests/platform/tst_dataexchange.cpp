/*
 * Checks how values travel between dialog controls and plain members, in both directions, on a
 * dialog with a control for each kind of exchange. One function lists the exchanges in a fixed
 * order, so a push and a read walk the same fields, and a read that fails leaves the later fields
 * as they were. Messages for the user land in a ScriptedUi, which is set up before the dialog and
 * taken down after it. Parsing and formatting of numbers are static functions and are tested by
 * tables of rows, without looking at a control.
 */
#include "platform/DataExchange.h"
#include "support/ScriptedUi.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// Control ids, counted on from 10, so Radio1 is 17 and List is 22. The enum is unscoped because
// the ids are passed on as plain int.
enum Id {
    IntEdit = 10,
    TextEdit,
    DoubleEdit,
    FloatEdit,
    PlainEdit,
    Label,
    Check,
    Radio1,
    Radio2,
    Radio3,
    Combo,
    EditableCombo,
    List,
};

// A dialog with one control of each kind and the plain members they exchange with.
class SampleDialog : public QDialog
{
public:
    SampleDialog()
    {
        auto *layout = new QVBoxLayout(this);
        add<QLineEdit>(IntEdit, layout);
        add<QLineEdit>(TextEdit, layout);
        add<QLineEdit>(DoubleEdit, layout);
        add<QLineEdit>(FloatEdit, layout);
        add<QPlainTextEdit>(PlainEdit, layout);
        add<QLabel>(Label, layout);
        // With three states the box can carry Qt::PartiallyChecked through the int member, which a
        // bool could not hold.
        add<QCheckBox>(Check, layout)->setTristate(true);
        // A button group is exclusive by default and then refuses to uncheck its checked button.
        // That makes "none checked" a case of its own, which radioNoneChecked tests.
        auto *group = new QButtonGroup(this);
        for (int id : {Radio1, Radio2, Radio3})
            group->addButton(add<QRadioButton>(id, layout));
        add<QComboBox>(Combo, layout)->addItems({"Minimize", "Maximize"});
        add<QComboBox>(EditableCombo, layout)->setEditable(true);
        // The first letters and the mixed case matter to the tests: "be" fits only "beta", "BR"
        // fits only "Bravo" when case is ignored, and "gamma" fits nothing.
        add<QListWidget>(List, layout)->addItems({"alpha", "beta", "Bravo"});
    }

    // Runs the whole exchange in one direction and returns whether it succeeded. The order of the
    // calls is part of what is tested: failedRead expects a failure in one of the four line edits
    // to keep PlainEdit, which comes after them, from being read. Moving a line here changes the
    // expected rows there.
    bool update(bool fromControls)
    {
        DataExchange dx(this, fromControls ? DataExchange::Direction::FromControls
                                           : DataExchange::Direction::ToControls);
        dx.integer(IntEdit, count, 0, 100);
        // A push also puts this limit on the line edit as its maxLength, so a test that wants a
        // longer text in the control must raise the limit first.
        dx.text(TextEdit, name, 8);
        dx.number(DoubleEdit, rate);
        dx.number(FloatEdit, share, 0.0f, 1.0f);
        dx.text(PlainEdit, body);
        dx.text(Label, caption);
        dx.checkBox(Check, state);
        dx.radio({Radio1, Radio2, Radio3}, choice);
        dx.comboIndex(Combo, goal);
        dx.comboText(EditableCombo, typed);
        dx.listText(List, selected);
        return dx.ok();
    }

    // The tests use the result without a null check, so T has to fit the class that the
    // constructor created under this id, such as QPlainTextEdit for PlainEdit.
    template <class T> T *control(int id) const { return findControl<T>(this, id); }

    qint32 count = 0;
    QString name;
    double rate = 0;
    float share = 0;
    QString body;
    QString caption;
    // Holds a Qt::CheckState as a number, with 1 for partially checked.
    int state = 0;
    // Position in the list of ids given to radio(), not a control id: 1 stands for Radio2, and -1
    // for no button checked.
    int choice = -1;
    // Row of the combo box counted from 0, so 1 is "Maximize".
    int goal = -1;
    QString typed;
    // Going to the list, this may be just the beginning of an item in any case; coming back, it is
    // the item's full text.
    QString selected;

private:
    // Creates a control as a child of the dialog, which thereby owns and deletes it, and gives it
    // its id so that control() can find it. Returning the exact type lets the constructor chain
    // calls such as addItems.
    template <class T> T *add(int id, QVBoxLayout *layout)
    {
        auto *widget = new T(this);
        setControlId(widget, id);
        layout->addWidget(widget);
        return widget;
    }
};

} // namespace

// Qt Test runs the private slots as tests and feeds each one the rows of its _data function, if it
// has one. init and cleanup run around every row, so no row sees the dialog or the messages of
// another.
class TestDataExchange : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void parseInteger_data();
    void parseInteger();
    void parseNumber_data();
    void parseNumber();
    void formatNumber_data();
    void formatNumber();
    void roundTrip();
    void pushIsNoUserChange();
    void failedRead_data();
    void failedRead();
    void failureFocusesAndSelects();
    void longTextIsNotCut();
    void selectionByText();
    void radioNoneChecked();
    void digitsOnly();

private:
    // Declared before the dialog, so that it outlives the dialog in plain member destruction too.
    std::unique_ptr<ScriptedUi> ui;
    std::unique_ptr<SampleDialog> dlg;
};

// The scripted interface has to stand before the dialog exists. The dialog is shown because the
// focus test needs a window that can become active.
void TestDataExchange::init()
{
    ui = std::make_unique<ScriptedUi>();
    dlg = std::make_unique<SampleDialog>();
    dlg->show();
}

// Reverse order of init: the dialog goes while the scripted interface is still there.
void TestDataExchange::cleanup()
{
    dlg.reset();
    ui.reset();
}

// Rows with ok set to false carry a value of 0 only to fill the column; the test does not compare
// it.
void TestDataExchange::parseInteger_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");
    QTest::newRow("digits") << "9999" << true << 9999;
    QTest::newRow("blanks around") << " \t42 " << true << 42;
    QTest::newRow("signs") << "-7" << true << -7;
    QTest::newRow("plus") << "+7" << true << 7;
    QTest::newRow("leading zeros") << "007" << true << 7;
    QTest::newRow("largest") << "2147483647" << true << 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int, and the minus sign is not
    // part of the literal.
    QTest::newRow("smallest") << "-2147483648" << true << int(-2147483647 - 1);
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("blanks only") << "  " << false << 0;
    QTest::newRow("sign only") << "-" << false << 0;
    QTest::newRow("trailing letters") << "12abc" << false << 0;
    QTest::newRow("inner blank") << "1 2" << false << 0;
    QTest::newRow("fraction") << "1.5" << false << 0;
    QTest::newRow("beyond 32 bits") << "2147483648" << false << 0;
    // Arabic-Indic one and two are digits to Unicode, yet only ASCII digits may count.
    QTest::newRow("non-ASCII digits") << QString::fromUtf8("\u0661\u0662") << false << 0;
}

void TestDataExchange::parseInteger()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, value);
    const std::optional<qint32> parsed = DataExchange::parseInteger(text);
    QCOMPARE(parsed.has_value(), ok);
    if (ok)
        QCOMPARE(*parsed, value);
}

void TestDataExchange::parseNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    QTest::newRow("fraction") << "0.7" << true << 0.7;
    QTest::newRow("no leading digit") << ".5" << true << 0.5;
    QTest::newRow("no trailing digit") << "1." << true << 1.0;
    // Blanks around the number are skipped, and -2.5 times ten to the -3 gives -0.0025.
    QTest::newRow("exponent") << " -2.5e-3 " << true << -0.0025;
    QTest::newRow("integer") << "3" << true << 3.0;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("lone point") << "." << false << 0.0;
    // The decimal sign is a point; a comma is refused rather than read as 0 or 0.5.
    QTest::newRow("comma") << "0,5" << false << 0.0;
    QTest::newRow("trailing letters") << "0.5x" << false << 0.0;
    QTest::newRow("bare exponent") << "1e" << false << 0.0;
    QTest::newRow("infinity") << "inf" << false << 0.0;
    // The largest double is about 1.8e308, so this must come back as no value, not as infinity.
    QTest::newRow("overflow") << "1e999" << false << 0.0;
}

void TestDataExchange::parseNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    const std::optional<double> parsed = DataExchange::parseNumber(text);
    QCOMPARE(parsed.has_value(), ok);
    // An empty optional must not be dereferenced, hence the guard. QCOMPARE on doubles allows for
    // a tiny relative difference.
    if (ok)
        QCOMPARE(*parsed, value);
}

void TestDataExchange::formatNumber_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("text");
    // Widened to double, 0.7f is about 0.699999988. The digit count for floats has to be small
    // enough to round this back to "0.7".
    QTest::newRow("float 0.7") << double(0.7f) << DataExchange::floatDigits << "0.7";
    QTest::newRow("double 0.7") << 0.7 << DataExchange::doubleDigits << "0.7";
    // Six significant digits, as many as a float reliably keeps.
    QTest::newRow("float 1/3") << double(1.0f / 3) << DataExchange::floatDigits << "0.333333";
    QTest::newRow("large") << 1e20 << DataExchange::doubleDigits << "1e+20";
    QTest::newRow("whole") << 10.0 << DataExchange::floatDigits << "10";
}

void TestDataExchange::formatNumber()
{
    QFETCH(double, value);
    QFETCH(int, digits);
    QFETCH(QString, text);
    QCOMPARE(DataExchange::formatNumber(value, digits), text);
}

// Pushes a value to each control, looks at the controls, clears the members and reads everything
// back. The check of the controls in between catches a push and a read that are wrong in matching
// ways.
void TestDataExchange::roundTrip()
{
    dlg->count = 12;
    dlg->name = QStringLiteral("maxstar");
    dlg->rate = 0.25;
    dlg->share = 0.7f;
    dlg->body = QStringLiteral("line 1\nline 2");
    dlg->caption = QStringLiteral("KOVA 9.9");
    dlg->state = Qt::PartiallyChecked;
    dlg->choice = 1;
    dlg->goal = 1;
    dlg->typed = QStringLiteral("free text");
    dlg->selected = QStringLiteral("BR");

    QVERIFY(dlg->update(false));

    QCOMPARE(dlg->control<QLineEdit>(IntEdit)->text(), QStringLiteral("12"));
    QCOMPARE(dlg->control<QLineEdit>(FloatEdit)->text(), QStringLiteral("0.7"));
    QCOMPARE(dlg->control<QLineEdit>(DoubleEdit)->text(), QStringLiteral("0.25"));
    QCOMPARE(dlg->control<QLineEdit>(TextEdit)->maxLength(), 8);
    QCOMPARE(dlg->control<QLabel>(Label)->text(), QStringLiteral("KOVA 9.9"));
    QVERIFY(dlg->control<QRadioButton>(Radio2)->isChecked());
    QCOMPARE(dlg->control<QComboBox>(Combo)->currentText(), QStringLiteral("Maximize"));
    QCOMPARE(dlg->control<QListWidget>(List)->currentRow(), 2); // "Bravo", ignoring case

    // Without this reset the comparisons below would pass even if the read stored nothing.
    dlg->count = 0;
    dlg->name.clear();
    dlg->rate = 0;
    dlg->share = 0;
    dlg->body.clear();
    dlg->caption.clear();
    dlg->state = 0;
    dlg->choice = -1;
    dlg->goal = -1;
    dlg->typed.clear();
    dlg->selected.clear();
    QVERIFY(dlg->update(true));
    QCOMPARE(dlg->count, 12);
    QCOMPARE(dlg->name, QStringLiteral("maxstar"));
    QCOMPARE(dlg->rate, 0.25);
    QCOMPARE(dlg->share, 0.7f);
    QCOMPARE(dlg->body, QStringLiteral("line 1\nline 2"));
    QCOMPARE(dlg->caption, QStringLiteral("KOVA 9.9"));
    QCOMPARE(dlg->state, int(Qt::PartiallyChecked));
    QCOMPARE(dlg->choice, 1);
    QCOMPARE(dlg->goal, 1);
    QCOMPARE(dlg->typed, QStringLiteral("free text"));
    // The pushed "BR" comes back as the selected item's own text.
    QCOMPARE(dlg->selected, QStringLiteral("Bravo"));
    QVERIFY(ui->messages.isEmpty());
}

// The spies are connected before the push. The edits start empty and the box unchecked, so "5",
// "x" and Qt::Checked are real changes, yet none of them may be signalled as if the user had made
// it.
void TestDataExchange::pushIsNoUserChange()
{
    QSignalSpy edited(dlg->control<QLineEdit>(IntEdit), &QLineEdit::textChanged);
    QSignalSpy plain(dlg->control<QPlainTextEdit>(PlainEdit), &QPlainTextEdit::textChanged);
    QSignalSpy checked(dlg->control<QCheckBox>(Check), &QCheckBox::stateChanged);
    QSignalSpy combo(dlg->control<QComboBox>(Combo), &QComboBox::currentIndexChanged);
    dlg->count = 5;
    dlg->body = QStringLiteral("x");
    dlg->state = Qt::Checked;
    dlg->goal = 0;

    QVERIFY(dlg->update(false));

    QCOMPARE(edited.count(), 0);
    QCOMPARE(plain.count(), 0);
    QCOMPARE(checked.count(), 0);
    QCOMPARE(combo.count(), 0);
    // Shows that the push did happen, so the zero counts do not come from an exchange that did
    // nothing.
    QCOMPARE(dlg->control<QLineEdit>(IntEdit)->text(), QStringLiteral("5"));
}

// Each row spoils one line edit. count is 1 if the integer was not stored, 50 if it was read
// before the failure; nameRead tells whether the read got past the text field.
void TestDataExchange::failedRead_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("count"); // the integer member after the read
    QTest::addColumn<bool>("nameRead");

    QTest::newRow("not an integer") << int(IntEdit) << "4x"
                                    << "Please enter an integer." << 1 << false;
    // The member ends up as 101: the number is stored although the range check then refuses it.
    // Text that is no integer, as in the row above, leaves the old 1.
    QTest::newRow("integer out of range")
        << int(IntEdit) << "101"
        << "Please enter an integer between 0 and 100." << 101 << false;
    QTest::newRow("text too long") << int(TextEdit) << "ninechars"
                                   << "Please enter no more than 8 characters." << 50 << false;
    QTest::newRow("not a number") << int(DoubleEdit) << "0.5.1"
                                  << "Please enter a number." << 50 << true;
    QTest::newRow("float out of range") << int(FloatEdit) << "1.5"
                                        << "Please enter a number between 0 and 1." << 50 << true;
    // 1e39 is a valid double but beyond the largest float, about 3.4e38, so the message is the one
    // for a bad number, not the one for the range.
    QTest::newRow("beyond a float") << int(FloatEdit) << "1e39"
                                    << "Please enter a number." << 50 << true;
}

void TestDataExchange::failedRead()
{
    QFETCH(int, id);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(int, count);
    QFETCH(bool, nameRead);
    dlg->count = 1;
    dlg->caption = QStringLiteral("before");
    dlg->body = QStringLiteral("before");
    QVERIFY(dlg->update(false));
    dlg->control<QLineEdit>(IntEdit)->setText(QStringLiteral("50"));
    // The push has set the limit to 8, which would cut "ninechars" to "ninechar" and let the read
    // succeed.
    dlg->control<QLineEdit>(TextEdit)->setMaxLength(32767);
    dlg->control<QLineEdit>(TextEdit)->setText(QStringLiteral("new"));
    dlg->control<QPlainTextEdit>(PlainEdit)->setPlainText(QStringLiteral("after"));
    // Comes last so that the row's text replaces the good value set above in the same control.
    dlg->control<QLineEdit>(id)->setText(typed);

    QVERIFY(!dlg->update(true));

    // Comparing the whole list also proves that a single message appeared, although later fields
    // were still listed in update().
    QCOMPARE(ui->texts(), QStringList{message});
    QCOMPARE(ui->messages.first().caption, QGuiApplication::applicationDisplayName());
    QCOMPARE(ui->messages.first().icon, Ui::Icon::Exclamation);
    QCOMPARE(ui->messages.first().owner, dlg.get());
    // Fields before the failing one are read, the rest are not.
    QCOMPARE(dlg->count, count);
    QCOMPARE(dlg->name, nameRead ? QStringLiteral("new") : QString());
    QCOMPARE(dlg->body, QStringLiteral("before"));
}

// Focus can only be observed in an active window, hence the wait. The push fills the fields ahead
// of DoubleEdit with valid values, so the read reaches "abc", and the focus is parked elsewhere to
// make its move visible.
void TestDataExchange::failureFocusesAndSelects()
{
    dlg->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
    QVERIFY(dlg->update(false));
    QLineEdit *edit = dlg->control<QLineEdit>(DoubleEdit);
    edit->setText(QStringLiteral("abc"));
    dlg->control<QLineEdit>(IntEdit)->setFocus();

    QVERIFY(!dlg->update(true));

    QTRY_COMPARE(QApplication::focusWidget(), edit);
    QCOMPARE(edit->selectedText(), QStringLiteral("abc"));
}

// The text has 17 characters against a limit of 8. A line edit limited to 8 would show "longer t",
// and a later read would quietly shorten the member; instead the text stays whole and the read
// reports it.
void TestDataExchange::longTextIsNotCut()
{
    dlg->name = QStringLiteral("longer than eight");

    QVERIFY(dlg->update(false));

    QCOMPARE(dlg->control<QLineEdit>(TextEdit)->text(), QStringLiteral("longer than eight"));
    QVERIFY(!dlg->update(true));
    QCOMPARE(ui->texts(), QStringList{"Please enter no more than 8 characters."});
    QCOMPARE(dlg->name, QStringLiteral("longer than eight"));
}

void TestDataExchange::selectionByText()
{
    auto *list = dlg->control<QListWidget>(List);
    dlg->selected = QStringLiteral("be");
    QVERIFY(dlg->update(false));
    QCOMPARE(list->currentRow(), 1);

    dlg->selected = QStringLiteral("gamma"); // no item begins with it: selection stays
    QVERIFY(dlg->update(false));
    QCOMPARE(list->currentRow(), 1);

    // Every item begins with the empty text, so it needs its own meaning: it clears the selection
    // instead of picking the first row.
    dlg->selected.clear();
    QVERIFY(dlg->update(false));
    QVERIFY(list->selectedItems().isEmpty());
    // A value the read has to overwrite: no selection gives an empty text and is not a failure.
    dlg->selected = QStringLiteral("x");
    QVERIFY(dlg->update(true));
    QVERIFY(dlg->selected.isEmpty());
}

void TestDataExchange::radioNoneChecked()
{
    dlg->choice = 2;
    QVERIFY(dlg->update(false));
    QVERIFY(dlg->control<QRadioButton>(Radio3)->isChecked());

    // All three buttons must go off even though their group is exclusive.
    dlg->choice = -1;
    QVERIFY(dlg->update(false));
    for (int id : {Radio1, Radio2, Radio3})
        QVERIFY(!dlg->control<QRadioButton>(id)->isChecked());
    // Differs from the expected -1, so the read must really write it.
    dlg->choice = 0;
    QVERIFY(dlg->update(true));
    QCOMPARE(dlg->choice, -1);

    // The group is still exclusive for the user.
    dlg->control<QRadioButton>(Radio1)->click();
    dlg->control<QRadioButton>(Radio2)->click();
    QVERIFY(!dlg->control<QRadioButton>(Radio1)->isChecked());
    QVERIFY(dlg->update(true));
    QCOMPARE(dlg->choice, 1);
}

// Typed keys are filtered one by one: from "1a-2 .3" the letter, minus, blank and point drop out
// and 123 remains.
void TestDataExchange::digitsOnly()
{
    QLineEdit edit;
    makeDigitsOnly(&edit);
    QTest::keyClicks(&edit, QStringLiteral("1a-2 .3"));
    QCOMPARE(edit.text(), QStringLiteral("123"));
    edit.setText(QStringLiteral("-1")); // pushed text is not filtered
    QCOMPARE(edit.text(), QStringLiteral("-1"));
}

QTEST_MAIN(TestDataExchange)
#include "tst_dataexchange.moc"
