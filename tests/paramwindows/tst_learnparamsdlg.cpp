#include "params/ParameterStatements.h"
#include "paramwindows/CArgModeDlg.h"
#include "paramwindows/CCriterionDlg.h"
#include "paramwindows/CLearnParamsDlg.h"
#include "paramwindows/CStartAssertionDlg.h"
#include "platform/DataExchange.h"
#include "session/SessionSettings.h"
#include "support/SaveRows.h"
#include "support/ScriptedUi.h"
#include "support/TestFiles.h"
#include "textview/OutputTextView.h"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

// Declared ahead of the class because Action takes a reference to it, and the rows of the data
// functions store such actions.
class TestLearnParamsDlg;
using Action = std::function<void(TestLearnParamsDlg &)>;

namespace {

// The shared rows of SaveRows carry button ids as plain numbers, and changedByAnotherProgram and
// failedSaveKeepsTheWindow click them in this window. A change of either enumeration that breaks
// the match stops the build instead of clicking another control.
static_assert(CLearnParamsDlg::SaveButton == SaveRows::saveButton &&
              CLearnParamsDlg::OkButton == SaveRows::okButton);

using Id = CLearnParamsDlg::ControlId;
using Texts = QList<QByteArray>;

const QString errorCaption = QStringLiteral("ERROR MESSAGE:");
const QString openError = QStringLiteral("An error has occurred while opening the file!");
const QString writeError = QStringLiteral("An error has occurred while writing file!");
const QString readError = QStringLiteral("An error has occurred while reading file!");
// The %1 is filled with the path of the data file before the comparison, so the window has to name
// the full path and not just the file name.
const QString changedQuestion = QStringLiteral(
    "%1 has been changed by another program since it was opened.\nDo you want to replace it "
    "with the text of this window?");
const QString saveQuestion = QStringLiteral("At least one learning parameter has been "
                                            "modified!\nDo you want to save the DAT file before "
                                            "closing this window?");
const QString conceptWarning = QStringLiteral(
    "Concept list not found in current DAT file.\nDAT files should not be without concept "
    "list.\nIt is recommended to inspect DAT file and add it before continue.");

// Serves both as the tail of the test files and as the expected text of the object viewer. The
// line ends are CRLF as in the file, so a comparison with the text of a widget has to convert them
// first.
const QByteArray objectPart = "object(o1).\r\ncolor(o1)=.red.\r\nclass(o1)=.pos.\r\n"
                              "object(o2).\r\ncolor(o2)=.green.\r\nclass(o2)=.neg.\r\n";

// A data file with a concept list and descriptors but no parameter statement.
QByteArray plainDataFile()
{
    // The concept list names pos before neg, but opensWithDefaults expects neg first in the combo
    // box. Tests that need a certain concept therefore look it up by its text when the file holds
    // both.
    return "concept_list([class(X)=.pos,class(X)=.neg]).\r\n\r\n"
           "descriptor(color(X), object, nominal).\r\n"
           "descriptor(size(X), object, linear).\r\n\r\n" +
           objectPart;
}

// The statements are placed between the descriptor and the objects with nothing added, so the
// caller has to end them with their own CRLF or the last one would run into "object(o1).".
QByteArray dataFileWith(const QByteArray &statements)
{
    return "concept_list([class(X)=.pos,class(X)=.neg]).\r\n"
           "descriptor(color(X), object, nominal).\r\n" +
           statements + objectPart;
}

QStringList itemTexts(const QListWidget *list)
{
    // The rows are returned in list order, so comparing the result checks the order of the items
    // as well as their presence.
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
}

// Kept in alphabetical order, which is the order the available lists must show. Tests also use an
// index in this list as a row number: "poscov" is at index 5, so it is row 5 while nothing has
// been moved.
const QStringList allCriteria{"cost",   "domain", "negcov",  "numlet",
                              "perneg", "poscov", "posiniz", "range"};

// The criterion dialog as a user completes it: a goal, a tolerance, OK.
std::function<int(QDialog *)> completeCriterion(int goal, const QString &tolerance)
{
    // The goal and tolerance are captured by value because the returned handler is stored in
    // modalHandler and runs later, when a click opens the dialog.
    return [goal, tolerance](QDialog *dialog) {
        auto *criterion = qobject_cast<CCriterionDlg *>(dialog);
        // Another kind of dialog counts as rejected, so an unexpected one adds no criterion and
        // the checks on the lists fail, instead of a null pointer being used.
        if (!criterion)
            return int(QDialog::Rejected);
        criterion->show();
        // Index 0 is saved as min and index 1 as max: movingCriteria passes 0 and expects
        // "[poscov,min,0.25]", while saveWritesComposedText passes 1 and expects "cost,max,0.7".
        findControl<QComboBox>(criterion, CCriterionDlg::GoalCombo)->setCurrentIndex(goal);
        findControl<QLineEdit>(criterion, CCriterionDlg::ToleranceEdit)->setText(tolerance);
        findControl<QPushButton>(criterion, CCriterionDlg::OkButton)->click();
        return criterion->result();
    };
}

} // namespace

// Makes Action storable in a QVariant, which addColumn and QFETCH need. The macro has to stand at
// global scope, so it comes after the unnamed namespace is closed.
Q_DECLARE_METATYPE(Action)

class TestLearnParamsDlg : public QObject
{
    Q_OBJECT

public:
    // These helpers search the current window at each call, so they need an open window and keep
    // working after a test has replaced it. A pointer they returned earlier does not outlive its
    // window.
    QWidget *control(int id) const { return findControl(dlg.get(), id); }
    QLineEdit *edit(int id) const { return findControl<QLineEdit>(dlg.get(), id); }
    QCheckBox *check(int id) const { return findControl<QCheckBox>(dlg.get(), id); }
    QListWidget *list(int id) const { return findControl<QListWidget>(dlg.get(), id); }
    QPushButton *button(int id) const { return findControl<QPushButton>(dlg.get(), id); }
    // Sends a mouse press and release, as a user would, so a disabled button does not react. The
    // checks after the click have to notice when nothing happened.
    void click(int id) const { QTest::mouseClick(button(id), Qt::LeftButton); }
    void pickPage(int page) const;
    void type(int id, const QString &text) const;
    void open(const QByteArray &fileText);
    void open();
    // Moves every available criterion of the current page to its selected list.
    void moveAllRight();

    // Members are destroyed in reverse order, so the window goes first, then the script that
    // answers it, then the directory with its file. cleanup() keeps the same order.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ScriptedUi> ui;
    std::unique_ptr<CLearnParamsDlg> dlg;
    // Set by init() for each row. failedSaveKeepsTheWindow and failingReadIsNeverSaved point it
    // elsewhere before they open the window.
    QString path;

private slots:
    void init();
    void cleanup();
    void opensWithDefaults();
    void opensWithFileValues();
    void objectViewerShowsLongLinesUnwrapped();
    void generalPageTabOrder();
    void missingConceptList();
    void closing_data();
    void closing();
    void userChangesEnableSave_data();
    void userChangesEnableSave();
    void stepButtons_data();
    void stepButtons();
    void selectionKeptWhileValuesMove();
    void movingCriteria_data();
    void movingCriteria();
    void criterionDialogCancelled();
    void sameCriterionTwice();
    void showCurrentSelections_data();
    void showCurrentSelections();
    void addNumberOfLiteralsReplacesOld();
    void addClauseThroughNestedDialogs();
    void addingNeedsAConcept();
    void removeStartingPoint();
    void saveWritesComposedText();
    void deletedFileIsNotCreated();
    void failedWriteKeepsOldBytes();
    void unreadFileIsNotReplaced();
    void nulBytesKept();
    void nonTextFileAsksBeforeAnythingIsWritten_data();
    void nonTextFileAsksBeforeAnythingIsWritten();
    void changedByAnotherProgram_data();
    void changedByAnotherProgram();
    void failedSaveKeepsTheWindow_data();
    void failedSaveKeepsTheWindow();
    void failingReadIsNeverSaved();
    void nothingSelectedAfterAnItemLeaves_data();
    void nothingSelectedAfterAnItemLeaves();
    void typedTextInTheFilesEncoding_data();
    void typedTextInTheFilesEncoding();
};

void TestLearnParamsDlg::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    // Has to exist before a window is made, since opening one can already show messages, as
    // missingConceptList checks.
    ui = std::make_unique<ScriptedUi>();
    // Only the name is fixed here and no file is created. unreadFileIsNotReplaced relies on that
    // when it opens the window on a path that does not exist yet.
    path = dir->filePath(QStringLiteral("train.dat"));
}

void TestLearnParamsDlg::cleanup()
{
    // The window is closed down while the script and the directory still exist, in case its
    // destruction needs either of them.
    dlg.reset();
    ui.reset();
    dir.reset();
    // The session settings are global, so without this the next row would start with the path of a
    // directory that has just been removed.
    sessionSettings = SessionSettings();
}

void TestLearnParamsDlg::open(const QByteArray &fileText)
{
    // The file has to be complete before the window is made, because the tests look at the loaded
    // values directly after open() returns.
    writeTestFile(path, fileText);
    open();
}

// Opens whatever is at the path, for tests that need a missing file, a link, a file with a
// prepared time, or a second window on a file already saved.
void TestLearnParamsDlg::open()
{
    sessionSettings.dataFile = path;
    // The assignment builds the new window before it destroys an old one. A test that opens the
    // file again resets dlg first, so that two windows do not exist at once.
    dlg = std::make_unique<CLearnParamsDlg>();
    dlg->show();
}

void TestLearnParamsDlg::pickPage(int page) const
{
    auto *tabs = findControl<QTabWidget>(dlg.get(), Id::PageTabs);
    QTabBar *bar = tabs->tabBar();
    // Clicks the middle of the tab itself instead of setting the index, so the page changes the
    // way it does for a user. The empty braces mean that no modifier key is held.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page).center());
    // A failed comparison in a helper returns from the helper only. The row is marked as failed,
    // but the test that called it goes on.
    QCOMPARE(tabs->currentIndex(), page);
}

void TestLearnParamsDlg::type(int id, const QString &text) const
{
    QLineEdit *field = edit(id);
    // The old text is removed with a key press and the new text arrives one key at a time, so the
    // input rules of the field apply: "2x-5" ends up as "25". setText() would pass them by. An
    // empty text just leaves the field empty, which stepButtons uses.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

void TestLearnParamsDlg::moveAllRight()
{
    // A page other than Best Lef is taken to be Ps Lef, so the caller has to pick one of these two
    // pages first.
    const int page = findControl<QTabWidget>(dlg.get(), Id::PageTabs)->currentIndex();
    QListWidget *available = list(page == CLearnParamsDlg::BestLefPage ? Id::BestLefAvailableList
                                                                       : Id::PsLefAvailableList);
    // The handler stays set after this method returns, so a test that wants other input in later
    // dialogs has to replace it.
    ui->modalHandler = completeCriterion(1, QStringLiteral("0.5"));
    // An accepted criterion leaves the available list, and that is what ends the loop. Row 0 is
    // chosen again in each round because no item stays selected after a move.
    while (available->count() > 0) {
        available->setCurrentRow(0);
        click(Id::MoveRightButton);
    }
}

void TestLearnParamsDlg::opensWithDefaults()
{
    open(plainDataFile());

    QCOMPARE(dlg->windowTitle(), QStringLiteral("Learning parameters window"));
    auto *tabs = findControl<QTabWidget>(dlg.get(), Id::PageTabs);
    QStringList tabTexts;
    for (int i = 0; i < tabs->count(); ++i)
        tabTexts << tabs->tabText(i);
    QCOMPARE(tabTexts,
             (QStringList{"General", "Verbosity", "Best Lef", "Ps Lef", "Starting literals"}));
    QCOMPARE(tabs->currentIndex(), int(CLearnParamsDlg::GeneralPage));
    QVERIFY(edit(Id::MaxStarEdit)->isVisible());
    QVERIFY(!check(Id::ObjectsCheck)->isVisible());

    QCOMPARE(findControl<QLabel>(dlg.get(), Id::ConsistentLabel)->text(),
             QStringLiteral("Consistent: "));
    QCOMPARE(edit(Id::MaxStarEdit)->text(), QStringLiteral("5"));
    QCOMPARE(edit(Id::ConsistentEdit)->text(), QStringLiteral("1"));
    QCOMPARE(edit(Id::MaxPsEdit)->text(), QStringLiteral("15"));
    QVERIFY(check(Id::RecursionCheck)->isChecked());
    for (int id = Id::ObjectsCheck; id <= Id::ConsistentAndRangeRestrictedCheck; ++id)
        QVERIFY2(check(id)->isChecked(), qPrintable(check(id)->text()));
    for (int id : {Id::BestLefAvailableList, Id::PsLefAvailableList})
        QCOMPARE(itemTexts(list(id)), allCriteria);
    for (int id : {Id::BestLefSelectedList, Id::PsLefSelectedList, Id::StartingAssertionList})
        QCOMPARE(list(id)->count(), 0);
    QCOMPARE(findControl<OutputTextView>(dlg.get(), Id::ObjectViewer)->toPlainText(),
             QString::fromLatin1(objectPart).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    QVERIFY(findControl<OutputTextView>(dlg.get(), Id::ObjectViewer)->isReadOnly());
    QVERIFY(!button(Id::SaveButton)->isEnabled());
    QVERIFY(button(Id::MoveRightButton)->isEnabled());
    QVERIFY(!button(Id::MoveLeftButton)->isEnabled());
    QVERIFY(!button(Id::RemoveButton)->isEnabled());
    QVERIFY(!dlg->isModified());
    QCOMPARE(ui->messages.size(), 0);

    pickPage(CLearnParamsDlg::BestLefPage);
    QVERIFY(list(Id::BestLefAvailableList)->isVisible());
    QVERIFY(!list(Id::PsLefAvailableList)->isVisible());
    QVERIFY(button(Id::MoveRightButton)->isVisible());
    QVERIFY(!edit(Id::MaxStarEdit)->isVisible());
    pickPage(CLearnParamsDlg::PsLefPage);
    QVERIFY(list(Id::PsLefSelectedList)->isVisible());
    QVERIFY(button(Id::MoveRightButton)->isVisible());
    QVERIFY(button(Id::ShowSelectionsButton)->isVisible());
    auto *concepts = findControl<QComboBox>(dlg.get(), Id::ConceptCombo);
    QCOMPARE(concepts->count(), 2);
    QCOMPARE(concepts->itemText(0), QStringLiteral("class(X)=.neg"));
    QCOMPARE(concepts->currentIndex(), -1);
}

// Tab walks each number as it reads: "<", the value, ">", then the next row.
void TestLearnParamsDlg::generalPageTabOrder()
{
    open(plainDataFile());
    const QList<int> expected{Id::MaxStarDownButton,    Id::MaxStarEdit,    Id::MaxStarUpButton,
                              Id::ConsistentDownButton, Id::ConsistentEdit, Id::ConsistentUpButton,
                              Id::MaxPsDownButton,      Id::MaxPsEdit,      Id::MaxPsUpButton,
                              Id::RecursionCheck};
    QList<int> tabbed;
    // Starts at the first expected control, so the result does not depend on which widget has the
    // focus when the window opens.
    QWidget *next = control(expected.first());
    while (tabbed.size() < expected.size()) {
        // The focus chain also runs through widgets without a control id and widgets that do not
        // take focus by Tab. These are passed over, and the loop ends when ten stops have been
        // collected.
        if (controlId(next) >= 0 && (next->focusPolicy() & Qt::TabFocus))
            tabbed << controlId(next);
        next = next->nextInFocusChain();
    }
    QCOMPARE(tabbed, expected);
}

// The viewer shows each line on one row with a horizontal scroll bar, and screen readers read
// what it shows, a line far longer than the window included.
void TestLearnParamsDlg::objectViewerShowsLongLinesUnwrapped()
{
    const QByteArray longLine = "note(o1," + QByteArray(5000, 'w') + ").";
    open(plainDataFile() + longLine + "\nobject(o3).\r\n");
    auto *viewer = findControl<OutputTextView>(dlg.get(), Id::ObjectViewer);
    QVERIFY(viewer->isReadOnly());
    QVERIFY(!viewer->lineWrapping());
    QCOMPARE(viewer->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    const QString shown = QString::fromLatin1(objectPart + longLine + "\nobject(o3).\n")
                              .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QCOMPARE(viewer->toPlainText(), shown);
    viewer->viewport()->repaint();
    QVERIFY(viewer->horizontalScrollBar()->maximum() > 1000);

    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(viewer);
    QVERIFY(accessible && accessible->textInterface());
    QVERIFY(accessible->state().readOnly);
    QAccessibleTextInterface *text = accessible->textInterface();
    QCOMPARE(text->text(0, text->characterCount()), shown);

    // Keys scroll it; they change nothing in the file or the window.
    viewer->setFocus();
    QTest::keyClick(viewer, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(viewer, Qt::Key_Up);
    QTest::keyClick(viewer, Qt::Key_Up);
    QTest::keyClick(viewer, Qt::Key_End);
    QVERIFY(viewer->horizontalScrollBar()->value() > 0);
    QTest::keyClicks(viewer, QStringLiteral("typed"));
    QTest::keyClick(viewer, Qt::Key_Delete);
    QCOMPARE(viewer->toPlainText(), shown);
    QVERIFY(!dlg->isModified());
}

void TestLearnParamsDlg::opensWithFileValues()
{
    // The file mixes ordinary values with awkward ones: a criterion name the window does not know,
    // a name in another case, and spaces around a number.
    open(dataFileWith("best_lef([[poscov,max,0.5],[unknown,min,0.1]]).\r\n"
                      "ps_lef([[Cost,min,1]]).\r\nmaxstar( 7 ).\r\nrecursion(off).\r\n"
                      "verbosity(on,off,on,off,on).\r\n"
                      "starting_number_of_literals(class(X)=.pos,2).\r\n"));

    // What stands between the parentheses is shown as it is, spaces included, and this alone must
    // not mark the window as modified.
    QCOMPARE(edit(Id::MaxStarEdit)->text(), QStringLiteral(" 7 "));
    QVERIFY(!check(Id::RecursionCheck)->isChecked());
    QCOMPARE(check(Id::ObjectsCheck)->isChecked(), true);
    QCOMPARE(check(Id::ExamplesCheck)->isChecked(), false);
    QCOMPARE(check(Id::ClauseSelectionCheck)->isChecked(), true);
    QCOMPARE(check(Id::GeneratedClausesCheck)->isChecked(), false);
    QCOMPARE(check(Id::ConsistentAndRangeRestrictedCheck)->isChecked(), true);
    // A name that is not among the known criteria is still listed as selected, so the user can see
    // what the file holds. It has no counterpart in the available list, which therefore loses only
    // poscov.
    QCOMPARE(itemTexts(list(Id::BestLefSelectedList)), (QStringList{"poscov", "unknown"}));
    QStringList bestAvailable = allCriteria;
    bestAvailable.removeOne(QStringLiteral("poscov"));
    QCOMPARE(itemTexts(list(Id::BestLefAvailableList)), bestAvailable);
    // Names are matched without regard to case.
    QCOMPARE(itemTexts(list(Id::PsLefAvailableList)), allCriteria.mid(1));
    QCOMPARE(itemTexts(list(Id::StartingAssertionList)),
             QStringList{"starting_number_of_literals(class(X)=.pos,2)."});
    QVERIFY(button(Id::RemoveButton)->isEnabled());
    // The first item of each criterion list is selected.
    QCOMPARE(list(Id::BestLefAvailableList)->currentRow(), 0);
    QVERIFY(list(Id::BestLefSelectedList)->currentItem()->isSelected());
    QVERIFY(!dlg->isModified());

    pickPage(CLearnParamsDlg::BestLefPage);
    QVERIFY(button(Id::MoveLeftButton)->isEnabled());
    QVERIFY(button(Id::MoveRightButton)->isEnabled());
}

void TestLearnParamsDlg::missingConceptList()
{
    open("maxstar(3).\r\nobject(o).\r\n");
    // Comparing the whole list of texts also proves that the warning was shown exactly once.
    QCOMPARE(ui->texts(), QStringList{conceptWarning});
    QCOMPARE(ui->messages.first().caption, QStringLiteral("Warning Message:"));
    QCOMPARE(ui->messages.first().icon, Ui::Icon::Error);
    QCOMPARE(findControl<QComboBox>(dlg.get(), Id::ConceptCombo)->count(), 0);
    // The missing concept list does not stop the rest from being read: 3 comes from the file and
    // not from the default 5.
    QCOMPARE(edit(Id::MaxStarEdit)->text(), QStringLiteral("3"));

    pickPage(CLearnParamsDlg::StartingLiteralsPage);
    int opened = 0;
    // The comma expression counts the dialog and then rejects it, so a dialog that opens against
    // expectation shows up in the count and does not hold up the test.
    ui->modalHandler = [&opened](QDialog *) { return ++opened, int(QDialog::Rejected); };
    click(Id::AddStartingPointButton);
    QCOMPARE(opened, 0);
}

void TestLearnParamsDlg::closing_data()
{
    QTest::addColumn<Action>("change");
    QTest::addColumn<bool>("saveFirst");
    QTest::addColumn<QString>("close");
    QTest::addColumn<int>("answer"); // -1 when no question is expected
    QTest::addColumn<bool>("fileChanged");

    const Action none = [](TestLearnParamsDlg &) {};
    // Typing 12 differs from the default 5 and gives the line "maxstar(12)." that the rows with a
    // changed file look for.
    const Action typeMaxStar = [](TestLearnParamsDlg &t) { t.type(Id::MaxStarEdit, "12"); };
    QTest::newRow("OK untouched") << none << false << "ok" << -1 << false;
    QTest::newRow("Cancel after a change") << typeMaxStar << false << "cancel" << -1 << false;
    QTest::newRow("Escape after a change") << typeMaxStar << false << "escape" << -1 << false;
    QTest::newRow("close box after a change") << typeMaxStar << false << "close" << -1 << false;
    // Saving first leaves nothing unsaved, so OK closes without a question although the user did
    // change a value.
    QTest::newRow("Save then OK") << typeMaxStar << true << "ok" << -1 << true;
    QTest::newRow("OK after a change, No")
        << typeMaxStar << false << "ok" << int(Ui::Button::No) << false;
    QTest::newRow("OK after a change, Yes")
        << typeMaxStar << false << "ok" << int(Ui::Button::Yes) << true;
}

void TestLearnParamsDlg::closing()
{
    QFETCH(Action, change);
    QFETCH(bool, saveFirst);
    QFETCH(QString, close);
    QFETCH(int, answer);
    QFETCH(bool, fileChanged);

    const QByteArray original = plainDataFile();
    writeTestFile(path, original);
    // The modification time is moved three days back so that even a rewrite with identical bytes
    // would be noticed, since it would set the time to now.
    const QDateTime longAgo = QDateTime::currentDateTime().addDays(-3);
    {
        // The inner block closes the file before its time is read back and the window opens it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(longAgo, QFileDevice::FileModificationTime));
    }
    // Read back from the file system instead of using longAgo, because the stored time can be
    // coarser than the one that was set.
    const QDateTime modifiedAt = QFileInfo(path).lastModified();
    // The overload without text is needed here: the other one would write the file again and lose
    // the time set above.
    open();
    change(*this);
    if (saveFirst)
        click(Id::SaveButton);
    // The answer has to be queued before the click, as the question is asked while the click is
    // still being handled.
    if (answer >= 0)
        ui->answers.enqueue(Ui::Button(answer));

    if (close == QLatin1String("ok"))
        click(Id::OkButton);
    else if (close == QLatin1String("cancel"))
        click(Id::CancelButton);
    else if (close == QLatin1String("escape"))
        QTest::keyClick(dlg.get(), Qt::Key_Escape);
    else
        dlg->close();

    QVERIFY(!dlg->isVisible());
    QCOMPARE(dlg->result(),
             int(close == QLatin1String("ok") ? QDialog::Accepted : QDialog::Rejected));
    // This also covers leaving by Cancel, Escape or the close box, which must drop the changes
    // without asking.
    QCOMPARE(ui->texts(), answer >= 0 ? QStringList{saveQuestion} : QStringList{});
    if (answer >= 0) {
        QCOMPARE(ui->messages.first().caption, QStringLiteral("CONFIRMATION MESSAGE:"));
        QCOMPARE(ui->messages.first().icon, Ui::Icon::Question);
        QCOMPARE(ui->messages.first().buttons, Ui::Buttons::YesNo);
    }
    if (fileChanged) {
        // The line ends on both sides make sure that the statement stands on a line of its own.
        QVERIFY(testFileContent(path).contains("\r\nmaxstar(12).\r\n"));
    } else {
        QCOMPARE(testFileContent(path), original);
        QCOMPARE(QFileInfo(path).lastModified(), modifiedAt);
    }
}

void TestLearnParamsDlg::userChangesEnableSave_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<QByteArray>("saved"); // a line the saved file holds

    QTest::newRow("typing in Consistent")
        << Action([](TestLearnParamsDlg &t) { t.type(Id::ConsistentEdit, "4"); })
        << QByteArray("consistent(4).");
    // The letter and the minus sign are refused while typing, so the remaining digits 2 and 5 form
    // 25.
    QTest::newRow("typing takes digits only")
        << Action([](TestLearnParamsDlg &t) { t.type(Id::MaxPsEdit, "2x-5"); })
        << QByteArray("max_ps(25).");
    QTest::newRow("Recursion Enabled")
        << Action([](TestLearnParamsDlg &t) { t.check(Id::RecursionCheck)->click(); })
        << QByteArray("recursion(off).");
    QTest::newRow("a verbosity box") << Action([](TestLearnParamsDlg &t) {
        t.pickPage(CLearnParamsDlg::VerbosityPage);
        // The fourth flag of the opened file is the one that is on, and this box belongs to it.
        // One click turns it off and leaves all five off.
        t.check(Id::GeneratedClausesCheck)->click();
    }) << QByteArray("verbosity(off,off,off,off,off).");
    QTest::newRow("Select All") << Action([](TestLearnParamsDlg &t) {
        t.pickPage(CLearnParamsDlg::VerbosityPage);
        t.click(Id::SelectAllButton);
    }) << QByteArray("verbosity(on,on,on,on,on).");
}

void TestLearnParamsDlg::userChangesEnableSave()
{
    QFETCH(Action, action);
    QFETCH(QByteArray, saved);

    // One flag is on and four are off, so both the single box and Select All have something to
    // change.
    open(dataFileWith("verbosity(off,off,off,on,off).\r\n"));
    action(*this);
    QVERIFY(button(Id::SaveButton)->isEnabled());
    QVERIFY(dlg->isModified());
    click(Id::SaveButton);
    // A successful save clears the modified state, but unlike OK it leaves the window open.
    QVERIFY(!button(Id::SaveButton)->isEnabled());
    QVERIFY(!dlg->isModified());
    QVERIFY(dlg->isVisible());
    // The saved text is passed as the failure message, so a failing row names the statement it
    // looked for.
    QVERIFY2(testFileContent(path).contains("\r\n" + saved + "\r\n"), saved.constData());
    QCOMPARE(ui->messages.size(), 0);
}

void TestLearnParamsDlg::stepButtons_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("buttonId");
    QTest::addColumn<QString>("result");

    QTest::newRow("> on 99") << "99" << int(Id::MaxStarUpButton) << "99";
    QTest::newRow("< on 0") << "0" << int(Id::MaxStarDownButton) << "0";
    QTest::newRow("> on 98") << "98" << int(Id::ConsistentUpButton) << "99";
    QTest::newRow("< on 1") << "1" << int(Id::ConsistentDownButton) << "0";
    // The limits 0 and 99 hold for the step buttons and not for typing. A typed 250 stays as it
    // is, "<" takes one off and gives 249, but ">" does not go up from a value already past 99.
    QTest::newRow("typed 250, <") << "250" << int(Id::MaxPsDownButton) << "249";
    QTest::newRow("typed 250, >") << "250" << int(Id::MaxPsUpButton) << "250";
    // An empty field counts as 0, so one step up gives 1.
    QTest::newRow("empty, >") << "" << int(Id::MaxPsUpButton) << "1";
}

void TestLearnParamsDlg::stepButtons()
{
    QFETCH(QString, typed);
    QFETCH(int, buttonId);
    QFETCH(QString, result);

    open(plainDataFile());
    // Finds the number field that belongs to the button. A button that is not of Max star or
    // Consistent is taken as one of Max ps.
    const int editId = buttonId == Id::MaxStarUpButton || buttonId == Id::MaxStarDownButton
                           ? Id::MaxStarEdit
                       : buttonId == Id::ConsistentUpButton || buttonId == Id::ConsistentDownButton
                           ? Id::ConsistentEdit
                           : Id::MaxPsEdit;
    type(editId, typed);
    // Checks that the field took the whole text before the step, so a wrong result below can be
    // put down to the button.
    QCOMPARE(edit(editId)->text(), typed);
    click(buttonId);
    QCOMPARE(edit(editId)->text(), result);
    // In rows such as "> on 99" the step changes nothing, so here it is the typing that enabled
    // Save.
    QVERIFY(button(Id::SaveButton)->isEnabled());
}

void TestLearnParamsDlg::selectionKeptWhileValuesMove()
{
    open(dataFileWith("best_lef([[poscov,max,0.5],[negcov,min,0.1]]).\r\n"));
    // Rows other than the first are chosen, because the first is what the window falls back on and
    // would prove nothing about remembering.
    list(Id::BestLefAvailableList)
        ->setCurrentRow(itemTexts(list(Id::BestLefAvailableList)).indexOf("range"));
    list(Id::BestLefSelectedList)->setCurrentRow(1);
    list(Id::PsLefAvailableList)->clearSelection();

    // A change to a number on the General page must not disturb the choices made in the criterion
    // lists.
    click(Id::MaxStarUpButton);
    QCOMPARE(list(Id::BestLefAvailableList)->currentItem()->text(), QStringLiteral("range"));
    QCOMPARE(list(Id::BestLefSelectedList)->currentItem()->text(), QStringLiteral("negcov"));
    // Nothing remembered: the first item.
    QCOMPARE(list(Id::PsLefAvailableList)->currentRow(), 0);
    QVERIFY(list(Id::PsLefAvailableList)->currentItem()->isSelected());
}

void TestLearnParamsDlg::movingCriteria_data()
{
    QTest::addColumn<int>("page");
    // The head is searched for twice: with a criterion behind it after the first save, and as
    // absent after the last one.
    QTest::addColumn<QByteArray>("head");
    QTest::newRow("Best Lef") << int(CLearnParamsDlg::BestLefPage) << QByteArray("best_lef([");
    QTest::newRow("Ps Lef") << int(CLearnParamsDlg::PsLefPage) << QByteArray("ps_lef([");
}

void TestLearnParamsDlg::movingCriteria()
{
    QFETCH(int, page);
    QFETCH(QByteArray, head);

    open(plainDataFile());
    pickPage(page);
    const bool best = page == CLearnParamsDlg::BestLefPage;
    QListWidget *available = list(best ? Id::BestLefAvailableList : Id::PsLefAvailableList);
    QListWidget *selected = list(best ? Id::BestLefSelectedList : Id::PsLefSelectedList);

    // Row 5 lies in the middle of the list, so the test does not lean on the first item that is
    // selected at the start.
    available->setCurrentRow(allCriteria.indexOf("poscov"));
    ui->modalHandler = completeCriterion(0, QStringLiteral("0.25"));
    click(Id::MoveRightButton);
    QCOMPARE(itemTexts(selected), QStringList{"poscov"});
    QVERIFY(button(Id::MoveLeftButton)->isEnabled());
    QVERIFY(dlg->isModified());
    click(Id::SaveButton);
    // The closing brackets are part of the search, so poscov has to be the last criterion in the
    // statement.
    QVERIFY(testFileContent(path).contains(head + "[poscov,min,0.25]])."));

    // Moves the remaining seven, which makes eight selected and empties the available list.
    moveAllRight();
    QCOMPARE(available->count(), 0);
    QCOMPARE(selected->count(), 8);
    QVERIFY(!button(Id::MoveRightButton)->isEnabled());

    // The other page's lists are left alone.
    QCOMPARE(list(best ? Id::PsLefAvailableList : Id::BestLefAvailableList)->count(), 8);

    // Goes from the last row up, so poscov, which was moved right first, comes back last. The
    // available list must still end up alphabetical, so a returned item goes to its own place and
    // not to the end.
    while (selected->count() > 0) {
        QVERIFY(button(Id::MoveLeftButton)->isEnabled());
        selected->setCurrentRow(selected->count() - 1);
        click(Id::MoveLeftButton);
        QVERIFY(button(Id::MoveRightButton)->isEnabled());
    }
    QVERIFY(!button(Id::MoveLeftButton)->isEnabled());
    QCOMPARE(itemTexts(available), allCriteria);
    click(Id::SaveButton);
    // Without a selected criterion the whole statement is left out, instead of being written with
    // an empty list.
    QVERIFY(!testFileContent(path).contains(head));
}

void TestLearnParamsDlg::criterionDialogCancelled()
{
    open(plainDataFile());
    pickPage(CLearnParamsDlg::BestLefPage);
    QString openedFor;
    ui->modalHandler = [&openedFor](QDialog *dialog) {
        dialog->show();
        // The name is read from the dialog before it is cancelled, which shows that it was opened
        // for the chosen row: row 1 is "domain".
        openedFor = findControl<QLineEdit>(dialog, CCriterionDlg::NameEdit)->text();
        findControl<QPushButton>(dialog, CCriterionDlg::CancelButton)->click();
        return dialog->result();
    };
    list(Id::BestLefAvailableList)->setCurrentRow(1);
    click(Id::MoveRightButton);
    QCOMPARE(openedFor, QStringLiteral("domain"));
    QCOMPARE(itemTexts(list(Id::BestLefAvailableList)), allCriteria);
    QCOMPARE(list(Id::BestLefSelectedList)->count(), 0);
    QVERIFY(!dlg->isModified());

    // Nothing selected: nothing opens.
    openedFor.clear();
    // clearSelection() takes away the selection but leaves the current row set, so a current row
    // alone must not be enough to open the dialog.
    list(Id::BestLefAvailableList)->clearSelection();
    click(Id::MoveRightButton);
    QVERIFY(openedFor.isEmpty());
}

void TestLearnParamsDlg::sameCriterionTwice()
{
    // poscov appears twice with different settings, and the lists show names only, so the two
    // entries look the same in the window.
    open(dataFileWith("best_lef([[poscov,max,0.5],[negcov,min,0.2],[poscov,min,0.1]]).\r\n"));
    pickPage(CLearnParamsDlg::BestLefPage);
    QListWidget *selected = list(Id::BestLefSelectedList);
    QCOMPARE(itemTexts(selected), (QStringList{"poscov", "negcov", "poscov"}));

    selected->setCurrentRow(2);
    click(Id::MoveLeftButton);
    QCOMPARE(itemTexts(selected), (QStringList{"poscov", "negcov"}));
    // The name is listed once among the available criteria even though the other poscov entry is
    // still selected.
    QCOMPARE(itemTexts(list(Id::BestLefAvailableList)).count("poscov"), 1);
    click(Id::SaveButton);
    // The saved statement has lost the first poscov entry, the one with max and 0.5, and keeps the
    // one with min and 0.1, although row 2 was the row chosen in the list.
    QVERIFY(testFileContent(path).contains("best_lef([[negcov,min,0.2],[poscov,min,0.1]])."));
}

void TestLearnParamsDlg::showCurrentSelections_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");

    // The columns are set with two tabs after the name and one after the goal. The tolerance is
    // shown as the file has it, so "0." keeps its bare point.
    const QString table = "CRITERION\tGOAL\tTOLL.\n-------------------------------------------\n";
    QTest::newRow("Best Lef") << int(CLearnParamsDlg::BestLefPage) << "BEST LEF current settings"
                              << table + "poscov\t\tmax\t0.5\nnegcov\t\tmin\t0.\n";
    QTest::newRow("Ps Lef") << int(CLearnParamsDlg::PsLefPage) << "PS LEF current settings"
                            << table + "cost\t\tmin\t1\n";
}

void TestLearnParamsDlg::showCurrentSelections()
{
    QFETCH(int, page);
    QFETCH(QString, caption);
    QFETCH(QString, text);

    open(dataFileWith("best_lef([[poscov,max,0.5],[negcov,min,0.]]).\r\n"
                      "ps_lef([[cost,min,1]]).\r\n"));
    pickPage(page);
    click(Id::ShowSelectionsButton);
    QCOMPARE(ui->texts(), QStringList{text});
    QCOMPARE(ui->messages.last().caption, caption);
    QCOMPARE(ui->messages.last().icon, Ui::Icon::None);
    QCOMPARE(ui->messages.last().buttons, Ui::Buttons::Ok);

    // With every entry moved back, the other text.
    QListWidget *selected = list(page == CLearnParamsDlg::BestLefPage ? Id::BestLefSelectedList
                                                                      : Id::PsLefSelectedList);
    // Row 0 is chosen anew in each round, since a move leaves nothing selected and the next click
    // would otherwise do nothing.
    while (selected->count() > 0) {
        selected->setCurrentRow(0);
        click(Id::MoveLeftButton);
    }
    // The button still answers when the list is empty, with a sentence in place of the table but
    // under the same caption.
    click(Id::ShowSelectionsButton);
    QCOMPARE(ui->texts().last(), page == CLearnParamsDlg::BestLefPage
                                     ? QStringLiteral("No Best Lef criterion selected at this time")
                                     : QStringLiteral("No Ps Lef criterion selected at this time"));
    QCOMPARE(ui->messages.last().caption, caption);
}

void TestLearnParamsDlg::addNumberOfLiteralsReplacesOld()
{
    // Both concepts have a number and a clause, so the test can tell that only the statements of
    // the chosen concept are touched.
    const Texts assertions{
        "starting_number_of_literals(class(X)=.pos,2).",
        "starting_literal(class(X)=.pos,[color(old)=.red]).",
        "starting_clause(class(X)=.pos,[color(old)=.red,color(new)=.green]).",
        "starting_number_of_literals(class(X)=.neg,1).",
        "starting_clause(class(X)=.neg,[color(old)=.green]).",
    };
    open(dataFileWith(assertions.join("\r\n") + "\r\n"));
    pickPage(CLearnParamsDlg::StartingLiteralsPage);
    auto *concepts = findControl<QComboBox>(dlg.get(), Id::ConceptCombo);
    concepts->setCurrentIndex(concepts->findText(QStringLiteral("class(X)=.pos")));

    QString currentNumber;
    ui->modalHandler = [&currentNumber](QDialog *dialog) {
        auto *assertion = qobject_cast<CStartAssertionDlg *>(dialog);
        if (!assertion)
            return int(QDialog::Rejected);
        assertion->show();
        // Read before the new number is entered. The 2 checked below comes from the file's own
        // statement for the chosen concept.
        currentNumber =
            findControl<QLineEdit>(assertion, CStartAssertionDlg::CurrentNumberEdit)->text();
        findControl<QRadioButton>(assertion, CStartAssertionDlg::NumberChoice)->click();
        findControl<QLineEdit>(assertion, CStartAssertionDlg::NumberEdit)->setText("3");
        findControl<QPushButton>(assertion, CStartAssertionDlg::OkButton)->click();
        return assertion->result();
    };
    click(Id::AddStartingPointButton);

    QCOMPARE(currentNumber, QStringLiteral("2"));
    // A new number for pos replaces its old number and also drops its starting clause, while its
    // starting literal stays. The statements of neg keep their places, and the new one goes to the
    // end.
    QCOMPARE(itemTexts(list(Id::StartingAssertionList)),
             (QStringList{"starting_literal(class(X)=.pos,[color(old)=.red]).",
                          "starting_number_of_literals(class(X)=.neg,1).",
                          "starting_clause(class(X)=.neg,[color(old)=.green]).",
                          "starting_number_of_literals(class(X)=.pos,3)."}));
    QVERIFY(dlg->isModified());
    QVERIFY(button(Id::RemoveButton)->isEnabled());

    click(Id::SaveButton);
    // The file does not follow the order of the list. Numbers come first, then literals, then
    // clauses, with a blank line after each kind, so neg's number is written ahead of pos's
    // literal.
    QVERIFY(testFileContent(path).contains(
        "recursion(on).\r\n\r\nstarting_number_of_literals(class(X)=.neg,1).\r\n"
        "starting_number_of_literals(class(X)=.pos,3).\r\n\r\n"
        "starting_literal(class(X)=.pos,[color(old)=.red]).\r\n\r\n"
        "starting_clause(class(X)=.neg,[color(old)=.green]).\r\n\r\nobject(o1)."));
}

// The starting assertion dialog asks for each argument's mode in a dialog of its own.
void TestLearnParamsDlg::addClauseThroughNestedDialogs()
{
    open(dataFileWith("starting_number_of_literals(class(X)=.pos,1).\r\n"));
    pickPage(CLearnParamsDlg::StartingLiteralsPage);
    auto *concepts = findControl<QComboBox>(dlg.get(), Id::ConceptCombo);
    concepts->setCurrentIndex(concepts->findText(QStringLiteral("class(X)=.pos")));

    QStringList asked;
    // The handler is entered again while it is still running: the click on Add below opens the
    // mode dialog, which is answered by this same function before that click returns. Capturing by
    // reference is enough because all of this happens inside the one click on the window.
    ui->modalHandler = [&](QDialog *dialog) {
        dialog->show();
        if (auto *mode = qobject_cast<CArgModeDlg *>(dialog)) {
            asked << findControl<QLineEdit>(mode, CArgModeDlg::PositionEdit)->text();
            findControl<QPushButton>(mode, CArgModeDlg::OldButton)->click();
            return mode->result();
        }
        auto *assertion = qobject_cast<CStartAssertionDlg *>(dialog);
        if (!assertion)
            return int(QDialog::Rejected);
        findControl<QRadioButton>(assertion, CStartAssertionDlg::ClauseChoice)->click();
        auto *literals = findControl<QComboBox>(assertion, CStartAssertionDlg::LiteralCombo);
        literals->setCurrentIndex(literals->findText(QStringLiteral("color(X)")));
        findControl<QLineEdit>(assertion, CStartAssertionDlg::ValueEdit)->setText("red");
        findControl<QPushButton>(assertion, CStartAssertionDlg::AddButton)->click();
        findControl<QPushButton>(assertion, CStartAssertionDlg::OkButton)->click();
        return assertion->result();
    };
    click(Id::AddStartingPointButton);

    // color(X) has a single argument, so one question is expected, numbered 1 of 1. Answering it
    // with Old turns X into old in the clause.
    QCOMPARE(asked, QStringList{"1/1"});
    // Adding a clause leaves the number of the same concept in place, whereas adding a number
    // removes the clause, as addNumberOfLiteralsReplacesOld checks.
    QCOMPARE(itemTexts(list(Id::StartingAssertionList)),
             (QStringList{"starting_number_of_literals(class(X)=.pos,1).",
                          "starting_clause(class(X)=.pos,[color(old)=.red])."}));
    QVERIFY(dlg->isModified());
    QCOMPARE(ui->messages.size(), 0);
}

void TestLearnParamsDlg::addingNeedsAConcept()
{
    open(plainDataFile());
    pickPage(CLearnParamsDlg::StartingLiteralsPage);
    int opened = 0;
    ui->modalHandler = [&opened](QDialog *) { return ++opened, int(QDialog::Rejected); };
    click(Id::AddStartingPointButton);
    QCOMPARE(opened, 0);

    // A cancelled dialog changes nothing.
    findControl<QComboBox>(dlg.get(), Id::ConceptCombo)->setCurrentIndex(0);
    click(Id::AddStartingPointButton);
    // With a concept chosen the same click does open the dialog, which shows that the missing
    // concept was what held it back before.
    QCOMPARE(opened, 1);
    QCOMPARE(list(Id::StartingAssertionList)->count(), 0);
    QVERIFY(!dlg->isModified());
}

void TestLearnParamsDlg::removeStartingPoint()
{
    open(dataFileWith("starting_number_of_literals(class(X)=.pos,2).\r\n"
                      "starting_literal(class(X)=.pos,[color(old)=.red]).\r\n"));
    pickPage(CLearnParamsDlg::StartingLiteralsPage);
    QListWidget *assertions = list(Id::StartingAssertionList);
    // Remove is still enabled at this point because the list has items, so the click arrives and
    // must do nothing without a selection.
    assertions->clearSelection();
    click(Id::RemoveButton);
    QCOMPARE(assertions->count(), 2);
    QVERIFY(!dlg->isModified());

    assertions->setCurrentRow(0);
    click(Id::RemoveButton);
    QCOMPARE(itemTexts(assertions),
             QStringList{"starting_literal(class(X)=.pos,[color(old)=.red])."});
    QVERIFY(button(Id::RemoveButton)->isEnabled());
    QVERIFY(button(Id::SaveButton)->isEnabled());
    // The item has to be chosen again because the removal above leaves nothing selected. Once the
    // last one is gone, the button is disabled.
    assertions->setCurrentRow(0);
    click(Id::RemoveButton);
    QVERIFY(!button(Id::RemoveButton)->isEnabled());
}

void TestLearnParamsDlg::saveWritesComposedText()
{
    // Holds what a simple rewrite could lose or misplace: a comment, a concept list over two
    // lines, bk statements before and after the objects, and a statement that is not one of the
    // usual starting ones.
    const QByteArray original =
        "% a comment that goes\r\nconcept_list([class(X)=.pos,\r\n  class(X)=.neg]).\r\n"
        "descriptor(color(X), object, nominal).\r\nbk(p(X)) :- q(X).\r\n"
        "maxstar(3).\r\nps_lef([[range,max,1]]).\r\nstarting_point(odd).\r\n" +
        objectPart + "bk(r(X)) :- s(X).\r\n";
    open(original);
    type(Id::MaxStarEdit, "8");
    pickPage(CLearnParamsDlg::BestLefPage);
    list(Id::BestLefAvailableList)->setCurrentRow(0);
    ui->modalHandler = completeCriterion(1, QStringLiteral("0.7"));
    click(Id::MoveRightButton);
    click(Id::SaveButton);

    // The expected bytes are made with the same split, read and compose functions this test has at
    // hand, so it checks which values and pieces the window passes on, and not the layout of the
    // statements.
    const DataFileParts parts = splitDataFile(original);
    LearningParameters expected = readLearningParameters(parts.parameterPart);
    expected.maxstar = "8";
    // A criterion is kept as name, goal and tolerance without the brackets it has in the file.
    expected.best_lef = {"cost,max,0.7"};
    const QByteArray composed =
        composeDataFile(parts.parameterPart, expected, parts.bkStatements, parts.objectPart);
    QCOMPARE(testFileContent(path), composed);

    // A later save writes from the same kept pieces again.
    click(Id::MaxStarUpButton);
    // One step up and one down bring 8 back to 8 but enable Save again, so the second save must
    // give the same bytes as the first.
    click(Id::MaxStarDownButton);
    click(Id::SaveButton);
    QCOMPARE(testFileContent(path), composed);
    QCOMPARE(ui->messages.size(), 0);
}

void TestLearnParamsDlg::deletedFileIsNotCreated()
{
    open(plainDataFile());
    type(Id::MaxStarEdit, "9");
    // The file goes away while the window is open. Saving must report that it cannot be opened and
    // must not create a new one from the window's values.
    QVERIFY(QFile::remove(path));
    click(Id::SaveButton);
    QCOMPARE(ui->texts(), QStringList{openError});
    QCOMPARE(ui->messages.last().caption, errorCaption);
    QCOMPARE(ui->messages.last().icon, Ui::Icon::Error);
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(button(Id::SaveButton)->isEnabled());

    // OK's save fails the same way; the window stays open with its edits until the user
    // gives them up.
    ui->answers.enqueue(Ui::Button::Yes);
    click(Id::OkButton);
    // The texts pile up over the whole test, so the list holds the first failure, the question
    // asked by OK and the second failure.
    QCOMPARE(ui->texts(), (QStringList{openError, saveQuestion, openError}));
    QVERIFY(dlg->isVisible());
    QVERIFY(dlg->isModified());
    QCOMPARE(edit(Id::MaxStarEdit)->text(), QStringLiteral("9"));
    click(Id::CancelButton);
    QVERIFY(!dlg->isVisible());
    QVERIFY(!QFileInfo::exists(path));
}

void TestLearnParamsDlg::failedWriteKeepsOldBytes()
{
    // Large enough that the new text cannot be written below the limit.
    const QByteArray original = plainDataFile() + QByteArray(64 * 1024, 'x') + "\r\n";
    open(original);
    type(Id::MaxStarEdit, "9");
    {
        // The limit holds until the end of this block, so the save inside it fails and the later
        // one succeeds. 4096 bytes is far below the 64 KB of filler in the file.
        FileSizeLimit limit(4096);
        click(Id::SaveButton);
    }
    QCOMPARE(ui->texts(), QStringList{writeError});
    QCOMPARE(ui->messages.last().caption, errorCaption);
    QCOMPARE(testFileContent(path), original);
    // The directory must hold the data file alone, so a failed save may not leave a helper file
    // behind.
    QCOMPARE(QDir(dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{"train.dat"});
    QVERIFY(button(Id::SaveButton)->isEnabled());
    QVERIFY(dlg->isModified());

    click(Id::SaveButton);
    QVERIFY(testFileContent(path).contains("maxstar(9)."));
    QVERIFY(!button(Id::SaveButton)->isEnabled());
}

// A file that could not be read when the window opened is never replaced by what was read.
void TestLearnParamsDlg::unreadFileIsNotReplaced()
{
    // Nothing has been written to the path, so opening fails and the window starts with default
    // values and without a concept list, which explains the two messages.
    open();
    QCOMPARE(ui->texts(), (QStringList{openError, conceptWarning}));
    QCOMPARE(ui->messages.first().caption, errorCaption);
    QCOMPARE(ui->messages.first().icon, Ui::Icon::Error);
    QCOMPARE(edit(Id::MaxStarEdit)->text(), QStringLiteral("5"));

    // The file turns up while the window is open.
    writeTestFile(path, plainDataFile());
    type(Id::MaxStarEdit, "9");
    // Drops the two messages from opening, so the counts below start from zero.
    ui->clear();
    click(Id::SaveButton);
    QCOMPARE(ui->texts().size(), 1);
    // Only a part of the message is compared, which leaves the rest of its wording open.
    QVERIFY(ui->texts().first().contains(QStringLiteral("could not be read completely")));
    QCOMPARE(ui->messages.first().caption, errorCaption);
    QCOMPARE(ui->messages.first().icon, Ui::Icon::Error);
    QCOMPARE(testFileContent(path), plainDataFile());
    QVERIFY(button(Id::SaveButton)->isEnabled());

    // Refused from OK too, and the window stays until the user gives up its values.
    ui->answers.enqueue(Ui::Button::Yes);
    click(Id::OkButton);
    // The three are the refusal after Save, the question asked by OK and the refusal after
    // answering Yes.
    QCOMPARE(ui->texts().size(), 3);
    QVERIFY(dlg->isVisible());
    click(Id::CancelButton);
    QVERIFY(!dlg->isVisible());
    QCOMPARE(testFileContent(path), plainDataFile());
}

void TestLearnParamsDlg::nulBytesKept()
{
    QByteArray objects = objectPart;
    objects.insert(objects.indexOf("red"), QByteArray("\0\0zero", 6));
    objects += bytePattern(120000) + "\r\nobject(last).\r\n";
    const QByteArray original = "concept_list([class(X)=.pos]).\r\nmaxstar(2).\r\n" + objects;
    open(original);
    type(Id::MaxStarEdit, "4");
    // Such a file is asked about first; saved, it keeps every byte after the statements.
    ui->answers << Ui::Button::Yes;
    click(Id::SaveButton);
    QCOMPARE(ui->messages.size(), 1);
    QCOMPARE(ui->messages.first().buttons, Ui::Buttons::YesNo);
    const QByteArray saved = testFileContent(path);
    QVERIFY(saved.endsWith(objects));
    QVERIFY(saved.contains("maxstar(4)."));
    // Agreed once, a second save does not ask again.
    type(Id::MaxStarEdit, "6");
    click(Id::SaveButton);
    QCOMPARE(ui->messages.size(), 1);
    QVERIFY(testFileContent(path).contains("maxstar(6)."));
}

void TestLearnParamsDlg::nonTextFileAsksBeforeAnythingIsWritten_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("byOk"); // OK and Yes to saving, else the Save button
    QTest::addColumn<bool>("text");
    static const char pngStart[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10";
    const QByteArray png(pngStart, sizeof pngStart - 1);
    QTest::newRow("picture, Save") << png << false << false;
    QTest::newRow("picture, OK") << png << true << false;
    QTest::newRow("control bytes") << QByteArray("object(a).\x01\x02\r\n") << false << false;
    QTest::newRow("UTF-8 mark, not UTF-8")
        << QByteArray("\xEF\xBB\xBFobject(\xE9).\r\n") << false << false;
    QTest::newRow("Latin-1 text") << QByteArray("object(caf\xE9).\tx\f\r\n\x1a") << false << true;
}

// A file that is not text is asked about before the statements go in front of it; No writes
// nothing and keeps the window with its values.
void TestLearnParamsDlg::nonTextFileAsksBeforeAnythingIsWritten()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, byOk);
    QFETCH(bool, text);
    open(bytes);
    QCOMPARE(ui->texts(), QStringList{conceptWarning});
    type(Id::MaxStarEdit, "4");
    if (byOk)
        ui->answers << Ui::Button::Yes;
    ui->answers << Ui::Button::No;
    click(byOk ? Id::OkButton : Id::SaveButton);
    if (text) {
        QCOMPARE(ui->messages.size(), 1);
        QVERIFY(testFileContent(path).contains("maxstar(4)."));
        return;
    }
    QCOMPARE(ui->messages.size(), byOk ? 3 : 2);
    const ScriptedUi::Message &question = ui->messages.last();
    QCOMPARE(question.text, QDir::toNativeSeparators(path) +
                                QStringLiteral(" does not look like a data file: it holds bytes "
                                               "that text does not (such as NUL bytes).\nSaving "
                                               "writes the learning parameters in front of its "
                                               "contents.\nDo you want to save into it anyway?"));
    QCOMPARE(question.buttons, Ui::Buttons::YesNo);
    QCOMPARE(question.caption, QStringLiteral("WARNING MESSAGE:"));
    QCOMPARE(testFileContent(path), bytes);
    QVERIFY(dlg->isVisible());
    QVERIFY(dlg->isModified());
    QVERIFY(button(Id::SaveButton)->isEnabled());
}

void TestLearnParamsDlg::changedByAnotherProgram_data()
{
    SaveRows::addAnswerRows();
}

// An object line added from elsewhere is not lost unasked; No keeps it and the window's values.
void TestLearnParamsDlg::changedByAnotherProgram()
{
    QFETCH(int, buttonId);
    QFETCH(Ui::Button, answer);
    open(plainDataFile());
    type(Id::MaxStarEdit, "9");
    const QByteArray added = "object(o3).\r\ncolor(o3)=.blue.\r\nclass(o3)=.pos.\r\n";
    // Appended by a separate process while the window is open, so the window cannot know of the
    // change beforehand and has to find it when saving.
    appendInAnotherProcess(path, added);

    const bool ok = buttonId == Id::OkButton;
    // OK asks two questions: first whether to save, then whether to replace the changed file. The
    // answers are used in the order they were queued, so the Yes for the first has to go in before
    // the row's own answer.
    if (ok)
        ui->answers.enqueue(Ui::Button::Yes);
    ui->answers.enqueue(answer);
    click(buttonId);

    QStringList expected{changedQuestion.arg(path)};
    if (ok)
        expected.prepend(saveQuestion);
    QCOMPARE(ui->texts(), expected);
    QCOMPARE(ui->messages.last().caption, QStringLiteral("CONFIRMATION MESSAGE:"));
    QCOMPARE(ui->messages.last().icon, Ui::Icon::Question);
    QCOMPARE(ui->messages.last().buttons, Ui::Buttons::YesNo);
    const QByteArray saved = testFileContent(path);
    if (answer == Ui::Button::No) {
        QCOMPARE(saved, plainDataFile() + added);
        QVERIFY(dlg->isVisible());
        QVERIFY(dlg->isModified());
        QCOMPARE(edit(Id::MaxStarEdit)->text(), QStringLiteral("9"));
    } else {
        // After Yes the file is made from the window's text alone, so the objects added from
        // outside are gone.
        QVERIFY(saved.contains("\r\nmaxstar(9).\r\n"));
        QVERIFY(!saved.contains(added));
        // Save leaves the window open and OK closes it, but in both cases nothing is left unsaved.
        QCOMPARE(dlg->isVisible(), !ok);
        QVERIFY(!dlg->isModified());
    }
}

void TestLearnParamsDlg::failedSaveKeepsTheWindow_data()
{
    SaveRows::addFailureRows();
}

// Whichever button started it, a save that failed leaves the window open with its values, and
// the file as it was.
void TestLearnParamsDlg::failedSaveKeepsTheWindow()
{
    QFETCH(int, buttonId);
    QFETCH(bool, readOnlyDisk);
    QFETCH(QString, error);
    SmallFileSystem disk;
    // Rows that need a file system of their own are skipped with the reason when there is none.
    // The other rows still run.
    if (readOnlyDisk && !disk.unavailable().isEmpty())
        QSKIP(
            qPrintable(QStringLiteral("no file system to make read-only: ") + disk.unavailable()));
    if (readOnlyDisk)
        path = disk.filePath(QStringLiteral("train.dat"));
    // Large enough that the new text cannot be written below the limit.
    const QByteArray original = plainDataFile() + QByteArray(8 * 1024, 'x') + "\r\n";
    open(original);
    type(Id::MaxStarEdit, "9");
    // Done after the file has been written and the window has read it, so that the save is the
    // first step to fail.
    if (readOnlyDisk)
        QVERIFY(disk.makeReadOnly());

    const bool ok = buttonId == Id::OkButton;
    {
        // With a read-only disk the size is left unlimited, so each row has one cause of failure
        // and its message can be told apart.
        FileSizeLimit limit(readOnlyDisk ? RLIM_INFINITY : 4096);
        if (ok)
            ui->answers.enqueue(Ui::Button::Yes);
        click(buttonId);
    }

    QCOMPARE(ui->texts(), (ok ? QStringList{saveQuestion, error} : QStringList{error}));
    QCOMPARE(ui->messages.last().caption, errorCaption);
    QCOMPARE(ui->messages.last().icon, Ui::Icon::Error);
    QVERIFY(dlg->isVisible());
    QVERIFY(dlg->isModified());
    QVERIFY(button(Id::SaveButton)->isEnabled());
    QCOMPARE(edit(Id::MaxStarEdit)->text(), QStringLiteral("9"));
    QCOMPARE(testFileContent(path), original);
}

// A data file whose reading fails part-way: the window says so, opens with what it has, and
// never replaces the file by a text built from a part of it.
void TestLearnParamsDlg::failingReadIsNeverSaved()
{
    const QString failing = fileWhoseReadFails();
    if (failing.isEmpty())
        QSKIP("no file whose reading fails on this system");
    path = dir->filePath(QStringLiteral("speed.dat"));
    // The window is given a link inside the test directory, so a save that replaced the file would
    // swap the link and leave the real file alone.
    QVERIFY(QFile::link(failing, path));
    open();
    // The message is about reading and not about opening: the file does open, and the failure
    // comes afterwards.
    QCOMPARE(ui->texts(), (QStringList{readError, conceptWarning}));
    QCOMPARE(ui->messages.first().caption, errorCaption);
    QCOMPARE(ui->messages.first().icon, Ui::Icon::Error);
    QVERIFY(dlg->isVisible());
    QCOMPARE(edit(Id::MaxStarEdit)->text(), QStringLiteral("5"));

    type(Id::MaxStarEdit, "9");
    ui->clear();
    click(Id::SaveButton);
    QCOMPARE(ui->texts().size(), 1);
    QVERIFY(ui->texts().first().contains(QStringLiteral("could not be read completely")));
    QCOMPARE(ui->messages.first().icon, Ui::Icon::Error);
    QVERIFY(button(Id::SaveButton)->isEnabled());

    ui->answers.enqueue(Ui::Button::Yes);
    click(Id::OkButton);
    QCOMPARE(ui->texts().size(), 3);
    QCOMPARE(ui->texts().at(1), saveQuestion);
    QVERIFY(dlg->isVisible());
    QVERIFY(dlg->isModified());
    // The path is still a link after two refused saves, so no new file has been put in its place.
    QVERIFY(QFileInfo(path).isSymLink());
    click(Id::CancelButton);
    QVERIFY(!dlg->isVisible());
}

void TestLearnParamsDlg::nothingSelectedAfterAnItemLeaves_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("listId");
    QTest::addColumn<int>("buttonId");
    // An available list starts with eight names less the three the file selects, which is five, so
    // one press leaves four. The selected lists and the starting assertions begin with three and
    // go down to two.
    QTest::addColumn<int>("left"); // items left in the list after one press
    QTest::newRow(">> on Best Lef")
        << int(CLearnParamsDlg::BestLefPage) << int(Id::BestLefAvailableList)
        << int(Id::MoveRightButton) << 4;
    QTest::newRow(">> on Ps Lef") << int(CLearnParamsDlg::PsLefPage) << int(Id::PsLefAvailableList)
                                  << int(Id::MoveRightButton) << 4;
    QTest::newRow("<< on Best Lef") << int(CLearnParamsDlg::BestLefPage)
                                    << int(Id::BestLefSelectedList) << int(Id::MoveLeftButton) << 2;
    QTest::newRow("<< on Ps Lef") << int(CLearnParamsDlg::PsLefPage) << int(Id::PsLefSelectedList)
                                  << int(Id::MoveLeftButton) << 2;
    QTest::newRow("Remove") << int(CLearnParamsDlg::StartingLiteralsPage)
                            << int(Id::StartingAssertionList) << int(Id::RemoveButton) << 2;
}

// A second press acts only on an item the user chose again.
void TestLearnParamsDlg::nothingSelectedAfterAnItemLeaves()
{
    QFETCH(int, page);
    QFETCH(int, listId);
    QFETCH(int, buttonId);
    QFETCH(int, left);
    open(dataFileWith("best_lef([[poscov,max,0.5],[negcov,min,0.1],[cost,min,0]]).\r\n"
                      "ps_lef([[range,max,1],[domain,min,0],[perneg,max,1]]).\r\n"
                      "starting_number_of_literals(class(X)=.pos,2).\r\n"
                      "starting_literal(class(X)=.pos,[color(old)=.red]).\r\n"
                      "starting_literal(class(X)=.neg,[color(old)=.green]).\r\n"));
    pickPage(page);
    // The handler would also complete a second dialog, so if the second press acted on some item,
    // the count would drop and the last check would fail.
    ui->modalHandler = completeCriterion(1, QStringLiteral("0.5"));
    QListWidget *from = list(listId);
    // The middle row has a neighbour on both sides, either of which could take over the selection
    // when it leaves.
    from->setCurrentRow(1);

    click(buttonId);
    QCOMPARE(from->count(), left);
    QVERIFY(from->selectedItems().isEmpty());
    // The current item has to be gone as well as the selection, since a list widget keeps the two
    // apart.
    QVERIFY(!from->currentItem());

    click(buttonId);
    QCOMPARE(from->count(), left);
}

void TestLearnParamsDlg::typedTextInTheFilesEncoding_data()
{
    QTest::addColumn<QByteArray>("parameterLine"); // a line before the objects
    QTest::addColumn<QByteArray>("objectValue");   // the colour of the file's one object
    QTest::addColumn<QByteArray>("e");             // "\u00e9" as the file holds it
    QTest::newRow("Latin-1 in the parameters")
        << QByteArray("% couleur \xe9tendue") << QByteArray("red") << QByteArray("\xe9");
    // The only byte that tells the encoding lies in the objects, so judging by the parameter part
    // alone would not be enough for this row.
    QTest::newRow("Latin-1 in the objects only")
        << QByteArray("% couleur") << QByteArray("roug\xe9") << QByteArray("\xe9");
    QTest::newRow("UTF-8") << QByteArray("% couleur \xc3\xa9tendue") << QByteArray("roug\xc3\xa9")
                           << QByteArray("\xc3\xa9");
}

// What the user types in the criterion and starting assertion dialogs is stored as the rest of
// the file is, so that a value matches the objects' bytes, and it reads back as typed.
void TestLearnParamsDlg::typedTextInTheFilesEncoding()
{
    QFETCH(QByteArray, parameterLine);
    QFETCH(QByteArray, objectValue);
    QFETCH(QByteArray, e);
    open("concept_list([class(X)=.pos]).\r\n" + parameterLine +
         "\r\ndescriptor(color(X), object, nominal).\r\n"
         "starting_number_of_literals(class(X)=.pos,1).\r\n\r\nobject(o1).\r\ncolor(o1)=." +
         objectValue + ".\r\nclass(o1)=.pos.\r\n");
    pickPage(CLearnParamsDlg::BestLefPage);
    list(Id::BestLefAvailableList)->setCurrentRow(allCriteria.indexOf("poscov"));
    // The letter goes into the tolerance because that is the text the user types in this dialog.
    ui->modalHandler = completeCriterion(1, QStringLiteral("0.5\u00e9"));
    click(Id::MoveRightButton);
    pickPage(CLearnParamsDlg::StartingLiteralsPage);
    findControl<QComboBox>(dlg.get(), Id::ConceptCombo)->setCurrentIndex(0);
    // A dialog that is not about an argument's mode is taken to be the starting assertion dialog.
    // The mode is asked for while the click on Add is still running, so this handler is called
    // inside itself.
    ui->modalHandler = [](QDialog *dialog) {
        dialog->show();
        if (auto *mode = qobject_cast<CArgModeDlg *>(dialog)) {
            findControl<QPushButton>(mode, CArgModeDlg::OldButton)->click();
            return mode->result();
        }
        findControl<QRadioButton>(dialog, CStartAssertionDlg::ClauseChoice)->click();
        // The file has one descriptor, so index 0 is color(X).
        findControl<QComboBox>(dialog, CStartAssertionDlg::LiteralCombo)->setCurrentIndex(0);
        findControl<QLineEdit>(dialog, CStartAssertionDlg::ValueEdit)
            ->setText(QStringLiteral("roug\u00e9"));
        findControl<QPushButton>(dialog, CStartAssertionDlg::AddButton)->click();
        findControl<QPushButton>(dialog, CStartAssertionDlg::OkButton)->click();
        return dialog->result();
    };
    click(Id::AddStartingPointButton);
    click(Id::SaveButton);

    const QByteArray saved = testFileContent(path);
    // The letter is checked in the bytes of the row: one byte, E9, in a Latin-1 file and two, C3
    // A9, in a UTF-8 file.
    QVERIFY2(saved.contains("\r\nbest_lef([[poscov,max,0.5" + e + "]]).\r\n"), saved.constData());
    QVERIFY2(saved.contains("\r\nstarting_clause(class(X)=.pos,[color(old)=.roug" + e + "]).\r\n"),
             saved.constData());
    // The objects must keep their bytes, so the saved clause and the object value hold the letter
    // in the same form and can match.
    QVERIFY(saved.endsWith("color(o1)=." + objectValue + ".\r\nclass(o1)=.pos.\r\n"));

    // The first window is removed before the second is built, and the second has just the file to
    // go by. This shows that the saved bytes are decoded to the letter that was typed.
    dlg.reset();
    open();
    pickPage(CLearnParamsDlg::BestLefPage);
    click(Id::ShowSelectionsButton);
    QVERIFY(ui->texts().last().contains(QStringLiteral("poscov\t\tmax\t0.5\u00e9\n")));
    QCOMPARE(itemTexts(list(Id::StartingAssertionList)),
             (QStringList{"starting_number_of_literals(class(X)=.pos,1).",
                          "starting_clause(class(X)=.pos,[color(old)=.roug\u00e9])."}));
}

// Supplies main() with an application object for the widgets. The test class is declared in a
// source file and not in a header, so the generated moc code has to be included after it.
QTEST_MAIN(TestLearnParamsDlg)
#include "tst_learnparamsdlg.moc"
