#include "app/CMainFrame.h"

#include "app/COndrelApp.h"
#include "app/COndrelDoc.h"
#include "app/COndrelView.h"
#include "app/HelpWindow.h"
#include "app/TaskStatusBar.h"
#include "commands/SessionCommands.h"
#include "dialogs/CCrossValidationDlg.h"
#include "dialogs/CDataFileDlg.h"
#include "dialogs/CExperimentDlg.h"
#include "dialogs/CPreprocessDlg.h"
#include "dialogs/CRulesDlg.h"
#include "dialogs/CSettingsDlg.h"
#include "dialogs/CWizardDlg.h"
#include "paramwindows/CLearnParamsDlg.h"
#include "platform/FileName.h"
#include "platform/FileSystem.h"
#include "platform/Messages.h"
#include "platform/Ui.h"
#include "platform/WindowPlacement.h"
#include "resources/BundledIcons.h"
#include "resources/CommandIds.h"
#include "resources/HelpTexts.h"
#include "session/SessionSettings.h"
#include "toollink/EngineLink.h"
#include "toollink/PreprocessorLink.h"
#include "toollink/TaskMonitor.h"
#include "toollink/ToolRun.h"

#include <QAbstractEventDispatcher>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSet>
#include <QTimer>
#include <QToolBar>
#include <QWhatsThis>
#include <QWindow>

#include <algorithm>
#include <type_traits>

namespace {

// Holds the document's place in the window title until openDocument succeeds and puts a file name
// there.
const QString documentTitle = QStringLiteral("TIRAS");

} // namespace

CMainFrame::CMainFrame(QWidget *parent)
    : QMainWindow(parent)
{
    outputView = new COndrelView(this);
    setCentralWidget(outputView);
    outputDocument = new COndrelDoc(outputView);
    reportWatcher = new QFileSystemWatcher(this);
    createActions();
    createMenus();
    createToolBar();
    createStatusBar();
    setAcceptDrops(true);
    setWindowTitle(documentTitle + QStringLiteral(" - ") + Caption::program);
    resize(1024, 640); // room for most command prompts beside the fixed panes

    // Command states follow the session whenever the program goes idle, after a file was
    // opened or closed or a run started or ended; the watcher tells of report files that
    // appear or vanish while nothing else happens.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            &CMainFrame::refreshCommandStates);
    connect(reportWatcher, &QFileSystemWatcher::directoryChanged, this,
            &CMainFrame::refreshCommandStates);
    preprocessorLink.attachReportViewer(&reportViewer);
    refreshCommandStates();
    ToolRun::setInputDuringWait(
        [this](QObject *receiver, QEvent *event) { return takesInputDuringRun(receiver, event); });
}

// First withdraws what the constructor handed out: the report viewer, the input callback and the
// status panes. The panes and the output view are children of the window and are deleted by the
// base class after this body, so the document, which was given the view, goes before it. The help
// window has no parent and must be deleted here.
CMainFrame::~CMainFrame()
{
    preprocessorLink.detachReportViewer(&reportViewer);
    ToolRun::setInputDuringWait({});
    taskMonitor.detachPanes(statusPanes);
    delete outputDocument;
    delete helpWindow;
}

// Every command of the window in one table: its text, shortcut, prompt, tooltip and icon,
// its enabling rule and what it does. Menus and the toolbar list ids; a command that is in
// neither is put on the window so that its keys reach it.
std::vector<CMainFrame::Command> CMainFrame::commandTable()
{
    using namespace CommandId;
    using namespace SessionCommands;
    using Keys = QList<QKeySequence>;
    const auto always = [] { return true; };
    const auto task = [this](Task which) {
        return [this, which] { runTask(which, TaskOrigin::Command, this); };
    };
    return {
        {OpenDataFile, tr("&Open data file\tCtrl+O"),
         tr("Open an existing training/testing data file"), tr("Open a data file"),
         QStringLiteral("open-data-file"), Keys{Qt::CTRL | Qt::Key_O}, kovaConfigured,
         [this] { SessionCommands::openDataFile(this); }},
        {OpenRuleFile, tr("Open rule &file\tCtrl+F"),
         tr("Open an existing rule file (only for testing task)"), tr("Open a rule file"),
         QStringLiteral("open-rule-file"), Keys{Qt::CTRL | Qt::Key_F}, kovaConfigured,
         [this] { SessionCommands::openRuleFile(this); }},
        {CloseDataFile,
         tr("&Close data file\tCtrl+Alt+C"),
         tr("Close the currently opened data file"),
         tr("Close the opened data file"),
         {},
         Keys{Qt::CTRL | Qt::ALT | Qt::Key_C},
         hasDataFile,
         closeDataFile},
        {CloseRuleFile,
         tr("Close r&ule file\tCtrl+U"),
         tr("Close the currently opened rule file"),
         tr("Close the opened rule file"),
         {},
         Keys{Qt::CTRL | Qt::Key_U},
         hasRuleFile,
         closeRuleFile},
        {StartWizard, tr("Start &Wizard...\tCtrl+W"),
         tr("Launch a learning/testing task in wizard mode"), tr("Start wizard"),
         QStringLiteral("start-wizard"), Keys{Qt::CTRL | Qt::Key_W}, kovaConfigured,
         [this] { showWizard(); }},
        {Exit,
         tr("E&xit\tCtrl+Alt+X"),
         tr("Quit the application"),
         tr("Exit"),
         {},
         Keys{Qt::CTRL | Qt::ALT | Qt::Key_X},
         always,
         [this] { close(); },
         Run::Allowed},

        {ShowDataFile,
         tr("Show/Edit data file"),
         tr("Open a new window for viewing/editing opened data file"),
         tr("View or edit data file"),
         QStringLiteral("show-data-file"),
         {},
         hasDataFile,
         [this] { showFile(sessionSettings.dataFile, true); }},
        {LearningParameters,
         tr("Set learning parameters"),
         tr("Open a new window for setting the learning parameters"),
         tr("Set learning parameters"),
         QStringLiteral("learning-parameters"),
         {},
         hasDataFile,
         [this] { showLearningParameters(); }},
        {ShowRuleFile,
         tr("Show rule file"),
         tr("Open a new window for viewing the rule file"),
         tr("View rule file"),
         QStringLiteral("show-rule-file"),
         {},
         hasRuleFile,
         [this] { showFile(sessionSettings.ruleFile, false); }},
        {ShowTrainingReport,
         tr("Show training report file"),
         tr("Open a new window for displaying the report file of performed training task"),
         tr("Show training report"),
         QStringLiteral("training-report"),
         {},
         trainingReportPresent,
         [this] { showFile(sessionSettings.trainingReportName, false); }},
        {ShowTrainingRules,
         tr("Show training output rule file"),
         tr("Open a new window for displaying the rule file obtained by performed training "
            "task"),
         tr("Show training rule file"),
         QStringLiteral("training-rules"),
         {},
         trainingRulesPresent,
         [this] { showFile(sessionSettings.trainingRuleName, false); }},
        {ShowTestingReport,
         tr("Show testing report file"),
         tr("Open a new window for displaying the report file of performed testing task"),
         tr("Show testing report"),
         QStringLiteral("testing-report"),
         {},
         testingReportPresent,
         [this] { showFile(sessionSettings.testingReportName, false); }},
        // The bars follow their check marks through toggled(), connected where they are made.
        {ViewToolbar,
         tr("&Toolbar"),
         tr("Show or hide the toolbar"),
         tr("Toggle ToolBar"),
         {},
         {},
         always,
         [] {},
         Run::Allowed,
         Check::Checkable},
        {ViewStatusBar,
         tr("&Status Bar"),
         tr("Show or hide the status bar"),
         tr("Toggle StatusBar"),
         {},
         {},
         always,
         [] {},
         Run::Allowed,
         Check::Checkable},

        {Settings,
         tr("&Settings...\tCtrl+S"),
         tr("Change the global settings"),
         tr("Settings"),
         {},
         Keys{Qt::CTRL | Qt::Key_S},
         always,
         [this] { showSettings(); }},
        {PreprocessData,
         tr("Pre-process data"),
         tr("Split data in training and testing sets"),
         tr("Split data in training and testing sets"),
         {},
         {},
         peltrixConfigured,
         [this] { showPreprocessing(); }},
        {ShowPeltrixInformation,
         tr("Show PELTRIX information"),
         tr("Show informations about PELTRIX"),
         tr("Show informations"),
         {},
         {},
         peltrixConfigured,
         [this] { preprocessorLink.showInformation(this); }},
        {ShowPeltrixHelp,
         tr("Show PELTRIX help"),
         tr("Show a brief guide on PELTRIX"),
         tr("Show a brief guide"),
         {},
         {},
         peltrixConfigured,
         [this] { preprocessorLink.showHelp(this); }},
        {StartLearning, tr("Start &Learning\tCtrl+L"), tr("Start the learning process with KOVA"),
         tr("Start learning"), QStringLiteral("start-learning"), Keys{Qt::CTRL | Qt::Key_L},
         hasDataFile, task(Task::Learning)},
        {StartTesting, tr("Start &Testing\tCtrl+T"), tr("Start the testing process with KOVA"),
         tr("Start testing"), QStringLiteral("start-testing"), Keys{Qt::CTRL | Qt::Key_T}, canTest,
         task(Task::Testing)},
        // Esc also stops a run from a dialog, such as the pre-processing dialog; see
        // takesInputDuringRun.
        {StopTask, tr("&Stop task\tEsc"), tr("Stop the running task and end its tool"),
         tr("Stop task"), QStringLiteral("stop-task"), Keys{Qt::Key_Escape}, ToolRun::isWaiting,
         [this] { stopTask(); }, Run::Allowed},
        {ShowKovaInformation,
         tr("Show KOVA information"),
         tr("Show informations about KOVA learner engine"),
         tr("Show informations"),
         {},
         {},
         kovaConfigured,
         [this] { engineLink.showInformation(this); }},
        {CrossValidate,
         tr("Cross-validate..."),
         tr("Estimate the accuracy of KOVA's rules by k-fold cross-validation of the data "
            "file"),
         tr("Cross-validate"),
         {},
         {},
         canCrossValidate,
         [this] { showCrossValidation(); }},
        {ShowRules,
         tr("Rules..."),
         tr("Show the rules of the rule file with their coverage and precision on the data "
            "file"),
         tr("Rules"),
         {},
         {},
         canShowRules,
         [this] { showRules(); }},
        {RunExperiment,
         tr("Experiment..."),
         tr("Compare learning parameters on several data files by repeated "
            "cross-validation and a significance test"),
         tr("Experiment"),
         {},
         {},
         canRunExperiment,
         [this] { showExperiment(); }},

        {HelpTopics,
         tr("&Help Topics\tF1"),
         tr("List Help topics"),
         tr("Help Topics"),
         QStringLiteral("help-topics"),
         {},
         always,
         [this] { showHelp(); }},
        {About,
         tr("&About Ondrel..."),
         tr("Display program information, version number and copyright"),
         tr("About"),
         QStringLiteral("about"),
         {},
         always,
         [this] { showAbout(); }},
        {ContextHelp, tr("What's This?"),
         tr("Display help for clicked on buttons, menus and windows"), tr("Help"),
         QStringLiteral("context-help"), Keys{Qt::SHIFT | Qt::Key_F1}, always,
         [] { QWhatsThis::enterWhatsThisMode(); }},
        // F1 opens the help on the current context, although the menu shows it beside Help
        // Topics.
        {Help,
         tr("Help"),
         tr("Display help for current task or command"),
         tr("Help"),
         {},
         Keys{Qt::Key_F1},
         always,
         [this] { showHelp(); }},
        {DefaultHelp,
         tr("Help"),
         tr("Display default help"),
         tr("Help"),
         {},
         {},
         always,
         [this] { showHelp(); }},

        // The output view serves the edit commands; being read-only, it only ever copies.
        {EditCopy,
         {},
         {},
         {},
         {},
         Keys{Qt::CTRL | Qt::Key_C, Qt::CTRL | Qt::Key_Insert},
         always,
         [this] { outputView->copy(); }},
        {EditCut,
         {},
         {},
         {},
         {},
         Keys{Qt::CTRL | Qt::Key_X, Qt::SHIFT | Qt::Key_Delete},
         always,
         [this] { outputView->cut(); }},
        {EditPaste,
         {},
         {},
         {},
         {},
         Keys{Qt::CTRL | Qt::Key_V, Qt::SHIFT | Qt::Key_Insert},
         always,
         [this] { outputView->paste(); }},
        {EditUndo,
         {},
         {},
         {},
         {},
         Keys{Qt::CTRL | Qt::Key_Z, Qt::ALT | Qt::Key_Backspace},
         always,
         [this] { outputView->undo(); }},
        {NextPane, {}, {}, {}, {}, Keys{Qt::Key_F6}, always, [this] { focusNextChild(); }},
        {PreviousPane,
         {},
         {},
         {},
         {},
         Keys{Qt::SHIFT | Qt::Key_F6},
         always,
         [this] { focusPreviousChild(); }},
    };
}

void CMainFrame::createActions()
{
    for (Command &command : commandTable()) {
        auto *action = new QAction(command.text, this);
        action->setData(command.id);
        action->setStatusTip(command.prompt);
        action->setToolTip(command.tip);
        if (!command.text.isEmpty())
            action->setWhatsThis(whatsThisText(command.id));
        if (!command.icon.isEmpty())
            action->setIcon(commandIcon(command.icon));
        action->setShortcuts(command.shortcuts);
        if (command.check == Check::Checkable) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        const int id = command.id;
        connect(action, &QAction::triggered, this, [this, id] { runCommand(id); });
        actions[id] = action;
        commands.emplace(id, std::move(command));
    }
}

void CMainFrame::addMenu(const QString &title, const QList<int> &ids)
{
    QMenu *menu = menuBar()->addMenu(title);
    for (int id : ids) {
        if (id == separator)
            menu->addSeparator();
        else
            menu->addAction(actions.at(id));
    }
    connect(menu, &QMenu::aboutToShow, this, &CMainFrame::refreshCommandStates);
}

void CMainFrame::createMenus()
{
    using namespace CommandId;
    addMenu(tr("&File"), {OpenDataFile, OpenRuleFile, CloseDataFile, CloseRuleFile, separator,
                          StartWizard, separator, Exit});
    addMenu(tr("&View"), {ShowDataFile, LearningParameters, ShowRuleFile, separator,
                          ShowTrainingReport, ShowTrainingRules, ShowTestingReport, separator,
                          ShowRules, separator, ViewToolbar, ViewStatusBar});
    addMenu(tr("Configuration"), {Settings});
    addMenu(tr("Pre processing"),
            {PreprocessData, separator, ShowPeltrixInformation, ShowPeltrixHelp});
    addMenu(tr("Perform task"), {StartLearning, StartTesting, StopTask, separator,
                                 ShowKovaInformation, separator, CrossValidate, RunExperiment});
    addMenu(tr("&Help"), {HelpTopics, separator, About});
    // The commands in no menu take their keys from the window.
    for (const auto &[id, action] : actions) {
        if (action->associatedObjects().isEmpty())
            addAction(action);
    }
}

void CMainFrame::createToolBar()
{
    using namespace CommandId;
    toolBar = new QToolBar(tr("Toolbar"), this);
    toolBar->setObjectName(QStringLiteral("toolbar"));
    toolBar->setIconSize(QSize(32, 32));
    toolBar->setMovable(true);
    toolBar->setFloatable(true);
    toolBar->setAllowedAreas(Qt::AllToolBarAreas);
    const QList<int> layout = {StartWizard,        separator,          OpenDataFile,
                               OpenRuleFile,       separator,          ShowDataFile,
                               ShowRuleFile,       LearningParameters, separator,
                               ShowTrainingReport, ShowTrainingRules,  ShowTestingReport,
                               separator,          StartLearning,      StartTesting,
                               StopTask,           separator,          About,
                               ContextHelp,        HelpTopics};
    for (int id : layout) {
        if (id == separator)
            toolBar->addSeparator();
        else
            toolBar->addAction(actions.at(id));
    }
    addToolBar(Qt::TopToolBarArea, toolBar);
    QAction *toggle = actions.at(ViewToolbar);
    connect(toggle, &QAction::toggled, toolBar, &QToolBar::setVisible);
    connect(toolBar, &QToolBar::visibilityChanged, toggle, &QAction::setChecked);
}

void CMainFrame::createStatusBar()
{
    statusPanes = new TaskStatusBar(this);
    setStatusBar(statusPanes);
    taskMonitor.attachPanes(statusPanes);
    // This link goes one way: the toggle shows or hides the status bar, but hiding the bar from
    // elsewhere would leave the check mark as it was.
    QAction *toggle = actions[CommandId::ViewStatusBar];
    connect(toggle, &QAction::toggled, statusPanes, &QStatusBar::setVisible);
}

// Looks the id up with find, so an unknown id gives null and leaves the map unchanged. Callers
// have to check for null.
QAction *CMainFrame::action(int commandId) const
{
    const auto found = actions.find(commandId);
    return found == actions.end() ? nullptr : found->second;
}

bool CMainFrame::isCommandEnabled(int commandId) const
{
    const auto found = commands.find(commandId);
    const bool known = found != commands.end();
    // While a run lasts, its menus can be opened to reach Stop task; nothing else may start.
    if (ToolRun::isActive() && !(known && found->second.duringRun == Run::Allowed))
        return false;
    return !known || found->second.enabled();
}

void CMainFrame::refreshCommandStates()
{
    for (const auto &[id, action] : actions)
        action->setEnabled(isCommandEnabled(id));
    watchReportFolders();
}

// A report that appears or goes while nothing else happens changes its command's state: the
// folders that hold the reports are watched.
void CMainFrame::watchReportFolders()
{
    QStringList folders;
    for (const QString *report :
         {&sessionSettings.trainingReportName, &sessionSettings.trainingRuleName,
          &sessionSettings.testingReportName}) {
        const QString folder = report->isEmpty() ? QString() : QFileInfo(*report).absolutePath();
        if (!folder.isEmpty() && !folders.contains(folder) && FileSystem::isDirectory(folder))
            folders << folder;
    }
    const QStringList watched = reportWatcher->directories();
    if (QSet<QString>(watched.begin(), watched.end()) ==
        QSet<QString>(folders.begin(), folders.end()))
        return;
    if (!watched.isEmpty())
        reportWatcher->removePaths(watched);
    if (!folders.isEmpty())
        reportWatcher->addPaths(folders);
}

void CMainFrame::runCommand(int commandId)
{
    if (!isCommandEnabled(commandId))
        return;
    if (const auto found = commands.find(commandId); found != commands.end())
        found->second.run();
    refreshCommandStates();
    if (closeWhenRunEnds && !ToolRun::isActive()) {
        closeWhenRunEnds = false;
        close();
    }
}

void CMainFrame::stopTask()
{
    if (askToStop(QStringLiteral("Stop the running %1 task?").arg(ToolRun::activeToolName())))
        ToolRun::stopTool();
}

// Only the data file is opened for editing; the rule file, the reports and the training rules are
// passed as not editable.
void CMainFrame::showFile(const QString &path, bool editable)
{
    CDataFileDlg viewer(path, path, editable, this);
    Ui::instance().runModal(&viewer);
}

// The window is given no owner of its own, so the main window owns it, as it does Settings;
// how it was closed does not matter.
void CMainFrame::showLearningParameters()
{
    CLearnParamsDlg parameters(this);
    Ui::instance().runModal(&parameters);
}

void CMainFrame::showCrossValidation()
{
    CCrossValidationDlg dlg(sessionSettings.dataFile, this);
    Ui::instance().runModal(&dlg);
}

void CMainFrame::showExperiment()
{
    CExperimentDlg dlg(sessionSettings.dataFile, this);
    Ui::instance().runModal(&dlg);
}

void CMainFrame::showRules()
{
    CRulesDlg dlg(sessionSettings.ruleFile, sessionSettings.dataFile, this);
    Ui::instance().runModal(&dlg);
}

// The wizard runs its task itself; how it was closed does not matter here.
void CMainFrame::showWizard()
{
    CWizardDlg wizard(this);
    Ui::instance().runModal(&wizard);
}

void CMainFrame::showSettings()
{
    CSettingsDlg settings(this);
    Ui::instance().runModal(&settings);
}

void CMainFrame::showPreprocessing()
{
    CPreprocessDlg preprocessing(this);
    Ui::instance().runModal(&preprocessing);
}

void CMainFrame::showAbout()
{
    theApp.showAboutBox(sessionSettings.kovaVersion, sessionSettings.peltrixVersion, this);
}

void CMainFrame::showHelp()
{
    // The window is created on first use and kept, so later calls show the same one and leave it
    // where the user moved it. It has no parent, which is why closeEvent closes it and the
    // destructor deletes it.
    if (!helpWindow) {
        helpWindow = new HelpWindow;
        placeOverOwner(helpWindow, this);
    }
    helpWindow->showHome();
}

bool CMainFrame::openDocument(const QString &path)
{
    // A file that cannot be read or held leaves the view as it was; the program carries on.
    switch (outputDocument->openDocument(path)) {
    case COndrelDoc::OpenResult::Opened:
        break;
    case COndrelDoc::OpenResult::Unreadable:
        showError(this, FileError::openFailed);
        return false;
    case COndrelDoc::OpenResult::TooLarge:
        showError(this, tr("The file is too large to be shown: its text needs up to %1 of "
                           "memory, more than the program can have.")
                            .arg(QLocale().formattedDataSize(
                                COndrelDoc::memoryNeeded(QFileInfo(path).size()))));
        return false;
    }
    setWindowTitle(FileName::display(QFileInfo(path).fileName()) + QStringLiteral(" - ") +
                   Caption::program);
    return true;
}

bool CMainFrame::openDataFile(const QString &path)
{
    if (!FileSystem::isReadableFile(path)) {
        showError(this, FileError::openFailed);
        return false;
    }
    SessionCommands::useDataFile(FileSystem::absoluteName(path));
    refreshCommandStates();
    return true;
}

// While a run waits for its tool, the window's close button and the Exit command still reach
// the window, so that the user can stop waiting for a tool that never sends anything.
bool CMainFrame::isCloseRequest(QObject *receiver, QEvent *event) const
{
    // Qt delivers a close first to the native window and then to the widget, so both count as
    // receivers. Before the native window exists windowHandle is null, which matches no receiver.
    if (event->type() == QEvent::Close)
        return receiver == this || receiver == static_cast<QObject *>(windowHandle());
    // A shortcut event is sent to the action itself, hence the comparison with the Exit action.
    // The at call requires that action to be in the map.
    return event->type() == QEvent::Shortcut && receiver == actions.at(CommandId::Exit);
}

// Besides a close request, the Stop task command is reachable while a run waits: its toolbar
// button, its key and the menus, whose other commands are disabled meanwhile. Input reaches a
// window first and then the widget it is meant for, where it is held or let through. Esc stops
// the run from any window, also from a dialog that started it (pre-processing).
bool CMainFrame::takesInputDuringRun(QObject *receiver, QEvent *event)
{
    // This has to come first: the window test below holds back every close that reaches it,
    // including one meant for the main window.
    if (isCloseRequest(receiver, event))
        return true;
    // A window's close is held there: once it reached the widget, held or not, the widget
    // would close.
    if (receiver->isWindowType())
        return event->type() != QEvent::Close;
    QAction *stop = actions.at(CommandId::StopTask);
    if (event->type() == QEvent::Shortcut)
        return receiver == stop;
    // Esc pressed in an open menu is left out, so it falls through to the last test and closes the
    // menu as usual. Esc with a modifier key does not stop the run either.
    if (event->type() == QEvent::KeyPress && receiver->isWidgetType() &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape &&
        static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier &&
        !qobject_cast<QMenu *>(receiver)) {
        // The call is queued because StopTask opens a modal question, which should not run inside
        // the delivery of this key event. Returning false then keeps the key from the widget, so a
        // dialog that started the run is not closed by it.
        QMetaObject::invokeMethod(
            this, [this] { runCommand(CommandId::StopTask); }, Qt::QueuedConnection);
        return false;
    }
    return receiver == toolBar->widgetForAction(stop) || qobject_cast<QMenuBar *>(receiver) ||
           qobject_cast<QMenu *>(receiver);
}

bool CMainFrame::askToStop(const QString &question)
{
    // Several requests can arrive while the question is open, for instance from a held Esc key or
    // the close button. Each further one counts as No, so at most one question is on screen.
    if (askingToStop)
        return false;
    askingToStop = true;
    // takesInputDuringRun would hold back clicks on the question's buttons. The object is a named
    // local so that it lasts until the answer is in; an unnamed temporary would be gone before the
    // message opens.
    const ToolRun::InputRelease answerable;
    const Ui::Button answer = Ui::instance().message(this, question, Caption::confirmation,
                                                     Ui::Icon::Question, Ui::Buttons::YesNo);
    askingToStop = false;
    return answer == Ui::Button::Yes;
}

void CMainFrame::closeEvent(QCloseEvent *event)
{
    // A tool run holds the program until the tool has closed its connection, unless the user
    // stops the tool the run waits for.
    if (ToolRun::isActive()) {
        event->ignore();
        if (ToolRun::isWaiting() &&
            askToStop(QStringLiteral("A tool run is in progress. Stop waiting for it?"))) {
            closeWhenRunEnds = true;
            ToolRun::stopTool();
        }
        return;
    }
    if (!closeResultsWindows()) {
        event->ignore();
        return;
    }
    // The help window goes with the main window; left open, it would keep the program running.
    if (helpWindow)
        helpWindow->close();
    QMainWindow::closeEvent(event);
}

// An open Cross-validation or Experiment window asks first, as its own close would: whether
// to stop its run, whether to save the experiment's set-up. Only when every one agrees do they
// close (a running one once its tools have stopped).
bool CMainFrame::closeResultsWindows()
{
    const auto shown = [this](auto *none) {
        using Window = std::remove_pointer_t<decltype(none)>;
        QList<Window *> windows;
        for (Window *window : findChildren<Window *>(Qt::FindDirectChildrenOnly)) {
            if (window->isVisible())
                windows << window;
        }
        return windows;
    };
    const QList<CCrossValidationDlg *> crossValidations =
        shown(static_cast<CCrossValidationDlg *>(nullptr));
    const QList<CExperimentDlg *> experiments = shown(static_cast<CExperimentDlg *>(nullptr));
    const auto agrees = [](auto *window) { return window->confirmClose(); };
    if (!std::all_of(crossValidations.cbegin(), crossValidations.cend(), agrees) ||
        !std::all_of(experiments.cbegin(), experiments.cend(), agrees))
        return false;
    for (CCrossValidationDlg *window : crossValidations)
        window->closeConfirmed();
    for (CExperimentDlg *window : experiments)
        window->closeConfirmed();
    return true;
}

// Ends the program without asking, as the signal leaves nobody to answer. With no run active
// exitRequested is emitted at once, otherwise after the run has ended.
void CMainFrame::endOnStopSignal(int signalNumber)
{
    if (stopSignalStatus != 0)
        return; // already ending
    // Follows the shell convention for a program ended by a signal: signal 15 gives 143 and signal
    // 2 gives 130. The result is above zero, so it also marks that the ending has begun and a
    // second signal changes nothing.
    stopSignalStatus = 128 + signalNumber;
    if (!ToolRun::isActive()) {
        emit exitRequested(stopSignalStatus);
        return;
    }
    // The run may be between two waits, where it cannot be stopped yet, or be reporting its
    // end: the check repeats, wherever the program waits, until no run is left.
    constexpr int stopSignalPoll = 50;
    stopSignalCheck = new QTimer(this);
    connect(stopSignalCheck, &QTimer::timeout, this, [this] {
        if (ToolRun::isActive()) {
            ToolRun::stopTool();
            return;
        }
        // The timer stops before the signal is emitted, so that an event loop entered by a
        // receiver cannot bring the emission about a second time.
        stopSignalCheck->stop();
        emit exitRequested(stopSignalStatus);
    });
    stopSignalCheck->start(stopSignalPoll);
    // The first attempt is made right away; the timer repeats it every 50 ms if this one came
    // between two waits.
    ToolRun::stopTool();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent *event)
{
    // Qt sends no drop unless the drag was accepted on entry, so refusing it here keeps documents
    // from being opened by a drop during a run.
    if (event->mimeData()->hasUrls() && !ToolRun::isActive())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent *event)
{
    for (const QUrl &url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            openDocument(FileName::fromLocalFileUrl(url));
            event->acceptProposedAction();
            return;
        }
    }
}
