/*
 * Drives the five-step wizard that picks a task and its files, offers to view them and to set
 * parameters, and at last runs the tool. Tests click as a user would, through press and goTo,
 * while ScriptedUi answers file dialogs and message boxes; an answer must be queued before the
 * click that asks for it. A learning task visits steps 1 to 5, a testing task skips step 4. The
 * globals sessionSettings and taskMonitor are shared with the program code, so init resets them
 * for every test row.
 */
#include "app/COndrelView.h"
#include "app/TaskStatusBar.h"
#include "dialogs/CDataFileDlg.h"
#include "dialogs/CWizardDlg.h"
#include "paramwindows/CLearnParamsDlg.h"
#include "platform/Controls.h"
#include "session/SessionSettings.h"
#include "support/FakeTool.h"
#include "support/ScriptedUi.h"
#include "support/TestFiles.h"
#include "textview/OutputTextView.h"
#include "toollink/TaskMonitor.h"
#include "toollink/ToolRun.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

using W = CWizardDlg;

// Expected filter strings, compared character by character with those the wizard passes when it
// asks for a file.
const QString dataFilter = QStringLiteral("Data file (*.dat)|*.dat||");
const QString ruleFilter = QStringLiteral("Rule file (*.rul)|*.rul||");

// The controls that belong to one step or another, in id order.
const QList<int> stepControlIds{W::TaskSelectionGroup,
                                W::TaskQuestionLabel,
                                W::LearnRadio,
                                W::TestRadio,
                                W::FileSpecificationGroup,
                                W::SelectDataButton,
                                W::SelectRuleButton,
                                W::FileSpecificationLabel,
                                W::FileExaminationGroup,
                                W::FileExaminationLabel,
                                W::ViewDataButton,
                                W::ViewRuleButton,
                                W::ParametersGroup,
                                W::ParametersLabel,
                                W::ParametersButton,
                                W::PerformGroup,
                                W::PerformLabel,
                                W::PerformNoteLabel};

} // namespace

// Qt Test calls init before and cleanup after every data row, so each row starts with a newly
// shown wizard at step 1 and a temporary directory of its own.
class TestWizardDlg : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void initialState();
    void controlTexts_data();
    void controlTexts();
    void stepOneNeedsATask();
    void transitions_data();
    void transitions();
    void filesEnableNext_data();
    void filesEnableNext();
    void switchingTaskKeepsNextEnabled();
    void reportFieldsStayEmptyUntilStepOneLeft();
    void selectWritesOnlyTheCurrentFiles();
    void viewButtons_data();
    void viewButtons();
    void setLearningParameters();
    void okRunsTheTask_data();
    void okRunsTheTask();
    void nothingRunsBeforeTheLastStep_data();
    void nothingRunsBeforeTheLastStep();

private:
    // QAbstractButton is the common base of push buttons and radio buttons, so one helper serves
    // both.
    QAbstractButton *button(int id) const { return findControl<QAbstractButton>(wizard, id); }
    QString field(int id) const { return findControl<QLineEdit>(wizard, id)->text(); }
    bool enabled(int id) const { return button(id)->isEnabled(); }
    // Clicks a button the user can click: shown and enabled.
    void press(int id);
    // Chooses the task and goes on to the step; passing step 2 chooses the files it needs.
    void goTo(const QString &task, int step);
    // Returns ids in the order of stepControlIds, so a test can compare the whole list, and a
    // control shown by mistake fails as surely as a missing one.
    QList<int> shownStepControls() const;

    // The fixture owns these objects from init to cleanup. The view and the bar are children of
    // mainWindow and are deleted with it, so cleanup does not delete them itself.
    QTemporaryDir *dir = nullptr;
    ScriptedUi *ui = nullptr;
    QWidget *mainWindow = nullptr;
    COndrelView *view = nullptr;
    TaskStatusBar *bar = nullptr;
    CWizardDlg *wizard = nullptr;
    // These are names only; a test that needs the file on disk writes it first.
    QString dataPath;
    QString rulePath;
};

void TestWizardDlg::init()
{
    dir = new QTemporaryDir;
    ui = new ScriptedUi;
    // The globals outlive a test, so they are replaced by fresh values before the wizard is built;
    // otherwise files and counts of the previous row would show up in this one.
    sessionSettings = SessionSettings();
    taskMonitor = TaskMonitor();
    // The main window has files of its own open; the wizard does not take them over.
    sessionSettings.dataFile = dir->filePath(QStringLiteral("earlier.dat"));
    sessionSettings.ruleFile = dir->filePath(QStringLiteral("earlier.rul"));
    // The base names matter later: okRunsTheTask expects the paths without their extension, ending
    // in train and rules, among the tool's arguments.
    dataPath = dir->filePath(QStringLiteral("train.dat"));
    rulePath = dir->filePath(QStringLiteral("rules.rul"));
    mainWindow = new QWidget;
    view = new COndrelView(mainWindow);
    bar = new TaskStatusBar(mainWindow);
    // From here on the monitor writes to this bar, which is why cleanup has to reset the monitor
    // before the bar goes.
    taskMonitor.attachPanes(bar);
    wizard = new CWizardDlg(mainWindow);
    // Shown without a modal loop, so that control returns to the test, which then clicks the
    // buttons itself.
    wizard->show();
}

void TestWizardDlg::cleanup()
{
    // The wizard is a child of mainWindow. Deleted first, it takes itself off the parent's list
    // and is not deleted twice.
    delete wizard;
    // Drops the link to the status bar while the bar still exists; the next line deletes it with
    // the main window.
    taskMonitor = TaskMonitor();
    delete mainWindow;
    delete ui;
    // Deleting the directory object also removes the files in it, so it goes after the objects
    // that may use them.
    delete dir;
}

// Looks the button up by id, checks that a user could click it and sends a real click. A failed
// check returns from this function only, so the calling test runs on; its later presses then
// return at once. The click lands 8 pixels from the left, or in the middle of a button narrower
// than 16.
void TestWizardDlg::press(int id)
{
    // After a failed press the test is over; what follows would only add noise.
    if (QTest::currentTestFailed())
        return;
    QAbstractButton *b = button(id);
    // The message is the control's id, as the helper is called from many places and the location
    // alone would not tell which button it was.
    QVERIFY2(b->isVisible() && b->isEnabled(), qPrintable(QString::number(id)));
    // Near the left edge: a radio button reacts only to clicks on its mark and its text.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(qMin(8, b->width() / 2), b->height() / 2));
}

// Expects a wizard still at step 1. For step 2 the files are chosen as well, so a test that needs
// step 2 without files goes to step 1 and presses ">>" itself. Learning up to step 5 takes three
// more presses after the files (2, 3, 4, 5), testing takes two (2, 3, 5).
void TestWizardDlg::goTo(const QString &task, int step)
{
    press(task == W::learnTask ? W::LearnRadio : W::TestRadio);
    if (step == 1)
        return;
    press(W::NextButton);
    // Queued before the press, because the file question is asked and answered while the click is
    // being handled.
    ui->fileAnswers << dataPath;
    press(W::SelectDataButton);
    if (task == W::testTask) {
        ui->fileAnswers << rulePath;
        press(W::SelectRuleButton);
    }
    // After a failure press does nothing and the step stays where it is, so without the second
    // condition this loop would never end.
    while (wizard->currentStep() < step && !QTest::currentTestFailed())
        press(W::NextButton);
    // Catches an overshoot too: asking for step 4 of a testing task would go from 3 to 5, end the
    // loop and fail here.
    QCOMPARE(wizard->currentStep(), step);
}

QList<int> TestWizardDlg::shownStepControls() const
{
    QList<int> shown;
    for (int id : stepControlIds) {
        // isVisible is true only if the parents are shown as well, so the list is empty once the
        // wizard has closed.
        if (findControl(wizard, id)->isVisible())
            shown << id;
    }
    return shown;
}

void TestWizardDlg::initialState()
{
    QCOMPARE(wizard->windowTitle(), "Ondrel Wizard - Step 1");
    QCOMPARE(wizard->currentStep(), 1);
    QVERIFY(!enabled(W::OkButton));
    QVERIFY(!enabled(W::BackButton));
    QVERIFY(!enabled(W::NextButton));
    QVERIFY(enabled(W::CancelButton));
    // OK is the default button from the start, although it is still disabled.
    QVERIFY(findControl<QPushButton>(wizard, W::OkButton)->isDefault());
    QVERIFY(!button(W::LearnRadio)->isChecked());
    QVERIFY(!button(W::TestRadio)->isChecked());
    QVERIFY(findControl(wizard, W::ReportGroup)->isVisible());
    for (int id : {W::TaskEdit, W::DataFileEdit, W::RuleFileEdit}) {
        const auto *edit = findControl<QLineEdit>(wizard, id);
        QVERIFY(edit->isVisible());
        QVERIFY(edit->isReadOnly());
    }
    // The mask leaves only the horizontal centring bit, so the vertical alignment is not tested.
    QCOMPARE(findControl<QLineEdit>(wizard, W::TaskEdit)->alignment() & Qt::AlignHCenter,
             Qt::AlignHCenter);
    QCOMPARE(shownStepControls(), (QList<int>{W::TaskSelectionGroup, W::TaskQuestionLabel,
                                              W::LearnRadio, W::TestRadio}));
    QVERIFY(wizard->width() >= 551 && wizard->height() >= 296);

    // One group: checking one task unchecks the other.
    press(W::LearnRadio);
    // Two presses are needed: the first checks a task, and only the second can show that the
    // earlier choice is taken back.
    press(W::TestRadio);
    QVERIFY(!button(W::LearnRadio)->isChecked());
    QVERIFY(button(W::TestRadio)->isChecked());
}

void TestWizardDlg::controlTexts_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("text");
    // Pairs of control id and expected text. The id also becomes the name of the row, so a failure
    // points at its control.
    const QList<std::pair<int, const char *>> texts{
        {W::OkButton, "OK"},
        {W::CancelButton, "Cancel"},
        {W::BackButton, "<<"},
        {W::NextButton, ">>"},
        {W::ReportGroup, "Report informations"},
        {W::TaskSelectionGroup, "Task selection"},
        {W::TaskQuestionLabel, "What task do you want to perform?"},
        {W::LearnRadio, "Learn task"},
        {W::TestRadio, "Test task"},
        {W::FileSpecificationGroup, "File specification"},
        {W::FileSpecificationLabel, "Please, click on following button(s) to choose the file(s) "
                                    "to be used in current task"},
        {W::SelectDataButton, "Select DAT file"},
        {W::SelectRuleButton, "Select RUL file"},
        {W::FileExaminationGroup, "File examination"},
        {W::FileExaminationLabel, "In this step you can view (and edit, in case of DAT file) the "
                                  "selected files clicking on the appropriate button"},
        {W::ViewDataButton, "View DAT file"},
        {W::ViewRuleButton, "View RUL file"},
        {W::ParametersGroup, "Learning parameter setting"},
        {W::ParametersLabel, "In this step you can set the learning parameters.\nPlease, click on "
                             "<Set learning parameters> button if you want to set such "
                             "parameters."},
        {W::ParametersButton, "Set learning parameters"},
        {W::PerformGroup, "Perform task"},
        {W::PerformLabel, "Now it's all ready to perform the selected task.\nClick on <OK> "
                          "button to launch KOVA."},
        {W::PerformNoteLabel,
         "NOTE: Clicking on <OK> button this window will close and the task will be run. While "
         "this task is executing, you can see the program output on the main window. At the end "
         "of execution you can see the produced report file by the View menu."},
    };
    for (const auto &[id, text] : texts)
        QTest::addRow("%d", id) << id << QString::fromUtf8(text);
}

// The wizard is still at step 1 here, yet the table covers the controls of later steps: they exist
// from the start and are merely hidden, so findControl reaches them.
void TestWizardDlg::controlTexts()
{
    QFETCH(int, id);
    QFETCH(QString, text);
    QWidget *control = findControl(wizard, id);
    QVERIFY(control);
    // The text sits in a different property for each kind of control: a title for a group box,
    // text for a label and for a button. The last branch takes whatever is neither group nor label
    // as a button.
    if (auto *group = qobject_cast<QGroupBox *>(control)) {
        QCOMPARE(group->title(), text);
    } else if (auto *label = qobject_cast<QLabel *>(control)) {
        QCOMPARE(label->text(), text);
        // Shown as written: "<OK>" is no markup.
        QCOMPARE(label->textFormat(), Qt::PlainText);
    } else {
        QCOMPARE(qobject_cast<QAbstractButton *>(control)->text(), text);
    }
}

void TestWizardDlg::stepOneNeedsATask()
{
    QVERIFY(!enabled(W::NextButton));
    press(W::TestRadio);
    QVERIFY(enabled(W::NextButton));
    press(W::NextButton);
    // The task field is checked after ">>" because the task is written to the report on leaving
    // step 1, not when the radio button is clicked.
    QCOMPARE(field(W::TaskEdit), W::testTask);
}

void TestWizardDlg::transitions_data()
{
    QTest::addColumn<QString>("task");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("pressed");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("okEnabled");
    QTest::addColumn<bool>("backEnabled");
    QTest::addColumn<bool>("nextEnabled");
    QTest::addColumn<QList<int>>("shown");

    const QString learn = W::learnTask;
    const QString test = W::testTask;
    // Copied into an int because the column is declared as int, and Qt Test requires the streamed
    // value to have exactly the column's type.
    const int next = W::NextButton;
    const int back = W::BackButton;
    // The ids in these lists must follow the order of stepControlIds, since the lists are compared
    // as they stand. That is why the rule button comes before the label in the step 2 list for
    // testing.
    const QList<int> step1{W::TaskSelectionGroup, W::TaskQuestionLabel, W::LearnRadio,
                           W::TestRadio};
    const QList<int> step2Learn{W::FileSpecificationGroup, W::SelectDataButton,
                                W::FileSpecificationLabel};
    const QList<int> step2Test{W::FileSpecificationGroup, W::SelectDataButton, W::SelectRuleButton,
                               W::FileSpecificationLabel};
    const QList<int> step3Learn{W::FileExaminationGroup, W::FileExaminationLabel,
                                W::ViewDataButton};
    const QList<int> step3Test{W::FileExaminationGroup, W::FileExaminationLabel, W::ViewDataButton,
                               W::ViewRuleButton};
    // Just the learning rows use this list, since testing skips step 4; step 5 looks the same for
    // both tasks.
    const QList<int> step4{W::ParametersGroup, W::ParametersLabel, W::ParametersButton};
    const QList<int> step5{W::PerformGroup, W::PerformLabel, W::PerformNoteLabel};

    // Passing step 2 chooses the task's files, so ">>" is disabled only when step 2 is first
    // entered.
    // clang-format off
    //                                task     from button  step caption                     OK       <<       >>       shown
    QTest::newRow("learn 1 >> 2") << learn << 1 << next << 2 << "Ondrel Wizard - Step 2" << false << true  << false << step2Learn;
    QTest::newRow("learn 2 >> 3") << learn << 2 << next << 3 << "Ondrel Wizard - Step 3" << false << true  << true  << step3Learn;
    QTest::newRow("learn 3 >> 4") << learn << 3 << next << 4 << "Ondrel Wizard - Step 4" << false << true  << true  << step4;
    // Step 5 is the only place where OK is enabled, and as the last step it has ">>" disabled.
    QTest::newRow("learn 4 >> 5") << learn << 4 << next << 5 << "Ondrel Wizard - Step 5" << true  << true  << false << step5;
    // Back at step 1 the task is still chosen, so ">>" stays enabled, unlike in a fresh wizard.
    QTest::newRow("learn 2 << 1") << learn << 2 << back << 1 << "Ondrel Wizard - Step 1" << false << false << true  << step1;
    QTest::newRow("learn 3 << 2") << learn << 3 << back << 2 << "Ondrel Wizard - Step 2" << false << true  << true  << step2Learn;
    QTest::newRow("learn 4 << 3") << learn << 4 << back << 3 << "Ondrel Wizard - Step 3" << false << true  << true  << step3Learn;
    QTest::newRow("learn 5 << 4") << learn << 5 << back << 4 << "Ondrel Wizard - Step 4" << false << true  << true  << step4;
    QTest::newRow("test 1 >> 2")  << test  << 1 << next << 2 << "Ondrel Wizard - Step 2" << false << true  << false << step2Test;
    QTest::newRow("test 2 >> 3")  << test  << 2 << next << 3 << "Ondrel Wizard - Step 3" << false << true  << true  << step3Test;
    // The jump over step 4 works in both directions: here from 3 to 5, and in the last row from 5
    // back to 3.
    QTest::newRow("test 3 >> 5")  << test  << 3 << next << 5 << "Ondrel Wizard - Step 5" << true  << true  << false << step5;
    QTest::newRow("test 2 << 1")  << test  << 2 << back << 1 << "Ondrel Wizard - Step 1" << false << false << true  << step1;
    QTest::newRow("test 3 << 2")  << test  << 3 << back << 2 << "Ondrel Wizard - Step 2" << false << true  << true  << step2Test;
    QTest::newRow("test 5 << 3")  << test  << 5 << back << 3 << "Ondrel Wizard - Step 3" << false << true  << true  << step3Test;
    // clang-format on
}

void TestWizardDlg::transitions()
{
    QFETCH(QString, task);
    QFETCH(int, from);
    QFETCH(int, pressed);
    QFETCH(int, step);
    QFETCH(QString, caption);
    QFETCH(bool, okEnabled);
    QFETCH(bool, backEnabled);
    QFETCH(bool, nextEnabled);
    QFETCH(QList<int>, shown);

    goTo(task, from);
    // press also checks that the button is shown and enabled, so each row tests the state before
    // the move as well as the state after it.
    press(pressed);

    QCOMPARE(wizard->currentStep(), step);
    QCOMPARE(wizard->windowTitle(), caption);
    QCOMPARE(enabled(W::OkButton), okEnabled);
    QCOMPARE(enabled(W::BackButton), backEnabled);
    QCOMPARE(enabled(W::NextButton), nextEnabled);
    QCOMPARE(shownStepControls(), shown);
    QVERIFY(wizard->isVisible());
    // The keyboard stays on a button the user can press, never on a read-only field.
    const QWidget *focused = wizard->focusWidget();
    // The cast of a null pointer is null, so this fails too when no widget of the wizard has the
    // focus.
    QVERIFY(qobject_cast<const QAbstractButton *>(focused));
    QVERIFY(focused->isVisible() && focused->isEnabled());
}

void TestWizardDlg::filesEnableNext_data()
{
    QTest::addColumn<QString>("task");
    // The three lists run in parallel: entry i holds the button pressed, the answer given and the
    // state of ">>" right after it.
    QTest::addColumn<QList<int>>("pressed");
    QTest::addColumn<QStringList>("chosen"); // "dat", "rul", or empty for a cancelled dialog
    QTest::addColumn<QList<bool>>("nextEnabled");

    const int dat = W::SelectDataButton;
    const int rul = W::SelectRuleButton;
    QTest::newRow("learning: the data file")
        << W::learnTask << QList<int>{dat} << QStringList{"dat"} << QList<bool>{true};
    QTest::newRow("learning: cancelled")
        << W::learnTask << QList<int>{dat} << QStringList{""} << QList<bool>{false};
    // One file is not enough for a testing task: after the first choice ">>" stays disabled, and
    // the second enables it, in either order.
    QTest::newRow("testing: data, then rule")
        << W::testTask << QList<int>{dat, rul} << QStringList{"dat", "rul"}
        << QList<bool>{false, true};
    QTest::newRow("testing: rule, then data")
        << W::testTask << QList<int>{rul, dat} << QStringList{"rul", "dat"}
        << QList<bool>{false, true};
    QTest::newRow("testing: rule cancelled") << W::testTask << QList<int>{dat, rul}
                                             << QStringList{"dat", ""} << QList<bool>{false, false};
}

void TestWizardDlg::filesEnableNext()
{
    QFETCH(QString, task);
    QFETCH(QList<int>, pressed);
    QFETCH(QStringList, chosen);
    QFETCH(QList<bool>, nextEnabled);
    // Kept before any click, as the expected values for a file whose dialog is cancelled or never
    // opened.
    const QString earlierData = sessionSettings.dataFile;
    const QString earlierRule = sessionSettings.ruleFile;

    // Stops at step 1 and presses ">>" by hand, because goTo for step 2 would already choose the
    // files.
    goTo(task, 1);
    press(W::NextButton);
    QVERIFY(!enabled(W::NextButton));
    QStringList filters;
    for (qsizetype i = 0; i < pressed.size(); ++i) {
        // Maps the words of the table to paths that exist only at run time. Anything but "dat" and
        // "rul" becomes a null string, which ScriptedUi gives back as a cancelled dialog.
        const QString answer = chosen.at(i) == "dat"   ? dataPath
                               : chosen.at(i) == "rul" ? rulePath
                                                       : QString();
        ui->fileAnswers << answer;
        press(pressed.at(i));
        QCOMPARE(enabled(W::NextButton), nextEnabled.at(i));
        filters << (pressed.at(i) == W::SelectDataButton ? dataFilter : ruleFilter);
    }
    // The filter is recorded for a cancelled dialog as well, so the list has one entry for each
    // press.
    QCOMPARE(ui->fileFilters, filters);
    // A cancelled choice leaves the session's file and the field as they were.
    QCOMPARE(sessionSettings.dataFile, chosen.contains("dat") ? dataPath : earlierData);
    QCOMPARE(sessionSettings.ruleFile, chosen.contains("rul") ? rulePath : earlierRule);
    // After a cancelled choice the field is empty while the session still holds earlier.dat or
    // earlier.rul: the report shows what was chosen in the wizard, not what the session had
    // before.
    QCOMPARE(field(W::DataFileEdit), chosen.contains("dat") ? dataPath : QString());
    QCOMPARE(field(W::RuleFileEdit), chosen.contains("rul") ? rulePath : QString());
    QVERIFY(ui->messages.isEmpty());
}

// Chooses the data file as a learning task, goes back to step 1 and changes to testing. The rule
// file is still missing, yet ">>" is expected to be enabled; a rule file check on entering step 2
// would make this test fail.
void TestWizardDlg::switchingTaskKeepsNextEnabled()
{
    goTo(W::learnTask, 3);
    press(W::BackButton);
    press(W::BackButton);
    // The two presses above lead from 3 over 2 to 1, where the radio buttons can be clicked again.
    press(W::TestRadio);
    press(W::NextButton);

    // Step 2 disables ">>" only when no data file has been chosen.
    QCOMPARE(wizard->currentStep(), 2);
    QCOMPARE(field(W::TaskEdit), W::testTask);
    QVERIFY(field(W::RuleFileEdit).isEmpty());
    QVERIFY(button(W::SelectRuleButton)->isVisible());
    QVERIFY(enabled(W::NextButton));
    // The path is a test's from now on: 3 goes straight to 5.
    press(W::NextButton);
    QVERIFY(button(W::ViewRuleButton)->isVisible());
    press(W::NextButton);
    QCOMPARE(wizard->currentStep(), 5);
}

void TestWizardDlg::reportFieldsStayEmptyUntilStepOneLeft()
{
    const QList<int> fields{W::TaskEdit, W::DataFileEdit, W::RuleFileEdit};
    // Reads the three report fields afresh at every call, so each stage below is compared as a
    // whole and a change in the wrong field is noticed.
    auto shown = [&] {
        QStringList texts;
        for (int id : fields)
            texts << field(id);
        return texts;
    };
    // The session already names earlier.dat and earlier.rul at this point, but the report must not
    // show them.
    QCOMPARE(shown(), (QStringList{"", "", ""}));
    press(W::TestRadio);
    QCOMPARE(shown(), (QStringList{"", "", ""}));
    press(W::NextButton);
    QCOMPARE(shown(), (QStringList{"TEST", "", ""}));
    // The rule file is chosen first on purpose: each choice fills its own field and leaves the
    // other alone.
    ui->fileAnswers << rulePath;
    press(W::SelectRuleButton);
    QCOMPARE(shown(), (QStringList{"TEST", "", rulePath}));
    ui->fileAnswers << dataPath;
    press(W::SelectDataButton);
    QCOMPARE(shown(), (QStringList{"TEST", dataPath, rulePath}));
    // Reading the fields back on OK changes nothing.
    press(W::NextButton);
    // From step 3 a testing task goes straight to 5, so two presses are enough to reach the last
    // step.
    press(W::NextButton);
    QVERIFY(wizard->updateData(true));
    QCOMPARE(shown(), (QStringList{"TEST", dataPath, rulePath}));
}

void TestWizardDlg::selectWritesOnlyTheCurrentFiles()
{
    // Marker values that the program would not produce by itself here, so any write to them during
    // the choice of files shows up below.
    sessionSettings.trainingReportName = QStringLiteral("old.out");
    sessionSettings.trainingRuleName = QStringLiteral("old.rul");
    sessionSettings.testingReportName = QStringLiteral("old.rec");
    // The data file written below lists two concepts, so a recount on choosing it would replace
    // the 7.
    taskMonitor.conceptCount = 7;
    taskMonitor.learnedCount = 3;
    QStringList panes;
    for (int pane = 0; pane < 4; ++pane) {
        bar->setPaneText(pane, QStringLiteral("pane %1").arg(pane));
        // Read back from the bar instead of reusing the text just set, so the later comparison
        // does not depend on how the bar stores it.
        panes << bar->paneText(pane);
    }
    writeTestFile(dataPath, "concept_list(p,q).\n");

    goTo(W::testTask, 3);
    QCOMPARE(sessionSettings.dataFile, dataPath);
    QCOMPARE(sessionSettings.ruleFile, rulePath);
    QCOMPARE(sessionSettings.trainingReportName, "old.out");
    QCOMPARE(sessionSettings.trainingRuleName, "old.rul");
    QCOMPARE(sessionSettings.testingReportName, "old.rec");
    QCOMPARE(taskMonitor.conceptCount, 7);
    QCOMPARE(taskMonitor.learnedCount, 3);
    for (int pane = 0; pane < 4; ++pane)
        QCOMPARE(bar->paneText(pane), panes.at(pane));

    // Cancel keeps the files chosen as the main window's current files and runs nothing.
    press(W::CancelButton);
    QVERIFY(!wizard->isVisible());
    // Rejected only means that no task was run; the choice of files has already been written to
    // the session and is not undone.
    QCOMPARE(wizard->result(), int(QDialog::Rejected));
    QCOMPARE(sessionSettings.dataFile, dataPath);
    QCOMPARE(sessionSettings.ruleFile, rulePath);
    QCOMPARE(sessionSettings.testingReportName, "old.rec");
    QVERIFY(ui->messages.isEmpty());
}

void TestWizardDlg::viewButtons_data()
{
    QTest::addColumn<QString>("task");
    QTest::addColumn<int>("pressed");
    // dataFile selects which path and text are expected; editable is the opposite of the text
    // area's read-only state. The data file can be edited under both tasks, the rule file under
    // none.
    QTest::addColumn<bool>("dataFile");
    QTest::addColumn<bool>("editable");
    QTest::newRow("View DAT file, learning")
        << W::learnTask << int(W::ViewDataButton) << true << true;
    QTest::newRow("View DAT file, testing")
        << W::testTask << int(W::ViewDataButton) << true << true;
    QTest::newRow("View RUL file") << W::testTask << int(W::ViewRuleButton) << false << false;
}

void TestWizardDlg::viewButtons()
{
    QFETCH(QString, task);
    QFETCH(int, pressed);
    QFETCH(bool, dataFile);
    QFETCH(bool, editable);
    writeTestFile(dataPath, "concept_list(p).\n");
    writeTestFile(rulePath, "rule(a).\n");
    // A copy of what the viewer showed, taken inside the handler, so that the checks after the
    // click need not touch the dialog again. The owner is kept only for comparing its address.
    struct Shown
    {
        QString title;
        QString text;
        bool readOnly = false;
        QWidget *owner = nullptr;
    };
    QList<Shown> viewers;
    ui->modalHandler = [&](QDialog *dialog) {
        auto *viewer = qobject_cast<CDataFileDlg *>(dialog);
        // Dialogs of another class are not recorded, so a wrong window leaves the list empty and
        // fails the size check.
        if (viewer) {
            const auto *area = findControl<OutputTextView>(viewer, CDataFileDlg::TextArea);
            viewers << Shown{viewer->windowTitle(), area->toPlainText(), area->isReadOnly(),
                             viewer->parentWidget()};
        }
        return int(QDialog::Rejected);
    };

    goTo(task, 3);
    press(pressed);

    QCOMPARE(viewers.size(), 1);
    const QString path = dataFile ? dataPath : rulePath;
    QCOMPARE(viewers.first().title, path);
    QCOMPARE(viewers.first().text, dataFile ? "concept_list(p).\n" : "rule(a).\n");
    QCOMPARE(viewers.first().readOnly, !editable);
    // The viewer must belong to the wizard and not to the main window, as the wizard is the window
    // it is opened from.
    QCOMPARE(viewers.first().owner, wizard);
    QCOMPARE(wizard->currentStep(), 3);
    QVERIFY(ui->messages.isEmpty());
}

void TestWizardDlg::setLearningParameters()
{
    writeTestFile(dataPath, "maxstar(5).\nconcept_list(p).\nobject(a).\n");
    QStringList titles;
    QList<QWidget *> owners;
    ui->modalHandler = [&](QDialog *dialog) {
        if (qobject_cast<CLearnParamsDlg *>(dialog)) {
            titles << dialog->windowTitle();
            owners << dialog->parentWidget();
        }
        // Ends the parameter window as cancelled; the checks below show that the wizard carries on
        // as before.
        return int(QDialog::Rejected);
    };
    goTo(W::learnTask, 4);
    press(W::ParametersButton);

    // Over the wizard, which stays at its step; how the window was closed does not matter.
    QCOMPARE(titles, QStringList{"Learning parameters window"});
    QCOMPARE(owners, QList<QWidget *>{wizard});
    QCOMPARE(wizard->currentStep(), 4);
    QVERIFY(enabled(W::NextButton));
    QVERIFY(ui->messages.isEmpty());
}

void TestWizardDlg::okRunsTheTask_data()
{
    QTest::addColumn<QString>("task");
    // Whether the fake tool writes the end marker into its report; without it the run counts as
    // failed.
    QTest::addColumn<bool>("succeeds");
    QTest::newRow("learning") << W::learnTask << true;
    QTest::newRow("learning, no end marker") << W::learnTask << false;
    QTest::newRow("testing") << W::testTask << true;
    QTest::newRow("testing, no end marker") << W::testTask << false;
}

// Runs the whole way from the choice of the task to the final message box, with a fake tool in
// place of KOVA. Markers are set in the session, the monitor and the status bar first, so that the
// checks can tell what the run replaced, cleared or left alone.
void TestWizardDlg::okRunsTheTask()
{
    QFETCH(QString, task);
    QFETCH(bool, succeeds);
    const bool learning = task == W::learnTask;
    FakeTool tool(dir->path(), QStringLiteral("kova.exe"));
    sessionSettings.kovaPath = tool.path();
    sessionSettings.kovaPort = freeLoopbackPort();
    sessionSettings.trainingReportName = QStringLiteral("old.out");
    sessionSettings.trainingRuleName = QStringLiteral("old.rul");
    sessionSettings.testingReportName = QStringLiteral("old.rec");
    // No concept list: the recount finds none, and a progress brought up to date is 100 %.
    writeTestFile(dataPath, "object(a).\n");
    // With no concept list in the file, a recount turns this 9 into 0; if it is still 9
    // afterwards, nothing was recounted.
    taskMonitor.conceptCount = 9;
    bar->setPaneText(TaskStatusBar::ProgressPane, QStringLiteral(" Progress: 40 % "));
    // Output left from an earlier task. The view is expected to hold just the new line at the end,
    // so none of this may appear in it.
    taskMonitor.appendOutput("earlier output\n");
    taskMonitor.appendOutput(QByteArray());
    const QByteArray marker =
        learning ? "End of the learning process" : "End of recognition process";
    // The tool's arguments are counted from 0, and number 3 is the data path without its
    // extension. For train.dat the report is thus train.out when learning and train.rec when
    // testing.
    const QByteArray report = learning ? "{arg3}.out" : "{arg3}.rec";
    // A doubled backslash reaches the script as the two characters \n and stands for a line break
    // in the data, while a single one ends the script line. If the task is to fail, "stopped"
    // takes the place of the marker.
    tool.setScript("connect\nsend KOVA at work\\n\nwrite " + report + " report\\n" +
                   (succeeds ? marker : "stopped") + "\\n\nclose\n");

    // The wizard is closed before the task shows anything.
    bool shownDuringRun = false;
    // The flag is combined with its old value, so one sight of the wizard during the run is
    // remembered even if it is hidden at the next change. Naming the wizard as context ends the
    // connection when it is deleted.
    connect(view, &OutputTextView::textChanged, wizard,
            [&] { shownDuringRun = shownDuringRun || wizard->isVisible(); });
    goTo(task, 5);
    // The checks below do not wait for anything, so they rely on the run being complete when this
    // click returns.
    press(W::OkButton);

    QVERIFY(!shownDuringRun);
    QVERIFY(!wizard->isVisible());
    QCOMPARE(wizard->result(), int(QDialog::Accepted));
    const QString stem = dir->filePath(QStringLiteral("train"));
    const QString ruleStem = dir->filePath(QStringLiteral("rules"));
    const QString port = QString::number(sessionSettings.kovaPort);
    // Both tasks pass paths without extension. Learning gives the data stem only; testing uses
    // another command word and adds the stem of the rule file.
    const QStringList arguments = learning
                                      ? QStringList{"server", port, "learn", stem}
                                      : QStringList{"server", port, "recognum", stem, ruleStem};
    QCOMPARE(tool.arguments(), arguments);
    QCOMPARE(view->toPlainText(), "KOVA at work\n");
    // Learning recounts the concepts and brings the progress up to date first; testing leaves
    // the count and empties the panes.
    QCOMPARE(taskMonitor.conceptCount, learning ? 0 : 9);
    // For learning, no concepts out of none count as 100 %, which replaces the 40 % set above; for
    // testing both panes end up empty.
    QCOMPARE(bar->paneText(TaskStatusBar::LearnedPane),
             learning ? " Learned concepts: 0 / 0 " : "");
    QCOMPARE(bar->paneText(TaskStatusBar::ProgressPane), learning ? " Progress: 100 % " : "");
    QCOMPARE(bar->paneText(TaskStatusBar::MessagePane),
             succeeds ? "Work complete" : "Work abnormal termination");
    // Comparing the whole list shows that exactly one message box appeared, which also makes the
    // call to first() below valid.
    QCOMPARE(ui->texts(), QStringList{succeeds ? "KOVA task is been performed successfully"
                                               : "KOVA task is not been completed"});
    const ScriptedUi::Message &box = ui->messages.first();
    QCOMPARE(box.caption, "Notification message");
    QCOMPARE(box.icon, Ui::Icon::Information);
    // The wizard has closed by now, so the box has to belong to the main window.
    QCOMPARE(box.owner, mainWindow);
    // Learning names its report and forgets the testing report; it names no rule file. Testing
    // forgets only the training report.
    QCOMPARE(sessionSettings.trainingReportName, learning ? stem + ".out" : QString());
    QCOMPARE(sessionSettings.trainingRuleName, "old.rul");
    QCOMPARE(sessionSettings.testingReportName, learning ? QString() : stem + ".rec");
}

// The generated code needs only the class declaration, so the last test can be defined after this
// point.
QTEST_MAIN(TestWizardDlg)
#include "tst_wizarddlg.moc"

// Enter, or accept() called directly, at a step before the last: no task runs and the wizard
// stays open at its step.
void TestWizardDlg::nothingRunsBeforeTheLastStep_data()
{
    QTest::addColumn<QString>("task");
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("enter"); // the Enter key, or accept()
    // Steps 1 to 4, each with the key and with the direct call, give eight learning rows. Step 5
    // is left out because OK does run the task there.
    for (int step = 1; step < 5; ++step) {
        for (bool enter : {true, false}) {
            QTest::addRow("learning, step %d, %s", step, enter ? "Enter" : "accept()")
                << W::learnTask << step << enter;
        }
    }
    // Step 3 is the last stop before step 5 in a testing task, which never sees step 4.
    QTest::newRow("testing, step 3, Enter") << W::testTask << 3 << true;
    QTest::newRow("testing, step 3, accept()") << W::testTask << 3 << false;
}

void TestWizardDlg::nothingRunsBeforeTheLastStep()
{
    QFETCH(QString, task);
    QFETCH(int, step);
    QFETCH(bool, enter);
    // The tool and its port are set up as for a real run, so a task started by mistake would leave
    // a record instead of failing quietly for want of a program.
    const FakeTool tool(dir->path(), QStringLiteral("kova.exe"));
    sessionSettings.kovaPath = tool.path();
    sessionSettings.kovaPort = freeLoopbackPort();
    writeTestFile(dataPath, "concept_list(a).\n");
    writeTestFile(rulePath, "rules\n");
    goTo(task, step);
    QCOMPARE(wizard->currentStep(), step);

    // The key goes to the dialog itself, which hands Enter to its default button. accept()
    // bypasses the buttons, so a disabled OK would not stop it; the wizard has to check its step
    // there as well.
    if (enter)
        QTest::keyClick(wizard, Qt::Key_Return);
    else
        wizard->accept();

    QVERIFY(wizard->isVisible());
    QCOMPARE(wizard->currentStep(), step);
    // No record means that the tool was not started; the empty message list and view show that the
    // attempt left no trace for the user either.
    QVERIFY(!tool.hasRecord());
    QVERIFY(ui->messages.isEmpty());
    QVERIFY(view->toPlainText().isEmpty());
}
