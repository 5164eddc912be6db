#include "app/CMainFrame.h"
#include "app/COndrelView.h"
#include "app/TaskStatusBar.h"
#include "dialogs/CCrossValidationDlg.h"
#include "dialogs/CExperimentDlg.h"
#include "dialogs/CWizardDlg.h"
#include "paramwindows/CLearnParamsDlg.h"
#include "platform/DataExchange.h"
#include "platform/StartedProcess.h"
#include "platform/StopSignals.h"
#include "resources/CommandIds.h"
#include "session/SessionSettings.h"
#include "support/FakeTool.h"
#include "support/ScriptedUi.h"
#include "textview/OutputTextView.h"
#include "toollink/TaskMonitor.h"
#include "toollink/ToolRun.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <csignal>
#include <functional>
#include <memory>

#include <sys/stat.h>

using namespace CommandId;

namespace {

// Replaces the whole content, so a second call for the same path leaves nothing of the first. A
// failed open records a test failure but returns from this helper alone; the calling test carries
// on. Without the Text flag, "\r\n" reaches the disk unchanged.
void writeFile(const QString &path, const QByteArray &bytes)
{
    // The destructor flushes and closes the file on return, so the caller can have the window read
    // it at once.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The six settings that one row of enablingRules() varies. Rows build it by position: KOVA path
// and port, PELTRIX path and port, data file, rule file; a new field has to go at the end or every
// row shifts.
struct Session
{
    QString kovaPath;
    int kovaPort = 2702;
    QString peltrixPath;
    int peltrixPort = 0;
    QString dataFile;
    QString ruleFile;
};

// Leaves the report and training rule names alone, and does not refresh: the actions keep their
// old state until refreshCommandStates() is called.
void apply(const Session &session)
{
    sessionSettings.kovaPath = session.kovaPath;
    sessionSettings.kovaPort = session.kovaPort;
    sessionSettings.peltrixPath = session.peltrixPath;
    sessionSettings.peltrixPort = session.peltrixPort;
    sessionSettings.dataFile = session.dataFile;
    sessionSettings.ruleFile = session.ruleFile;
}

// Gives the text as stored, including the blanks around it, so expected values such as " Progress:
// 0 % " need them too.
QString pane(const CMainFrame &frame, int index)
{
    return frame.taskStatusBar()->paneText(index);
}

} // namespace

// Lets a Session be a test data column and be fetched again with QFETCH. The macro has to stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Session)

class TestMainFrame : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void menusAndToolbar();
    void shortcuts_data();
    void shortcuts();
    void promptsAndTooltips();
    void enablingRules_data();
    void enablingRules();
    void reportCommandsFollowTheFiles();
    void refreshNeverOpensReports();
    void disabledCommandsDoNothing();
    void sessionItems_data();
    void sessionItems();
    void openDataFilePanes();
    void cancelledFileDialogChangesNothing();
    void commandsOpenTheirWindows_data();
    void commandsOpenTheirWindows();
    void messagePaneReturnsToIdleAfterAPrompt();
    void startWizardOpensTheWizard();
    void barsToggleWithCheckMarks();
    void editShortcutsReachTheView();
    void exitClosesTheHelpWindow();
    void escapeClosesTheHelpWindow();
    void helpWindowOverTheFrame_data();
    void helpWindowOverTheFrame();
    void openDataFileRefusesAFifo();
    void closeDuringARunAsks_data();
    void closeDuringARunAsks();
    void stopTaskAsks_data();
    void stopTaskAsks();
    void stopSignalEndsTheProgram_data();
    void stopSignalEndsTheProgram();
    void progressPaneStartsAtZero();
    void peltrixOutputRunTimesOut_data();
    void peltrixOutputRunTimesOut();
    void crossValidateOpensItsWindow();
    void quitAsksBeforeDroppingAnUnsavedExperiment();
    void learningParametersOpensItsWindow();

private:
    // The fake KOVA that sends "working", then waits for letToolGoOn(); the current data file
    // and the main window shown.
    FakeTool waitingLearner();
    // Returns whether act was called. False means the run was over, or never got going, before any
    // text was seen, so callers must check it before trusting what act recorded.
    bool whileTextShows(int commandId, const std::function<void()> &act);
    void letToolGoOn();

    // Holds the fake tools, their data and report files and the "go" file. Deleting it removes
    // them from the disk.
    QTemporaryDir *dir = nullptr;
    // Answers are queued here before a command runs; the messages, file filters and dialogs that
    // the command caused are read back afterwards.
    ScriptedUi *ui = nullptr;
    CMainFrame *frame = nullptr;
};

// The settings and the monitor are globals that outlive a test. They are reset before the window
// is constructed, so that it starts without anything an earlier test left in them.
void TestMainFrame::init()
{
    dir = new QTemporaryDir;
    ui = new ScriptedUi;
    sessionSettings = SessionSettings();
    taskMonitor = TaskMonitor();
    frame = new CMainFrame;
}

// Takes things down in the opposite order: the window goes while the scripted answers and the
// directory still exist, and the monitor is reset once no window is left.
void TestMainFrame::cleanup()
{
    delete frame;
    taskMonitor = TaskMonitor();
    delete ui;
    delete dir;
}

void TestMainFrame::menusAndToolbar()
{
    QStringList titles;
    for (QAction *menu : frame->menuBar()->actions())
        titles << menu->text();
    QCOMPARE(titles, (QStringList{"&File", "&View", "Configuration", "Pre processing",
                                  "Perform task", "&Help"}));

    // Each menu, item by item: caption and command id (0 for a separator).
    const QList<QList<QPair<QString, int>>> menus{
        {{"&Open data file\tCtrl+O", OpenDataFile},
         {"Open rule &file\tCtrl+F", OpenRuleFile},
         {"&Close data file\tCtrl+Alt+C", CloseDataFile},
         {"Close r&ule file\tCtrl+U", CloseRuleFile},
         {"-", 0},
         {"Start &Wizard...\tCtrl+W", StartWizard},
         {"-", 0},
         {"E&xit\tCtrl+Alt+X", Exit}},
        {{"Show/Edit data file", ShowDataFile},
         {"Set learning parameters", LearningParameters},
         {"Show rule file", ShowRuleFile},
         {"-", 0},
         {"Show training report file", ShowTrainingReport},
         {"Show training output rule file", ShowTrainingRules},
         {"Show testing report file", ShowTestingReport},
         {"-", 0},
         {"Rules...", ShowRules},
         {"-", 0},
         {"&Toolbar", ViewToolbar},
         {"&Status Bar", ViewStatusBar}},
        {{"&Settings...\tCtrl+S", Settings}},
        {{"Pre-process data", PreprocessData},
         {"-", 0},
         {"Show PELTRIX information", ShowPeltrixInformation},
         {"Show PELTRIX help", ShowPeltrixHelp}},
        {{"Start &Learning\tCtrl+L", StartLearning},
         {"Start &Testing\tCtrl+T", StartTesting},
         {"&Stop task\tEsc", StopTask},
         {"-", 0},
         {"Show KOVA information", ShowKovaInformation},
         {"-", 0},
         {"Cross-validate...", CrossValidate},
         {"Experiment...", RunExperiment}},
        {{"&Help Topics\tF1", HelpTopics}, {"-", 0}, {"&About Ondrel...", About}},
    };
    const QList<QAction *> menuActions = frame->menuBar()->actions();
    QCOMPARE(menuActions.size(), menus.size());
    for (qsizetype m = 0; m < menus.size(); ++m) {
        QList<QPair<QString, int>> items;
        for (QAction *item : menuActions.at(m)->menu()->actions()) {
            if (item->isSeparator())
                items << qMakePair(QStringLiteral("-"), 0);
            else
                items << qMakePair(item->text(), item == frame->action(item->data().toInt())
                                                     ? item->data().toInt()
                                                     : -1);
        }
        QCOMPARE(items, menus.at(m));
    }

    QList<int> task;
    for (QAction *item : frame->menuBar()->actions().at(4)->menu()->actions())
        task << (item->isSeparator() ? 0 : item->data().toInt());
    QCOMPARE(task, (QList<int>{StartLearning, StartTesting, StopTask, 0, ShowKovaInformation, 0,
                               CrossValidate, RunExperiment}));
    QCOMPARE(frame->action(CrossValidate)->text(), QStringLiteral("Cross-validate..."));

    QList<int> toolbar;
    for (QAction *item : frame->mainToolBar()->actions()) {
        toolbar << (item->isSeparator() ? 0 : item->data().toInt());
        if (!item->isSeparator()) {
            QVERIFY2(!item->icon().isNull(), qPrintable(item->toolTip()));
            QVERIFY(!item->icon().pixmap(32, 32).isNull());
        }
    }
    QCOMPARE(toolbar, (QList<int>{StartWizard,
                                  0,
                                  OpenDataFile,
                                  OpenRuleFile,
                                  0,
                                  ShowDataFile,
                                  ShowRuleFile,
                                  LearningParameters,
                                  0,
                                  ShowTrainingReport,
                                  ShowTrainingRules,
                                  ShowTestingReport,
                                  0,
                                  StartLearning,
                                  StartTesting,
                                  StopTask,
                                  0,
                                  About,
                                  ContextHelp,
                                  HelpTopics}));
    QCOMPARE(frame->mainToolBar()->iconSize(), QSize(32, 32));
    QCOMPARE(frame->mainToolBar()->allowedAreas(), Qt::AllToolBarAreas);
    QVERIFY(frame->mainToolBar()->isFloatable() && frame->mainToolBar()->isMovable());
    QCOMPARE(frame->toolBarArea(frame->mainToolBar()), Qt::TopToolBarArea);
}

// Several keys for one command are written in the order in which the action lists them, joined by
// a comma and a blank.
void TestMainFrame::shortcuts_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("keys");
    QTest::newRow("open data") << int(OpenDataFile) << "Ctrl+O";
    QTest::newRow("open rule") << int(OpenRuleFile) << "Ctrl+F";
    QTest::newRow("close data") << int(CloseDataFile) << "Ctrl+Alt+C";
    QTest::newRow("close rule") << int(CloseRuleFile) << "Ctrl+U";
    QTest::newRow("wizard") << int(StartWizard) << "Ctrl+W";
    QTest::newRow("exit") << int(Exit) << "Ctrl+Alt+X";
    QTest::newRow("settings") << int(Settings) << "Ctrl+S";
    QTest::newRow("learning") << int(StartLearning) << "Ctrl+L";
    QTest::newRow("testing") << int(StartTesting) << "Ctrl+T";
    // F1 belongs to Help and not to Help Topics. The last row checks the other half: Help Topics
    // has an empty shortcut list, which joins to an empty string.
    QTest::newRow("F1 is help on the context") << int(Help) << "F1";
    QTest::newRow("context help") << int(ContextHelp) << "Shift+F1";
    QTest::newRow("next pane") << int(NextPane) << "F6";
    QTest::newRow("previous pane") << int(PreviousPane) << "Shift+F6";
    QTest::newRow("copy") << int(EditCopy) << "Ctrl+C, Ctrl+Ins";
    QTest::newRow("cut") << int(EditCut) << "Ctrl+X, Shift+Del";
    QTest::newRow("paste") << int(EditPaste) << "Ctrl+V, Shift+Ins";
    QTest::newRow("undo") << int(EditUndo) << "Ctrl+Z, Alt+Backspace";
    QTest::newRow("help topics has none") << int(HelpTopics) << "";
}

// toString() gives the portable form by default, so the expected names do not depend on the
// language or the platform's key symbols.
void TestMainFrame::shortcuts()
{
    QFETCH(int, command);
    QFETCH(QString, keys);
    QAction *action = frame->action(command);
    // An id without an action ends the row here instead of dereferencing null below.
    QVERIFY(action);
    QStringList texts;
    for (const QKeySequence &sequence : action->shortcuts())
        texts << sequence.toString();
    QCOMPARE(texts.join(QStringLiteral(", ")), keys);
}

void TestMainFrame::promptsAndTooltips()
{
    const struct
    {
        int id;
        const char *prompt;
        const char *tip;
    } table[] = {
        {OpenRuleFile, "Open an existing rule file (only for testing task)", "Open a rule file"},
        {OpenDataFile, "Open an existing training/testing data file", "Open a data file"},
        {CloseDataFile, "Close the currently opened data file", "Close the opened data file"},
        {CloseRuleFile, "Close the currently opened rule file", "Close the opened rule file"},
        {Settings, "Change the global settings", "Settings"},
        {StartLearning, "Start the learning process with KOVA", "Start learning"},
        {StartTesting, "Start the testing process with KOVA", "Start testing"},
        {ShowDataFile, "Open a new window for viewing/editing opened data file",
         "View or edit data file"},
        {LearningParameters, "Open a new window for setting the learning parameters",
         "Set learning parameters"},
        {ShowRuleFile, "Open a new window for viewing the rule file", "View rule file"},
        {ShowTrainingReport,
         "Open a new window for displaying the report file of performed training task",
         "Show training report"},
        {ShowTestingReport,
         "Open a new window for displaying the report file of performed testing task",
         "Show testing report"},
        {StartWizard, "Launch a learning/testing task in wizard mode", "Start wizard"},
        {ShowKovaInformation, "Show informations about KOVA learner engine", "Show informations"},
        {ShowTrainingRules,
         "Open a new window for displaying the rule file obtained by performed training task",
         "Show training rule file"},
        {PreprocessData, "Split data in training and testing sets",
         "Split data in training and testing sets"},
        {ShowPeltrixInformation, "Show informations about PELTRIX", "Show informations"},
        {ShowPeltrixHelp, "Show a brief guide on PELTRIX", "Show a brief guide"},
        {CrossValidate,
         "Estimate the accuracy of KOVA's rules by k-fold cross-validation of the data file",
         "Cross-validate"},
        {RunExperiment,
         "Compare learning parameters on several data files by repeated cross-validation and a "
         "significance test",
         "Experiment"},
        {ShowRules,
         "Show the rules of the rule file with their coverage and precision on the data file",
         "Rules"},
        {Exit, "Quit the application", "Exit"},
        {ViewToolbar, "Show or hide the toolbar", "Toggle ToolBar"},
        {StopTask, "Stop the running task and end its tool", "Stop task"},
    };
    for (const auto &row : table) {
        QAction *action = frame->action(row.id);
        QVERIFY(action);
        QCOMPARE(action->statusTip(), QString::fromLatin1(row.prompt));
        QCOMPARE(action->toolTip(), QString::fromLatin1(row.tip));
        QVERIFY2(!action->whatsThis().isEmpty(), row.tip);
    }
}

void TestMainFrame::enablingRules_data()
{
    QTest::addColumn<Session>("session");
    QTest::addColumn<QList<int>>("enabled");

    const QList<int> always{Settings, About,       HelpTopics,   ContextHelp,
                            Exit,     ViewToolbar, ViewStatusBar};
    const QList<int> kova{OpenDataFile, OpenRuleFile, StartWizard, ShowKovaInformation};
    const QList<int> data{CloseDataFile, ShowDataFile, LearningParameters, StartLearning};
    const QList<int> rule{CloseRuleFile, ShowRuleFile};
    const QList<int> peltrix{PreprocessData, ShowPeltrixInformation, ShowPeltrixHelp};

    QTest::newRow("nothing configured") << Session{"", 2702, "", 0, "", ""} << always;
    QTest::newRow("KOVA port 0") << Session{"/k/kova.exe", 0, "", 0, "", ""} << always;
    QTest::newRow("KOVA configured") << Session{"/k/kova.exe", 1, "", 0, "", ""} << always + kova;
    QTest::newRow("data file without KOVA")
        << Session{"", 0, "", 0, "/d/a.dat", ""} << always + data;
    QTest::newRow("rule file alone does not test")
        << Session{"/k/kova.exe", 2702, "", 0, "", "/d/a.rul"} << always + kova + rule;
    QTest::newRow("both files test")
        << Session{"/k/kova.exe", 2702, "", 0, "/d/a.dat", "/d/a.rul"}
        << always + kova + data + rule + QList<int>{StartTesting, ShowRules};
    QTest::newRow("both files without KOVA show rules")
        << Session{"", 0, "", 0, "/d/a.dat", "/d/a.rul"}
        << always + data + rule + QList<int>{StartTesting, ShowRules};
    QTest::newRow("PELTRIX port 0") << Session{"", 2702, "/p/peltrix.exe", 0, "", ""} << always;
    QTest::newRow("PELTRIX without path") << Session{"", 2702, "", 2703, "", ""} << always;
    QTest::newRow("PELTRIX configured")
        << Session{"", 2702, "/p/peltrix.exe", 2703, "", ""} << always + peltrix;
    QTest::newRow("both tools without a data file")
        << Session{"/k/kova.exe", 2702, "/p/peltrix.exe", 2703, "", ""}
        << always + kova + peltrix + QList<int>{RunExperiment};
    QTest::newRow("data file and KOVA alone")
        << Session{"/k/kova.exe", 2702, "", 0, "/d/a.dat", ""} << always + kova + data;
    QTest::newRow("data file and both tools cross-validate")
        << Session{"/k/kova.exe", 2702, "/p/peltrix.exe", 2703, "/d/a.dat", ""}
        << always + kova + data + peltrix + QList<int>{CrossValidate, RunExperiment};
}

void TestMainFrame::enablingRules()
{
    QFETCH(Session, session);
    QFETCH(QList<int>, enabled);
    apply(session);
    frame->refreshCommandStates();
    for (int id : {OpenDataFile,
                   OpenRuleFile,
                   CloseDataFile,
                   CloseRuleFile,
                   StartWizard,
                   ShowDataFile,
                   LearningParameters,
                   ShowRuleFile,
                   ShowTrainingReport,
                   ShowTrainingRules,
                   ShowTestingReport,
                   Settings,
                   PreprocessData,
                   ShowPeltrixInformation,
                   ShowPeltrixHelp,
                   StartLearning,
                   StartTesting,
                   ShowKovaInformation,
                   CrossValidate,
                   RunExperiment,
                   ShowRules,
                   About,
                   HelpTopics,
                   ContextHelp,
                   Exit,
                   ViewToolbar,
                   ViewStatusBar}) {
        QVERIFY2(frame->action(id)->isEnabled() == enabled.contains(id),
                 qPrintable(QString::number(id)));
    }
}

// A report command is enabled while the file named in the settings exists. Three refreshes follow
// the files as they come and go, without the names being set again.
void TestMainFrame::reportCommandsFollowTheFiles()
{
    const QString out = dir->filePath(QStringLiteral("train.out"));
    const QString rul = dir->filePath(QStringLiteral("train.rul"));
    const QString rec = dir->filePath(QStringLiteral("train.rec"));
    sessionSettings.trainingReportName = out;
    sessionSettings.trainingRuleName = rul;
    sessionSettings.testingReportName = rec;
    writeFile(out, "report");
    // Empty on purpose: existence counts and not size, so the testing report is enabled. The
    // training rule file has a name but has not been written yet, so its command is disabled.
    writeFile(rec, "");
    frame->refreshCommandStates();
    QVERIFY(frame->action(ShowTrainingReport)->isEnabled());
    QVERIFY(!frame->action(ShowTrainingRules)->isEnabled());
    QVERIFY(frame->action(ShowTestingReport)->isEnabled());

    QVERIFY(QFile::remove(out));
    writeFile(rul, "rules");
    frame->refreshCommandStates();
    QVERIFY(!frame->action(ShowTrainingReport)->isEnabled());
    QVERIFY(frame->action(ShowTrainingRules)->isEnabled());
    // The refresh disables the command but keeps the name. That is why the command comes back
    // below as soon as the file is there again.
    QCOMPARE(sessionSettings.trainingReportName, out);

    writeFile(out, "again");
    frame->refreshCommandStates();
    QVERIFY(frame->action(ShowTrainingReport)->isEnabled());
}

void TestMainFrame::refreshNeverOpensReports()
{
    // Opening a pipe without a writer would block the refresh: only its name may be looked up.
    const QString pipe = dir->filePath(QStringLiteral("train.out"));
    // A pipe counts as an existing file, so the command is expected to be enabled. If the refresh
    // opened it for reading, the test would hang here rather than fail.
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    sessionSettings.trainingReportName = pipe;
    frame->refreshCommandStates();
    QVERIFY(frame->action(ShowTrainingReport)->isEnabled());
}

// Covers two ways to reach a command that is not allowed: a key whose action is disabled, and an
// action still enabled although its condition has since gone.
void TestMainFrame::disabledCommandsDoNothing()
{
    frame->show();
    // Qt matches shortcuts in the active window, so being merely visible is not enough for the key
    // clicks below to mean anything.
    QVERIFY(QTest::qWaitForWindowActive(frame));
    frame->view()->setPlainText(QStringLiteral("earlier output"));

    // Ctrl+L without a data file, Ctrl+T with only a data file.
    frame->refreshCommandStates();
    QTest::keyClick(frame, Qt::Key_L, Qt::ControlModifier);
    sessionSettings.dataFile = dir->filePath(QStringLiteral("a.dat"));
    frame->refreshCommandStates();
    QTest::keyClick(frame, Qt::Key_T, Qt::ControlModifier);

    // Rules that turned false since the last refresh: the stale enabled actions do nothing.
    // Carried out, Start Learning would empty the view and Show/Edit data file would open the
    // viewer.
    QStringList opened;
    // Notes any dialog and rejects it at once, so that a viewer opened by mistake shows up in the
    // list instead of blocking the test.
    ui->modalHandler = [&opened](QDialog *dialog) {
        opened << dialog->windowTitle();
        return int(QDialog::Rejected);
    };
    // Cleared without a refresh. The two checks that follow make sure the actions really are out
    // of date; had they been disabled already, trigger() would do nothing and the test would prove
    // nothing.
    sessionSettings.dataFile.clear();
    QVERIFY(frame->action(StartLearning)->isEnabled());
    QVERIFY(frame->action(ShowDataFile)->isEnabled());
    frame->action(StartLearning)->trigger();
    QCOMPARE(frame->view()->toPlainText(), QStringLiteral("earlier output"));
    frame->action(ShowDataFile)->trigger();
    QCOMPARE(opened, QStringList());
    QVERIFY(sessionSettings.trainingReportName.isEmpty());

    // A refused command is silent: no message box appeared for the keys or for the triggers.
    QVERIFY(ui->messages.isEmpty());
    QCOMPARE(frame->view()->toPlainText(), QStringLiteral("earlier output"));
}

// Shows which results go stale with which input. A new data file makes all three results stale; a
// new rule file drops the training rule name and keeps both reports; closing the rule file drops
// the testing report.
void TestMainFrame::sessionItems_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("dataOpen");
    QTest::addColumn<bool>("ruleOpen");
    // After the command: data file, rule file, training report, training rules, testing report
    // ("=" kept, "" cleared, "new" the chosen file).
    QTest::addColumn<QStringList>("after");

    QTest::newRow("open data file")
        << int(OpenDataFile) << true << true << QStringList{"new", "=", "", "", ""};
    QTest::newRow("close data file")
        << int(CloseDataFile) << true << true << QStringList{"", "=", "", "", ""};
    // With no data file open there is nothing to close, so the results are kept, unlike in the row
    // above. The rule file follows the same pattern in the last two rows.
    QTest::newRow("close data file, none open")
        << int(CloseDataFile) << false << true << QStringList{"", "=", "=", "=", "="};
    QTest::newRow("open rule file")
        << int(OpenRuleFile) << true << true << QStringList{"=", "new", "=", "", "="};
    QTest::newRow("close rule file")
        << int(CloseRuleFile) << true << true << QStringList{"=", "", "=", "=", ""};
    QTest::newRow("close rule file, none open")
        << int(CloseRuleFile) << true << false << QStringList{"=", "", "=", "=", "="};
}

// Puts known names into the five settings, runs one command and compares all five, so that a
// setting changed by accident is found as well as one not changed.
void TestMainFrame::sessionItems()
{
    QFETCH(int, command);
    QFETCH(bool, dataOpen);
    QFETCH(bool, ruleOpen);
    QFETCH(QStringList, after);
    const QString chosen = dir->filePath(command == OpenRuleFile ? "new.rul" : "new.dat");
    writeFile(chosen, "concept_list(a,b).\r\n");
    // The two open commands are allowed only with KOVA configured. The path need not exist,
    // because no tool is started here.
    sessionSettings.kovaPath = QStringLiteral("/k/kova.exe");
    // The rule file and the training rules deliberately share the path "/d/old.rul". Closing the
    // rule file must clear the first and keep the second, although they are equal.
    const QStringList before{dataOpen ? "/d/old.dat" : "", ruleOpen ? "/d/old.rul" : "",
                             "/d/old.out", "/d/old.rul", "/d/old.rec"};
    sessionSettings.dataFile = before[0];
    sessionSettings.ruleFile = before[1];
    sessionSettings.trainingReportName = before[2];
    sessionSettings.trainingRuleName = before[3];
    sessionSettings.testingReportName = before[4];
    // Queued for every row; the close commands ask for no file and leave it unused.
    ui->fileAnswers << chosen;

    frame->runCommand(command);

    const QStringList now{sessionSettings.dataFile, sessionSettings.ruleFile,
                          sessionSettings.trainingReportName, sessionSettings.trainingRuleName,
                          sessionSettings.testingReportName};
    for (int i = 0; i < 5; ++i) {
        // Example: for "open rule file" the entries are "=", "new", "=", "" and "=", so slot 1
        // expects the path of new.rul, slot 3 expects an empty string and the other three expect
        // their old values.
        const QString expected = after[i] == "=" ? before[i] : after[i] == "new" ? chosen : "";
        QCOMPARE(now[i], expected);
    }
}

// Opening a data file counts the entries of its concept_list and resets the status panes for it.
void TestMainFrame::openDataFilePanes()
{
    sessionSettings.kovaPath = QStringLiteral("/k/kova.exe");
    const QString data = dir->filePath(QStringLiteral("train.dat"));
    // Two entries, p(X)=.yes and p(X)=.no, give the " Learned concepts: 0 / 2 " checked below.
    writeFile(data, "concept_list(p(X)=.yes, p(X)=.no).\r\nobject(a,[]).\r\n");
    // Leftover values of an earlier task. Without them a window that forgot to reset the panes
    // would pass.
    frame->taskStatusBar()->setPaneText(TaskStatusBar::ProgressPane, " Progress: 40 % ");
    frame->taskStatusBar()->setPaneText(TaskStatusBar::ElapsedPane, " Elapsed time: 0:01:02 ");

    ui->fileAnswers << data;
    frame->runCommand(OpenDataFile);
    QCOMPARE(ui->fileFilters, QStringList{"Data file (*.dat)|*.dat||"});
    QCOMPARE(pane(*frame, TaskStatusBar::LearnedPane), QStringLiteral(" Learned concepts: 0 / 2 "));
    // The progress of the file shown before is not this one's.
    QCOMPARE(pane(*frame, TaskStatusBar::ProgressPane), QStringLiteral(" Progress: 0 % "));
    QCOMPARE(pane(*frame, TaskStatusBar::ElapsedPane), QStringLiteral(" Elapsed time: 0:00:00 "));

    // The same file again, now listing no concepts: progress shows 100 percent.
    writeFile(data, "object(a,[]).\r\n");
    // Choosing the file that is already open still counts as opening it: the report name is
    // cleared and the concepts are counted afresh from the changed content.
    sessionSettings.trainingReportName = QStringLiteral("/d/x.out");
    ui->fileAnswers << data;
    frame->runCommand(OpenDataFile);
    QVERIFY(sessionSettings.trainingReportName.isEmpty());
    // With a total of 0 there is no ratio to work out, so 0 of 0 is shown as finished.
    QCOMPARE(pane(*frame, TaskStatusBar::LearnedPane), QStringLiteral(" Learned concepts: 0 / 0 "));
    QCOMPARE(pane(*frame, TaskStatusBar::ProgressPane), QStringLiteral(" Progress: 100 % "));

    // Closing leaves the panes as they are.
    frame->runCommand(CloseDataFile);
    QCOMPARE(pane(*frame, TaskStatusBar::ProgressPane), QStringLiteral(" Progress: 100 % "));

    // This file is never created: what matters is the filter the chooser was given, not what comes
    // of opening it.
    ui->fileAnswers << dir->filePath(QStringLiteral("r.rul"));
    frame->runCommand(OpenRuleFile);
    QCOMPARE(ui->fileFilters.last(), QStringLiteral("Rule file (*.rul)|*.rul||"));
}

// No answer is queued, so both file choosers end without a file. The training rule name is checked
// as well because opening a rule file clears it, and that must not happen before a file has been
// chosen.
void TestMainFrame::cancelledFileDialogChangesNothing()
{
    sessionSettings.kovaPath = QStringLiteral("/k/kova.exe");
    sessionSettings.dataFile = QStringLiteral("/d/a.dat");
    sessionSettings.ruleFile = QStringLiteral("/d/a.rul");
    sessionSettings.trainingRuleName = QStringLiteral("/d/a.rul");
    frame->runCommand(OpenDataFile);
    frame->runCommand(OpenRuleFile);
    QCOMPARE(sessionSettings.dataFile, QStringLiteral("/d/a.dat"));
    QCOMPARE(sessionSettings.ruleFile, QStringLiteral("/d/a.rul"));
    QCOMPARE(sessionSettings.trainingRuleName, QStringLiteral("/d/a.rul"));
}

void TestMainFrame::commandsOpenTheirWindows_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("window"); // the dialog class it opens; empty for none
    QTest::addColumn<QString>("file");   // the viewer's file and title; empty for none
    QTest::addColumn<bool>("editable");
    QTest::addColumn<QString>("toolCommand"); // PELTRIX's command word; empty for no run

    // The data file is the one viewer row that may be edited; the rule file and the reports open
    // read-only.
    QTest::newRow("show/edit data file") << int(ShowDataFile) << "CDataFileDlg"
                                         << "train.dat" << true << "";
    QTest::newRow("show rule file") << int(ShowRuleFile) << "CDataFileDlg"
                                    << "rules.rul" << false << "";
    QTest::newRow("show training report") << int(ShowTrainingReport) << "CDataFileDlg"
                                          << "train.out" << false << "";
    QTest::newRow("show training rules") << int(ShowTrainingRules) << "CDataFileDlg"
                                         << "train.rul" << false << "";
    QTest::newRow("show testing report") << int(ShowTestingReport) << "CDataFileDlg"
                                         << "train.rec" << false << "";
    // The settings window shows no file, so the file column is empty. It counts as editable
    // because it has line edits that can be changed.
    QTest::newRow("settings") << int(Settings) << "CSettingsDlg"
                              << "" << true << "";
    QTest::newRow("PELTRIX information") << int(ShowPeltrixInformation) << ""
                                         << "" << false << "info";
    QTest::newRow("PELTRIX help") << int(ShowPeltrixHelp) << ""
                                  << "" << false << "help";
}

// Each command run from the main window: what opens, its title and whether it can be edited;
// the PELTRIX commands open nothing and show the tool's text in the output view.
void TestMainFrame::commandsOpenTheirWindows()
{
    QFETCH(int, command);
    QFETCH(QString, window);
    QFETCH(QString, file);
    QFETCH(bool, editable);
    QFETCH(QString, toolCommand);
    // The script's lines end in real newlines, while "\\n" reaches it as a backslash and an n and
    // becomes the line end of the text sent. The tool is set up for every row, so that the rows
    // that should not run it can check that it left no record.
    const FakeTool peltrix(dir->path(), QStringLiteral("peltrix.exe"),
                           "connect\nsend PELTRIX says\\n\nclose\n");
    sessionSettings.kovaPath = QStringLiteral("/k/kova.exe");
    sessionSettings.peltrixPath = peltrix.path();
    sessionSettings.peltrixPort = freeLoopbackPort();
    sessionSettings.dataFile = dir->filePath(QStringLiteral("train.dat"));
    sessionSettings.ruleFile = dir->filePath(QStringLiteral("rules.rul"));
    sessionSettings.trainingReportName = dir->filePath(QStringLiteral("train.out"));
    sessionSettings.trainingRuleName = dir->filePath(QStringLiteral("train.rul"));
    sessionSettings.testingReportName = dir->filePath(QStringLiteral("train.rec"));
    // Each file contains its own name, so the text in the viewer proves which of the five was
    // opened.
    for (const char *name : {"train.dat", "rules.rul", "train.out", "train.rul", "train.rec"})
        writeFile(dir->filePath(QLatin1String(name)), QByteArray("text of ") + name);
    // Viewer commands must leave this text alone, and the PELTRIX commands must replace it.
    frame->view()->setPlainText(QStringLiteral("earlier output"));
    QStringList opened;
    // Describes each dialog as a flat list: class, title, the text of each text view, then whether
    // anything in it can be edited. Rejecting it lets the command return.
    ui->modalHandler = [&opened](QDialog *dialog) {
        opened << QString::fromLatin1(dialog->metaObject()->className()) << dialog->windowTitle();
        bool canEdit = false;
        for (const auto *area : dialog->findChildren<OutputTextView *>()) {
            opened << area->toPlainText();
            canEdit = canEdit || !area->isReadOnly();
        }
        // The settings window is judged by its line edits; a single one that is not read-only
        // makes the dialog editable.
        for (const auto *edit : dialog->findChildren<QLineEdit *>())
            canEdit = canEdit || !edit->isReadOnly();
        opened << (canEdit ? QStringLiteral("editable") : QStringLiteral("read-only"));
        return int(QDialog::Rejected);
    };

    // The action was last brought up to date for other settings, and a disabled action would
    // ignore trigger().
    frame->refreshCommandStates();
    frame->action(command)->trigger();

    // A viewer row expects four entries, for example "CDataFileDlg", the path of train.dat, "text
    // of train.dat" and "editable". The settings row has three, as it shows no file text. The
    // PELTRIX rows expect an empty list, meaning that no dialog opened.
    QStringList expected;
    if (!file.isEmpty()) {
        const QString path = dir->filePath(file);
        expected << window << path << QStringLiteral("text of ") + file;
    } else if (!window.isEmpty()) {
        expected << window << QStringLiteral("Settings");
    }
    if (!window.isEmpty())
        expected << (editable ? QStringLiteral("editable") : QStringLiteral("read-only"));
    QCOMPARE(opened, expected);
    if (toolCommand.isEmpty()) {
        QVERIFY(ui->messages.isEmpty());
        // The tool was never started, so these commands work on the files alone.
        QVERIFY(!peltrix.hasRecord());
        QCOMPARE(frame->view()->toPlainText(), QStringLiteral("earlier output"));
    } else {
        const QString port = QString::number(sessionSettings.peltrixPort);
        QCOMPARE(ui->texts(), QStringList{port}); // the "Port Number" box
        // The word in the last argument is what tells the two PELTRIX commands apart; the port is
        // the one set above.
        QCOMPARE(peltrix.arguments(), (QStringList{"server", port, toolCommand}));
        QCOMPARE(frame->view()->toPlainText(), QStringLiteral("PELTRIX says\n"));
    }
}

// A run's result stays in the message pane until a command's prompt covers it; when the
// prompt goes, the pane shows the idle message.
void TestMainFrame::messagePaneReturnsToIdleAfterAPrompt()
{
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    TaskStatusBar *bar = frame->taskStatusBar();
    QCOMPARE(pane(*frame, TaskStatusBar::MessagePane), QStringLiteral("For Help, press F1"));
    // Goes through the monitor, as a run does; the window passes it on to the pane without a
    // refresh.
    taskMonitor.setMessage(QStringLiteral("Work complete"));
    QCOMPARE(pane(*frame, TaskStatusBar::MessagePane), QStringLiteral("Work complete"));

    // Sends the window the same status tip as pointing at the menu item would, so no mouse
    // movement has to be simulated.
    frame->action(Settings)->showStatusText(frame);
    QCOMPARE(bar->currentMessage(), QStringLiteral("Change the global settings"));
    // The status bar hides its ordinary panes while a temporary message shows, so the pane keeps
    // its text but cannot be seen.
    QVERIFY(!bar->pane(TaskStatusBar::MessagePane)->isVisible());

    QStatusTipEvent leave{QString()}; // what menus and toolbars send when the pointer leaves
    QApplication::sendEvent(frame, &leave);
    QCOMPARE(bar->currentMessage(), QString());
    QVERIFY(bar->pane(TaskStatusBar::MessagePane)->isVisible());
    // The earlier "Work complete" does not come back: once covered by a prompt, a result is gone
    // for good.
    QCOMPARE(pane(*frame, TaskStatusBar::MessagePane), QStringLiteral("For Help, press F1"));
}

// The wizard can be started from the toolbar and by its key, and both ways must lead to the same
// dialog, owned by the main window.
void TestMainFrame::startWizardOpensTheWizard()
{
    sessionSettings.kovaPath = QStringLiteral("/k/kova.exe");
    sessionSettings.kovaPort = 2702;
    QList<QWidget *> owners;
    QStringList captions;
    ui->modalHandler = [&](QDialog *dialog) {
        // Other dialogs are not recorded, so opening the wrong one leaves the lists too short for
        // the comparisons below.
        if (qobject_cast<CWizardDlg *>(dialog)) {
            owners << dialog->parentWidget();
            captions << dialog->windowTitle();
        }
        // Leaves the wizard at its first step, so no task is launched.
        return int(QDialog::Rejected);
    };
    frame->show();
    QVERIFY(QTest::qWaitForWindowActive(frame));
    frame->refreshCommandStates();

    QTest::mouseClick(frame->mainToolBar()->widgetForAction(frame->action(StartWizard)),
                      Qt::LeftButton);
    QTest::keyClick(frame, Qt::Key_W, Qt::ControlModifier);

    // One entry for the click and one for Ctrl+W.
    QCOMPARE(owners, (QList<QWidget *>{frame, frame}));
    QCOMPARE(captions, (QStringList{"Ondrel Wizard - Step 1", "Ondrel Wizard - Step 1"}));
    QVERIFY(ui->messages.isEmpty());
}

// Switches both bars off and on again, checking that the check mark and the visibility stay in
// step in both directions.
void TestMainFrame::barsToggleWithCheckMarks()
{
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    QAction *toolbar = frame->action(ViewToolbar);
    QAction *status = frame->action(ViewStatusBar);
    QVERIFY(toolbar->isCheckable() && toolbar->isChecked() && status->isChecked());

    toolbar->trigger();
    QVERIFY(!frame->mainToolBar()->isVisible());
    QVERIFY(!toolbar->isChecked());
    status->trigger();
    QVERIFY(!frame->taskStatusBar()->isVisible());
    QVERIFY(!status->isChecked());

    toolbar->trigger();
    status->trigger();
    QVERIFY(frame->mainToolBar()->isVisible() && frame->taskStatusBar()->isVisible());
    QVERIFY(toolbar->isChecked() && status->isChecked());
}

// The output view can be copied from but not changed by the user, whether by shortcut or by
// typing.
void TestMainFrame::editShortcutsReachTheView()
{
    frame->show();
    QVERIFY(QTest::qWaitForWindowActive(frame));
    COndrelView *view = frame->view();
    view->setPlainText(QStringLiteral("output text"));
    view->setFocus();
    view->selectAll();
    // Different from the view's text, so that a paste that went through would show. All text is
    // selected at this point, so a cut would empty the view and a paste would replace everything.
    QApplication::clipboard()->setText(QStringLiteral("clipboard"));

    QTest::keyClick(frame, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(frame, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(frame, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClicks(view, QStringLiteral("typed"));
    QCOMPARE(view->toPlainText(), QStringLiteral("output text"));

    // Shows that the keys do arrive. Without this, the unchanged text above could simply mean that
    // the shortcuts never reached the view. Ctrl+Ins is the second key of Copy.
    view->selectAll();
    QTest::keyClick(frame, Qt::Key_Insert, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("output text"));
}

void TestMainFrame::exitClosesTheHelpWindow()
{
    // A window left open would keep the program running after its main window is gone.
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    frame->runCommand(HelpTopics);
    // Collects titles rather than a count, so that a failure after Exit names the window that
    // stayed open.
    const auto visibleWindows = [] {
        QStringList titles;
        for (const QWidget *window : QApplication::topLevelWidgets()) {
            if (window->isVisible())
                titles << window->windowTitle();
        }
        return titles;
    };
    // The main window and the help window. Otherwise the final check could pass without help ever
    // having been shown.
    QCOMPARE(visibleWindows().size(), 2);

    frame->runCommand(Exit);
    QCOMPARE(visibleWindows(), QStringList());
}

void TestMainFrame::escapeClosesTheHelpWindow()
{
    // Counts visible top-level windows apart from the main one, so that 1 means that help is open
    // and 0 that it has closed.
    const auto otherVisibleWindows = [this] {
        int count = 0;
        for (const QWidget *window : QApplication::topLevelWidgets())
            count += window != frame && window->isVisible() ? 1 : 0;
        return count;
    };
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    frame->runCommand(HelpTopics);
    QWidget *help = nullptr;
    // Activation comes from the window system and may take a while, so this polls until a window
    // other than the frame is active, and keeps it for the key click.
    QTRY_VERIFY((help = QApplication::activeWindow()) && help != frame);
    QCOMPARE(otherVisibleWindows(), 1);
    // A real key press goes to the widget with the focus. If the help window has none, the window
    // itself gets the key.
    QTest::keyClick(help->focusWidget() ? help->focusWidget() : help, Qt::Key_Escape);
    QCOMPARE(otherVisibleWindows(), 0);
    QVERIFY(frame->isVisible());
}

void TestMainFrame::helpWindowOverTheFrame_data()
{
    QTest::addColumn<bool>("atCorner");
    QTest::newRow("frame in the middle") << false;
    QTest::newRow("frame at the bottom left corner") << true;
}

// Help is centred over the main window across its width, but is pushed back where that would take
// it off the screen.
void TestMainFrame::helpWindowOverTheFrame()
{
    QFETCH(bool, atCorner);
    // The screen without panels and docks, since help hidden behind those would be out of reach
    // too.
    const QRect available = frame->screen()->availableGeometry();
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    // In the corner case the frame hangs off the screen on the left and at the bottom. With an
    // available area of 1920 by 1040 at 0,0, bottom() is 1039 and the frame goes to (-100, 889),
    // so help centred on it could not fit. In the other case, taking away half the frame's size
    // puts its centre on the screen's centre.
    frame->move(atCorner ? QPoint(available.left() - 100, available.bottom() - 150)
                         : available.center() - frame->rect().center());

    frame->runCommand(HelpTopics);

    QWidget *help = nullptr;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window != frame && window->isVisible())
            help = window;
    }
    QVERIFY(help);
    // Includes the title bar and borders, so these have to be on the screen as well.
    const QRect shown = help->frameGeometry();
    QVERIFY(available.contains(shown));
    // Two pixels of slack allow for rounding when a width is halved. In the corner case help has
    // to move, so its centre is not compared.
    if (!atCorner)
        QVERIFY(qAbs(shown.center().x() - frame->frameGeometry().center().x()) <= 2);
    help->close();
}

void TestMainFrame::openDataFileRefusesAFifo()
{
    sessionSettings.kovaPath = QStringLiteral("/k/kova.exe");
    const QString fifo = dir->filePath(QStringLiteral("train.dat"));
    // Opening a pipe for reading waits until something writes to it, which would freeze the
    // window. The command has to recognise the pipe and report an error instead.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    ui->fileAnswers << fifo;
    frame->runCommand(OpenDataFile);
    QCOMPARE(ui->texts(), QStringList{"An error has occurred while opening the file!"});
    // Nothing was read from the pipe, so no concepts were counted.
    QCOMPARE(pane(*frame, TaskStatusBar::LearnedPane), QStringLiteral(" Learned concepts: 0 / 0 "));

    // The window goes on working: a regular file opens as ever.
    const QString data = dir->filePath(QStringLiteral("other.dat"));
    writeFile(data, "concept_list(a,b).\n");
    ui->fileAnswers << data;
    frame->runCommand(OpenDataFile);
    // Still the single message from the pipe; the regular file added none.
    QCOMPARE(ui->texts().size(), 1);
    QCOMPARE(pane(*frame, TaskStatusBar::LearnedPane), QStringLiteral(" Learned concepts: 0 / 2 "));
}

// A tool that connects, sends its first line and then waits for the test: closing the window
// asks whether to stop waiting. Yes ends the tool and the run as if the tool had closed, and
// the result check reports the failure; No lets the run go on to its end. Other input stays
// held back meanwhile.
void TestMainFrame::closeDuringARunAsks_data()
{
    QTest::addColumn<bool>("exitKey"); // the Exit command's key, or the window's close
    QTest::addColumn<bool>("stop");
    QTest::newRow("close, Yes") << false << true;
    QTest::newRow("close, No") << false << false;
    QTest::newRow("Exit key, Yes") << true << true;
}

void TestMainFrame::closeDuringARunAsks()
{
    QFETCH(bool, exitKey);
    QFETCH(bool, stop);
    const FakeTool tool = waitingLearner();
    // Queued before the run starts, because the question is asked while runCommand() is still
    // under way.
    ui->answers << (stop ? ScriptedUi::Button::Yes : ScriptedUi::Button::No);

    // Once the first text shows, the user presses Ctrl+O, then asks to close.
    const bool asked = whileTextShows(StartLearning, [&] {
        // If this key got through, a file chooser would open and leave its filter in fileFilters,
        // which is checked to be empty below.
        QTest::keyClick(frame, Qt::Key_O, Qt::ControlModifier);
        if (exitKey)
            QTest::keyClick(frame, Qt::Key_X, Qt::ControlModifier | Qt::AltModifier);
        else
            frame->close();
        // Needed after No, as the tool would otherwise wait for ever and the command would not
        // return. After Yes it must make no difference: the view still ends at "working".
        letToolGoOn();
    });

    QVERIFY(asked);
    QVERIFY(ui->fileFilters.isEmpty()); // Ctrl+O was held back
    const QString question = QStringLiteral("A tool run is in progress. Stop waiting for it?");
    // The order matters: first the question, then the outcome of the run. With No the tool goes on
    // to write its report and the run counts as successful.
    QCOMPARE(ui->texts(),
             (QStringList{question, stop ? "KOVA task is not been completed"
                                         : "KOVA task is been performed successfully"}));
    QCOMPARE(ui->messages.first().caption, QStringLiteral("CONFIRMATION MESSAGE:"));
    QCOMPARE(ui->messages.first().buttons, ScriptedUi::Buttons::YesNo);
    QCOMPARE(ui->messages.first().icon, ScriptedUi::Icon::Question);
    QCOMPARE(frame->view()->toPlainText(), stop ? "working\n" : "working\ndone\n");
    // A stopped tool has gone by the time the run ends, and the close the user asked for goes
    // ahead then; one that was let go on ends itself.
    if (stop)
        QVERIFY(StartedProcess::find(tool.processId()).isEmpty());
    else
        QTRY_VERIFY(StartedProcess::find(tool.processId()).isEmpty());
    QCOMPARE(frame->isVisible(), !stop);
    QVERIFY(!ToolRun::isActive());
}

// Stop task, from the toolbar, its key or the menu, while KOVA or PELTRIX sends nothing: it
// is the one command enabled, it asks, and Yes ends the tool; the run ends as on the tool's
// close and is reported as usual. No lets the run go on.
void TestMainFrame::stopTaskAsks_data()
{
    // "toolbar", "Esc" and "dialog Esc" are recognised by the test; any other word, such as
    // "menu", triggers the action directly.
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("peltrix");
    QTest::addColumn<bool>("stop");
    QTest::newRow("toolbar, Yes") << "toolbar" << false << true;
    QTest::newRow("toolbar, No") << "toolbar" << false << false;
    QTest::newRow("Esc, Yes") << "Esc" << false << true;
    QTest::newRow("Esc in a modal dialog, Yes") << "dialog Esc" << false << true;
    QTest::newRow("menu, Yes") << "menu" << false << true;
    QTest::newRow("PELTRIX help, Esc, Yes") << "Esc" << true << true;
}

void TestMainFrame::stopTaskAsks()
{
    QFETCH(QString, way);
    QFETCH(bool, peltrix);
    QFETCH(bool, stop);
    const FakeTool tool = waitingLearner();
    // Same pause as the KOVA tool, but it writes no report, since this run only shows text. Both
    // tools are set up in each row, and the peltrix column decides which of them is started.
    const FakeTool preprocessor(dir->path(), QStringLiteral("peltrix.exe"),
                                "connect\nsend working\\n\nawait go\nsend done\\n\nclose\n");
    sessionSettings.peltrixPath = preprocessor.path();
    sessionSettings.peltrixPort = freeLoopbackPort();
    ui->answers << (stop ? ScriptedUi::Button::Yes : ScriptedUi::Button::No);
    // With no run going on there is nothing to stop.
    QVERIFY(!frame->isCommandEnabled(StopTask));

    // Held here although the frame is its parent. It is destroyed when the test returns, before
    // cleanup() deletes the frame, and so it is not deleted twice.
    std::unique_ptr<QDialog> dialog;
    if (way == "dialog Esc") {
        dialog = std::make_unique<QDialog>(frame);
        // Blocks input to the main window, as a dialog that started the run would. It uses show()
        // and not exec(), so that the test can go on.
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->show();
    }
    // Has to be sampled during the run, as the states change back when it ends. Start Learning and
    // Open data file stand for the commands that are off meanwhile.
    bool onlyStopEnabled = false;
    const bool asked = whileTextShows(peltrix ? ShowPeltrixHelp : StartLearning, [&] {
        frame->refreshCommandStates();
        onlyStopEnabled = frame->action(StopTask)->isEnabled() &&
                          !frame->action(StartLearning)->isEnabled() &&
                          !frame->action(OpenDataFile)->isEnabled();
        if (way == "toolbar") {
            QTest::mouseClick(frame->mainToolBar()->widgetForAction(frame->action(StopTask)),
                              Qt::LeftButton);
        } else if (way == "Esc") {
            QTest::keyClick(frame->view(), Qt::Key_Escape);
            QTRY_VERIFY(!ui->messages.isEmpty()); // asked once the key has been taken
        } else if (way == "dialog Esc") {
            // A dialog that started the run blocks the main window; Esc neither closes it nor
            // goes astray.
            QTest::keyClick(dialog.get(), Qt::Key_Escape);
            QTRY_VERIFY(!ui->messages.isEmpty());
            QVERIFY(dialog->isVisible());
        } else {
            frame->action(StopTask)->trigger();
        }
        letToolGoOn();
    });

    QVERIFY(asked);
    QVERIFY(onlyStopEnabled);
    const QString toolName = peltrix ? "PELTRIX" : "KOVA";
    // PELTRIX's help first shows its port, which is not 2702.
    const ScriptedUi::Message question = ui->messages.value(peltrix ? 1 : 0);
    QCOMPARE(question.text, QStringLiteral("Stop the running %1 task?").arg(toolName));
    QCOMPARE(question.caption, QStringLiteral("CONFIRMATION MESSAGE:"));
    QCOMPARE(question.buttons, ScriptedUi::Buttons::YesNo);
    QCOMPARE(question.icon, ScriptedUi::Icon::Question);
    // A PELTRIX run has two messages, the port and the question; its end is not announced and the
    // message pane is cleared. A KOVA run reports its outcome both in a box and in the pane.
    if (peltrix) {
        QCOMPARE(ui->messages.size(), 2);
        QCOMPARE(pane(*frame, TaskStatusBar::MessagePane), QString());
    } else {
        QCOMPARE(ui->texts().last(), stop ? "KOVA task is not been completed"
                                          : "KOVA task is been performed successfully");
        QCOMPARE(pane(*frame, TaskStatusBar::MessagePane),
                 stop ? "Work abnormal termination" : "Work complete");
    }
    QCOMPARE(frame->view()->toPlainText(), stop ? "working\n" : "working\ndone\n");
    // A stopped tool has gone by the time the run ends; one that was let go on ends itself.
    const qint64 toolProcess = (peltrix ? preprocessor : tool).processId();
    if (stop)
        QVERIFY(StartedProcess::find(toolProcess).isEmpty());
    else
        QTRY_VERIFY(StartedProcess::find(toolProcess).isEmpty());
    // Unlike closing the window, stopping the task leaves it open and ready for the next run.
    QVERIFY(frame->isVisible());
    QVERIFY(!frame->isCommandEnabled(StopTask));
    QVERIFY(frame->isCommandEnabled(StartLearning));
}

// A stop signal from outside (logout, kill) ends the program without asking: at once when
// no run is going on; during a run only once the run's tool has been stopped and the run has
// ended, so that the tool never outlives the program.
void TestMainFrame::stopSignalEndsTheProgram_data()
{
    QTest::addColumn<bool>("duringRun");
    QTest::newRow("idle") << false;
    QTest::newRow("during a run") << true;
}

void TestMainFrame::stopSignalEndsTheProgram()
{
    QFETCH(bool, duringRun);
    const FakeTool tool = waitingLearner();
    // Has to exist before the signal is raised: SIGTERM's default action would end the test
    // program itself. The object turns the signal into stopRequested, which the frame is connected
    // to.
    StopSignals stops;
    connect(&stops, &StopSignals::stopRequested, frame, &CMainFrame::endOnStopSignal);
    // Set up before the signal, so that an exit requested at once is not missed.
    QSignalSpy exits(frame, &CMainFrame::exitRequested);

    if (duringRun) {
        // The tool is never told to go on, so this command can return only because the tool has
        // been stopped.
        QVERIFY(whileTextShows(StartLearning, [] { std::raise(SIGTERM); }));
        QVERIFY(StartedProcess::find(tool.processId()).isEmpty());
        QCOMPARE(frame->view()->toPlainText(), "working\n");
        // A single message, the outcome of the run. The question asked on an ordinary close does
        // not appear.
        QCOMPARE(ui->texts(), QStringList{"KOVA task is not been completed"});
    } else {
        std::raise(SIGTERM);
    }
    // The request may already have come, during the run for instance, and then waiting for another
    // would fail; otherwise it is awaited for up to a minute.
    QVERIFY(!exits.isEmpty() || exits.wait(60000));
    QCOMPARE(exits.size(), 1);
    // The exit code follows the shell's convention for a program ended by a signal. With SIGTERM
    // being 15 it is 143.
    QCOMPARE(exits.first().first().toInt(), 128 + SIGTERM);
    QVERIFY(!ToolRun::isActive());
}

// The progress of the last task or data file never shows while a new run starts.
void TestMainFrame::progressPaneStartsAtZero()
{
    const FakeTool tool = waitingLearner();
    // With no concepts the pane would read 100 percent, as openDataFilePanes() shows, and could
    // not be told from the leftover value set below.
    taskMonitor.countConcepts(); // one concept, none learned yet
    frame->taskStatusBar()->setPaneText(TaskStatusBar::ProgressPane, " Progress: 100 % ");
    QString shown;
    const bool seen = whileTextShows(StartLearning, [&] {
        // Read while the tool is waiting, after its first text and before the end of the run can
        // change the pane.
        shown = pane(*frame, TaskStatusBar::ProgressPane);
        letToolGoOn();
    });
    QVERIFY(seen);
    QCOMPARE(shown, QStringLiteral(" Progress: 0 % "));
}

// Show PELTRIX information or help with a PELTRIX that never connects: the message pane says
// "Execution aborted" while the time-out box shows, owned by the main window, and is empty
// afterwards.
void TestMainFrame::peltrixOutputRunTimesOut_data()
{
    QTest::addColumn<int>("command");
    QTest::newRow("information") << int(ShowPeltrixInformation);
    QTest::newRow("help") << int(ShowPeltrixHelp);
}

void TestMainFrame::peltrixOutputRunTimesOut()
{
    QFETCH(int, command);
    // The tool starts and exits at once without connecting, so the window is left waiting for a
    // connection that does not come.
    const FakeTool tool(dir->path(), QStringLiteral("peltrix.exe"), "exit 0\n");
    sessionSettings.peltrixPath = tool.path();
    sessionSettings.peltrixPort = freeLoopbackPort(); // shown first in its Port Number box
    taskMonitor.appendOutput("earlier output\n");
    taskMonitor.appendOutput(QByteArray());
    // A static setting that would outlast this test, so it is set to 1000 right after the run for
    // the tests that follow.
    ToolRun::setAcceptPause(20);
    QStringList paneAtMessage;
    // Looks at the pane while each box is up. After the run the pane is empty, so "Execution
    // aborted" could not be checked any later.
    ui->onMessage = [&](const ScriptedUi::Message &) {
        paneAtMessage << pane(*frame, TaskStatusBar::MessagePane);
    };

    frame->runCommand(command);
    ToolRun::setAcceptPause(1000);

    QCOMPARE(ui->texts(), (QStringList{QString::number(sessionSettings.peltrixPort),
                                       "Data not received.\nPlease, verify that PELTRIX port "
                                       "number and path are correct."}));
    // Message 0 is the port box and message 1 the time-out. The comparison above has made sure
    // that there are two.
    const ScriptedUi::Message &timeOut = ui->messages.at(1);
    QCOMPARE(timeOut.caption, QStringLiteral("Error message"));
    QCOMPARE(timeOut.icon, ScriptedUi::Icon::Error);
    QCOMPARE(timeOut.owner, frame);
    QCOMPARE(paneAtMessage.value(1), QStringLiteral("Execution aborted"));
    QCOMPARE(pane(*frame, TaskStatusBar::MessagePane), QString());
    // The text of the earlier output must not be left in the view, although this run brought none
    // of its own.
    QVERIFY(frame->view()->toPlainText().isEmpty());
}

FakeTool TestMainFrame::waitingLearner()
{
    // Connects, sends one line and waits for the file "go"; then it sends "done" and writes a
    // report named after its third argument with ".out" added. A tool stopped while waiting never
    // gets as far as the report, and its run is reported as not completed.
    FakeTool tool(dir->path(), QStringLiteral("kova.exe"),
                  "connect\nsend working\\n\nawait go\nsend done\\n\n"
                  "write {arg3}.out End of the learning process\nclose\n");
    sessionSettings.kovaPath = tool.path();
    sessionSettings.kovaPort = freeLoopbackPort();
    sessionSettings.dataFile = dir->filePath(QStringLiteral("train.dat"));
    // One concept, so a run on this file starts at 0 of 1 and not at 0 of 0.
    writeFile(sessionSettings.dataFile, "concept_list(a).\n");
    frame->show();
    // Only a warning: QVERIFY returns without a value on failure, which does not compile in a
    // function that returns a FakeTool.
    if (!QTest::qWaitForWindowActive(frame))
        qWarning("The main window did not become active");
    return tool;
}

// Runs the command; once the tool's first text shows in the view, the user acts.
bool TestMainFrame::whileTextShows(int commandId, const std::function<void()> &act)
{
    bool acted = false;
    // Lives on the stack, so it stops when this function returns and its handler cannot run with
    // references to variables that are gone.
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        // All three conditions are needed: act once, during a run that is receiving, and after its
        // first text has reached the view.
        if (acted || !ToolRun::isReceiving() || frame->view()->toPlainText().isEmpty())
            return;
        // Set before the call and not after it, because act() may process events while it waits
        // and the timer would then start it a second time.
        acted = true;
        act();
    });
    watch.start(10);
    // Returns when the run is over but handles events until then, which is what lets the timer
    // fire in the meantime.
    frame->runCommand(commandId);
    return acted;
}

// The tool goes on past its "await go" line.
void TestMainFrame::letToolGoOn()
{
    // An empty file is enough, as its mere existence ends the wait. It goes into the directory
    // where the fake tools were created.
    QFile go(dir->filePath(QStringLiteral("go")));
    QVERIFY(go.open(QIODevice::WriteOnly));
}

void TestMainFrame::crossValidateOpensItsWindow()
{
    // None of these files exist; the command is enabled by the settings alone, and the window is
    // rejected before anything is run.
    apply(Session{"/k/kova.exe", 2702, "/p/peltrix.exe", 2703, dir->filePath("a.dat"), ""});
    frame->refreshCommandStates();
    QString shownFile;
    QWidget *owner = nullptr;
    ui->modalHandler = [&](QDialog *dialog) {
        const auto *window = qobject_cast<CCrossValidationDlg *>(dialog);
        // If some other dialog opens, the comparison below fails with this text rather than with
        // an empty string, which would mean that no dialog opened at all.
        shownFile = window ? window->dataFile : QStringLiteral("another window");
        owner = dialog->parentWidget();
        return int(QDialog::Rejected);
    };
    frame->action(CrossValidate)->trigger();
    QCOMPARE(shownFile, dir->filePath("a.dat"));
    QCOMPARE(owner, frame);
}

// Quitting while the Experiment window holds a set-up that was never saved asks as the
// window's own close does: Cancel keeps both windows, No closes both.
void TestMainFrame::quitAsksBeforeDroppingAnUnsavedExperiment()
{
    apply(Session{"/k/kova.exe", 2702, "/p/peltrix.exe", 2703, dir->filePath("a.dat"), ""});
    writeFile(dir->filePath("a.dat"), "object(a).\r\n");
    frame->show();
    frame->refreshCommandStates();
    bool keptOpen = false;
    bool closedBoth = false;
    ui->modalHandler = [&](QDialog *dialog) {
        auto *experiment = qobject_cast<CExperimentDlg *>(dialog);
        if (!experiment)
            return int(QDialog::Rejected);
        experiment->show();
        experiment->addVariant();
        ui->answers << ScriptedUi::Button::Cancel;
        keptOpen = !frame->close() && frame->isVisible() && experiment->isVisible();
        ui->answers << ScriptedUi::Button::No;
        closedBoth = frame->close() && !experiment->isVisible();
        return experiment->result();
    };
    frame->action(RunExperiment)->trigger();
    QVERIFY(keptOpen);
    QVERIFY(closedBoth);
    QCOMPARE(ui->texts(),
             QStringList(2, QStringLiteral("The experiment's set-up has changes that are not "
                                           "saved.\nDo you want to save them before closing?")));
}

void TestMainFrame::learningParametersOpensItsWindow()
{
    const QString path = dir->filePath(QStringLiteral("train.dat"));
    // The value 7 has to travel from the file into the window's control, which proves that the
    // window read this file and did not just show a default.
    writeFile(path, "concept_list([class(X)=.pos]).\r\nmaxstar(7).\r\nobject(o).\r\n");
    sessionSettings.dataFile = path;
    frame->refreshCommandStates();
    QVERIFY(frame->action(LearningParameters)->isEnabled());

    QString maxStar;
    int shown = 0;
    // The early returns leave maxStar empty, so a wrong dialog or a wrong owner fails in the
    // comparison with "7" below.
    ui->modalHandler = [&](QDialog *dialog) {
        ++shown;
        auto *parameters = qobject_cast<CLearnParamsDlg *>(dialog);
        if (!parameters)
            return int(QDialog::Rejected);
        // The main window owns it, so that it stays in front of the main window.
        if (parameters->parentWidget() != frame)
            return int(QDialog::Rejected);
        // Shown before its control is read. reject() then closes it as Cancel would, and its
        // result is handed back as the outcome of the modal call.
        parameters->show();
        maxStar = findControl<QLineEdit>(parameters, CLearnParamsDlg::MaxStarEdit)->text();
        parameters->reject();
        return parameters->result();
    };
    frame->action(LearningParameters)->trigger();
    // Exactly once: the command must not open the window again after it has been cancelled.
    QCOMPARE(shown, 1);
    QCOMPARE(maxStar, QStringLiteral("7"));
    QVERIFY(ui->messages.isEmpty());
}

// Supplies main() with a QApplication and runs the private slots as tests. The class is declared
// in a source file, so the generated moc code has to be included after it.
QTEST_MAIN(TestMainFrame)
#include "tst_mainframe.moc"
