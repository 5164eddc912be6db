/*
 * Operates the criterion dialog as a user would, with clicks and key presses on controls found by
 * their ids, and checks the "name,goal,tolerance" entry it hands back. A ScriptedUi records the
 * messages the dialog raises and can play the user's part in a modal run. Pressing OK either
 * closes the dialog with an entry or raises messages and leaves it open with an empty one.
 * Cancelling also leaves the entry empty, so a caller can tell from the entry alone whether there
 * is something to add.
 */
#include "paramwindows/CCriterionDlg.h"
#include "platform/DataExchange.h"
#include "platform/Messages.h"
#include "support/ScriptedUi.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// The whole text is compared, so the spelling here must match that of the dialog letter for
// letter.
const QString goalMessage =
    QStringLiteral("You must select the goal (minimize/maximize) of choosen criterion");
const QString rangeMessage = QStringLiteral("Tolerance value of choosen criterion is out of range");

QLineEdit *toleranceEdit(const CCriterionDlg &dlg)
{
    return findControl<QLineEdit>(&dlg, CCriterionDlg::ToleranceEdit);
}

void click(const CCriterionDlg &dlg, int id)
{
    // click() runs the connected slots before it returns, so the tests can check the outcome at
    // once. On a disabled button it does nothing.
    findControl<QPushButton>(&dlg, id)->click();
}

// Types over the whole field, as a user who selects its text and types does.
void type(QLineEdit *edit, const QString &text)
{
    // Without the selection, Delete would remove at most one character and the new text would mix
    // with the old. Delete is needed as well, because an empty text sends no keys and would leave
    // the field as it was.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

} // namespace

class TestCriterionDlg : public QObject
{
    Q_OBJECT

private slots:
    void opensWithoutGoalAndWithZeroTolerance();
    void buildsTheEntryOrSaysWhatIsMissing_data();
    void buildsTheEntryOrSaysWhatIsMissing();
    void cancellingEmptiesTheEntry_data();
    void cancellingEmptiesTheEntry();
    void runsThroughTheUi();
    void showsItsControlsInTemplateOrder();
};

void TestCriterionDlg::opensWithoutGoalAndWithZeroTolerance()
{
    CCriterionDlg dlg("poscov");
    dlg.show();
    QCOMPARE(findControl<QLineEdit>(&dlg, CCriterionDlg::NameEdit)->text(), "poscov");
    QVERIFY(findControl<QLineEdit>(&dlg, CCriterionDlg::NameEdit)->isReadOnly());
    auto *goals = findControl<QComboBox>(&dlg, CCriterionDlg::GoalCombo);
    // No goal is preselected, so OK has to ask for one until the user chooses.
    QCOMPARE(goals->currentIndex(), -1);
    QCOMPARE(goals->count(), 2);
    QCOMPARE(goals->itemText(0), "Minimize");
    QCOMPARE(goals->itemText(1), "Maximize");
    QCOMPARE(toleranceEdit(dlg)->text(), "0.0");
    QVERIFY(dlg.entry().isEmpty());
}

// steps: the "<" and ">" presses, in order, before OK.
void TestCriterionDlg::buildsTheEntryOrSaysWhatIsMissing_data()
{
    QTest::addColumn<int>("goal");
    QTest::addColumn<QString>("typed"); // null: the initial tolerance stays
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QByteArray>("entry"); // empty: the dialog stays open

    // The test passes these values straight to the combo box as indexes, so Minimize and Maximize
    // must follow the order of its items.
    const int none = CCriterionDlg::NoGoal;
    const int min = CCriterionDlg::Minimize;
    const int max = CCriterionDlg::Maximize;
    QTest::newRow("OK at once") << none << QString() << ""
                                << "0.0" << QStringList{goalMessage} << QByteArray();
    QTest::newRow("maximize") << max << QString() << ""
                              << "0.0" << QStringList{} << QByteArray("poscov,max,0.0");
    // Ten steps of 0.1 lead from 0.0 to 1, which is written "1." with no digit after the point.
    QTest::newRow("ten up") << max << QString() << QString(10, u'>') << "1." << QStringList{}
                            << QByteArray("poscov,max,1.");
    // The eleventh press finds the tolerance at 1 and leaves it there.
    QTest::newRow("eleven up") << min << QString() << QString(11, u'>') << "1." << QStringList{}
                               << QByteArray("poscov,min,1.");
    QTest::newRow("nine down from one") << min << "1." << QString(9, u'<') << "0.1" << QStringList{}
                                        << QByteArray("poscov,min,0.1");
    // Nine presses lead from 1 to 0.1 and the other three change nothing, so stepping down doesn't
    // arrive at 0.
    QTest::newRow("down stops at 0.1") << min << "1." << QString(12, u'<') << "0.1" << QStringList{}
                                       << QByteArray("poscov,min,0.1");
    // The lower limit applies to the value before the step: 0.15 is above 0.1, so it is reduced,
    // though the result of 0.05 lies below the limit.
    QTest::newRow("0.15 down") << min << "0.15"
                               << "<"
                               << "0.05" << QStringList{} << QByteArray("poscov,min,0.05");
    // Now the value is 0.05, no longer above 0.1, so the second press has no effect.
    QTest::newRow("0.15 down twice") << min << "0.15"
                                     << "<<"
                                     << "0.05" << QStringList{} << QByteArray("poscov,min,0.05");
    // 0.1 has no exact binary form, so repeated steps could gather rounding errors; the text must
    // still read a plain "0.2".
    QTest::newRow("up and down") << max << QString() << ">>><"
                                 << "0.2" << QStringList{} << QByteArray("poscov,max,0.2");
    QTest::newRow("1.5 with goal") << max << "1.5"
                                   << ""
                                   << "1.5" << QStringList{rangeMessage} << QByteArray();
    // The missing goal doesn't end the checks: both messages appear on one press of OK, the goal
    // first.
    QTest::newRow("1.5 without goal")
        << none << "1.5"
        << ""
        << "1.5" << QStringList{goalMessage, rangeMessage} << QByteArray();
    QTest::newRow("negative") << min << "-0.1"
                              << ""
                              << "-0.1" << QStringList{rangeMessage} << QByteArray();
    // A typed value goes into the entry as it stands; "1" isn't rewritten to the "1." that the
    // buttons produce.
    QTest::newRow("1 as typed") << min << "1"
                                << ""
                                << "1" << QStringList{} << QByteArray("poscov,min,1");
    QTest::newRow("empty") << max << ""
                           << ""
                           << "" << QStringList{} << QByteArray("poscov,max,");
    QTest::newRow("no number") << min << "abc"
                               << ""
                               << "abc" << QStringList{} << QByteArray("poscov,min,abc");
    QTest::newRow("number then text") << min << "0.5x"
                                      << ""
                                      << "0.5x" << QStringList{} << QByteArray("poscov,min,0.5x");
}

void TestCriterionDlg::buildsTheEntryOrSaysWhatIsMissing()
{
    QFETCH(int, goal);
    QFETCH(QString, typed);
    QFETCH(QString, steps);
    QFETCH(QString, shown);
    QFETCH(QStringList, messages);
    QFETCH(QByteArray, entry);

    // Declared before the dialog and therefore destroyed after it, so it is there for as long as
    // the dialog can raise messages.
    ScriptedUi ui;
    CCriterionDlg dlg("poscov");
    dlg.show();
    // Rows without a goal leave the combo box alone, which tests the state the dialog opens in.
    if (goal != CCriterionDlg::NoGoal)
        findControl<QComboBox>(&dlg, CCriterionDlg::GoalCombo)->setCurrentIndex(goal);
    // Null and empty differ here: the "empty" row gives "", which isn't null, so the field really
    // is cleared.
    if (!typed.isNull())
        type(toleranceEdit(dlg), typed);
    for (const QChar step : steps)
        click(dlg, step == u'<' ? CCriterionDlg::DecreaseButton : CCriterionDlg::IncreaseButton);
    // Checked before OK is pressed, so that a wrong step isn't mistaken for an effect of OK.
    QCOMPARE(toleranceEdit(dlg)->text(), shown);
    click(dlg, CCriterionDlg::OkButton);

    QCOMPARE(ui.texts(), messages);
    // as_const keeps the loop from detaching the list, which iterating over a non-const Qt
    // container can do.
    for (const ScriptedUi::Message &m : std::as_const(ui.messages)) {
        // A missing goal and a tolerance out of range carry different captions, so the expected
        // one depends on the text.
        QCOMPARE(m.caption, m.text == goalMessage ? QString(Caption::missingInformation)
                                                  : QString(Caption::wrongInformation));
        QCOMPARE(m.icon, Ui::Icon::Exclamation);
        QCOMPARE(m.owner, &dlg);
    }
    QCOMPARE(dlg.entry(), entry);
    // The dialog must close exactly when it has an entry to give.
    QCOMPARE(dlg.isVisible(), entry.isEmpty());
    // What the user typed stays for correcting it.
    QCOMPARE(toleranceEdit(dlg)->text(), shown);
}

void TestCriterionDlg::cancellingEmptiesTheEntry_data()
{
    QTest::addColumn<int>("way");
    QTest::newRow("Cancel") << 0;
    QTest::newRow("Escape") << 1;
    QTest::newRow("close box") << 2;
}

void TestCriterionDlg::cancellingEmptiesTheEntry()
{
    QFETCH(int, way);
    ScriptedUi ui;
    CCriterionDlg dlg("negcov");
    dlg.show();
    // Goal and tolerance are both filled in with usable values, so OK would return
    // "negcov,max,0.5". The empty entry below can then only come from cancelling.
    findControl<QComboBox>(&dlg, CCriterionDlg::GoalCombo)->setCurrentIndex(1);
    type(toleranceEdit(dlg), QStringLiteral("0.5"));
    if (way == 0)
        click(dlg, CCriterionDlg::CancelButton);
    else if (way == 1)
        QTest::keyClick(toleranceEdit(dlg), Qt::Key_Escape);
    else
        dlg.close();
    QVERIFY(!dlg.isVisible());
    // A QDialog that was never finished reports Rejected too, so it is the visibility check before
    // this that shows it was closed.
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QVERIFY(dlg.entry().isEmpty());
    QVERIFY(ui.messages.isEmpty());
}

// As the Learning parameters window opens it: through the Ui, reading only the entry.
void TestCriterionDlg::runsThroughTheUi()
{
    ScriptedUi ui;
    // Takes the place of the blocking modal loop: it shows the dialog, does what the user would do
    // and returns the result, so the test never waits for input.
    ui.modalHandler = [](QDialog *shown) {
        shown->show();
        findControl<QComboBox>(shown, CCriterionDlg::GoalCombo)->setCurrentIndex(0);
        // The line edit passes Return on to the dialog, which presses its default button. This
        // therefore relies on OK being the default, as the last test checks.
        QTest::keyClick(findControl<QLineEdit>(shown, CCriterionDlg::ToleranceEdit),
                        Qt::Key_Return);
        return shown->result();
    };
    CCriterionDlg dlg("cost");
    Ui::instance().runModal(&dlg);
    // Only the goal was chosen, so the tolerance is the one the dialog opened with.
    QCOMPARE(dlg.entry(), "cost,min,0.0");
}

void TestCriterionDlg::showsItsControlsInTemplateOrder()
{
    CCriterionDlg dlg("range");
    dlg.show();
    // Keyboard focus exists only in an active window; without the wait, focusWidget() could be
    // null in the loop below.
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QCOMPARE(dlg.windowTitle(), "BestLef / PsLef parameter definition");
    QStringList labels;
    // findChildren follows the order of the child objects, so the comparison fixes the order of
    // the labels as well as their texts.
    for (const QLabel *label : dlg.findChildren<QLabel *>())
        labels << label->text();
    QCOMPARE(labels, (QStringList{"Criterion to add: ", "Goal: "}));
    QCOMPARE(dlg.findChild<QGroupBox *>()->title(), "Tolerance value");
    QCOMPARE(findControl<QPushButton>(&dlg, CCriterionDlg::DecreaseButton)->text(), "<");
    QCOMPARE(findControl<QPushButton>(&dlg, CCriterionDlg::IncreaseButton)->text(), ">");
    QCOMPARE(findControl<QPushButton>(&dlg, CCriterionDlg::CancelButton)->text(), "Cancel");
    QCOMPARE(findControl<QPushButton>(&dlg, CCriterionDlg::OkButton)->text(), "OK");
    QVERIFY(findControl<QPushButton>(&dlg, CCriterionDlg::OkButton)->isDefault());
    // The mask leaves out the vertical flags, which may have any value.
    QCOMPARE(toleranceEdit(dlg)->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);

    // Tab goes round the controls in the order of the template, starting at the name.
    QList<int> met;
    // Seven controls take eight rounds: the last one shows that Tab returns from OK to the name.
    for (int i = 0; i < 8; ++i) {
        // Noted before Tab is pressed, so the first id is that of the control with the initial
        // focus.
        met << controlId(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(met, (QList<int>{CCriterionDlg::NameEdit, CCriterionDlg::GoalCombo,
                              CCriterionDlg::DecreaseButton, CCriterionDlg::ToleranceEdit,
                              CCriterionDlg::IncreaseButton, CCriterionDlg::CancelButton,
                              CCriterionDlg::OkButton, CCriterionDlg::NameEdit}));
}

// Widgets need a QApplication, which QTEST_MAIN creates in a program built with Qt Widgets; the
// guiless variant wouldn't do here.
QTEST_MAIN(TestCriterionDlg)
#include "tst_criteriondlg.moc"
