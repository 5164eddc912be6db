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
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTimer>
#include <QToolBar>
#include <QWhatsThis>
#include <QWindow>

#include <algorithm>
#include <type_traits>

namespace {

const QString documentTitle = QStringLiteral("TIRAS");

} // namespace

CMainFrame::CMainFrame(QWidget *parent)
    : QMainWindow(parent)
{
    outputView = new COndrelView(this);
    setCentralWidget(outputView);
    outputDocument = new COndrelDoc(outputView);
    createActions();
    createMenus();
    createToolBar();
    createStatusBar();
    createEditShortcuts();
    setAcceptDrops(true);
    setWindowTitle(documentTitle + QStringLiteral(" - ") + Caption::program);
    resize(1024, 640); // room for most command prompts beside the fixed panes

    // Command states follow the session whenever the program goes idle; the heartbeat
    // notices report files that appear or vanish while nothing else happens.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            &CMainFrame::refreshCommandStates);
    auto *heartbeat = new QTimer(this);
    connect(heartbeat, &QTimer::timeout, this, &CMainFrame::refreshCommandStates);
    heartbeat->start(500);
    preprocessorLink.attachReportViewer(&reportViewer);
    refreshCommandStates();
    ToolRun::setInputDuringWait(
        [this](QObject *receiver, QEvent *event) { return takesInputDuringRun(receiver, event); });
}

CMainFrame::~CMainFrame()
{
    preprocessorLink.detachReportViewer(&reportViewer);
    ToolRun::setInputDuringWait({});
    taskMonitor.detachPanes(statusPanes);
    delete outputDocument;
    delete helpWindow;
}

QAction *CMainFrame::addCommand(int commandId, const QString &caption, const QString &prompt,
                                const QString &tip, const QString &iconName)
{
    auto *action = new QAction(caption, this);
    action->setData(commandId);
    action->setStatusTip(prompt);
    action->setToolTip(tip);
    action->setWhatsThis(whatsThisText(commandId));
    if (!iconName.isEmpty())
        action->setIcon(commandIcon(iconName));
    connect(action, &QAction::triggered, this, [this, commandId] { runCommand(commandId); });
    actions[commandId] = action;
    return action;
}

void CMainFrame::createActions()
{
    using namespace CommandId;
    addCommand(OpenDataFile, tr("&Open data file\tCtrl+O"),
               tr("Open an existing training/testing data file"), tr("Open a data file"),
               QStringLiteral("open-data-file"))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    addCommand(OpenRuleFile, tr("Open rule &file\tCtrl+F"),
               tr("Open an existing rule file (only for testing task)"), tr("Open a rule file"),
               QStringLiteral("open-rule-file"))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    addCommand(CloseDataFile, tr("&Close data file\tCtrl+Alt+C"),
               tr("Close the currently opened data file"), tr("Close the opened data file"))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C));
    addCommand(CloseRuleFile, tr("Close r&ule file\tCtrl+U"),
               tr("Close the currently opened rule file"), tr("Close the opened rule file"))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
    addCommand(StartWizard, tr("Start &Wizard...\tCtrl+W"),
               tr("Launch a learning/testing task in wizard mode"), tr("Start wizard"),
               QStringLiteral("start-wizard"))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    addCommand(Exit, tr("E&xit\tCtrl+Alt+X"), tr("Quit the application"), tr("Exit"))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_X));

    addCommand(ShowDataFile, tr("Show/Edit data file"),
               tr("Open a new window for viewing/editing opened data file"),
               tr("View or edit data file"), QStringLiteral("show-data-file"));
    addCommand(LearningParameters, tr("Set learning parameters"),
               tr("Open a new window for setting the learning parameters"),
               tr("Set learning parameters"), QStringLiteral("learning-parameters"));
    addCommand(ShowRuleFile, tr("Show rule file"),
               tr("Open a new window for viewing the rule file"), tr("View rule file"),
               QStringLiteral("show-rule-file"));
    addCommand(ShowTrainingReport, tr("Show training report file"),
               tr("Open a new window for displaying the report file of performed training task"),
               tr("Show training report"), QStringLiteral("training-report"));
    addCommand(ShowTrainingRules, tr("Show training output rule file"),
               tr("Open a new window for displaying the rule file obtained by performed training "
                  "task"),
               tr("Show training rule file"), QStringLiteral("training-rules"));
    addCommand(ShowTestingReport, tr("Show testing report file"),
               tr("Open a new window for displaying the report file of performed testing task"),
               tr("Show testing report"), QStringLiteral("testing-report"));
    for (int id : {ViewToolbar, ViewStatusBar}) {
        const bool bar = id == ViewToolbar;
        QAction *toggle =
            addCommand(id, bar ? tr("&Toolbar") : tr("&Status Bar"),
                       bar ? tr("Show or hide the toolbar") : tr("Show or hide the status bar"),
                       bar ? tr("Toggle ToolBar") : tr("Toggle StatusBar"));
        toggle->setCheckable(true);
        toggle->setChecked(true);
    }

    addCommand(Settings, tr("&Settings...\tCtrl+S"), tr("Change the global settings"),
               tr("Settings"))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    addCommand(PreprocessData, tr("Pre-process data"),
               tr("Split data in training and testing sets"),
               tr("Split data in training and testing sets"));
    addCommand(ShowPeltrixInformation, tr("Show PELTRIX information"),
               tr("Show informations about PELTRIX"), tr("Show informations"));
    addCommand(ShowPeltrixHelp, tr("Show PELTRIX help"), tr("Show a brief guide on PELTRIX"),
               tr("Show a brief guide"));
    addCommand(StartLearning, tr("Start &Learning\tCtrl+L"),
               tr("Start the learning process with KOVA"), tr("Start learning"),
               QStringLiteral("start-learning"))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    addCommand(StartTesting, tr("Start &Testing\tCtrl+T"),
               tr("Start the testing process with KOVA"), tr("Start testing"),
               QStringLiteral("start-testing"))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    // Esc also stops a run from a dialog, such as the pre-processing dialog; see
    // takesInputDuringRun.
    addCommand(StopTask, tr("&Stop task\tEsc"), tr("Stop the running task and end its tool"),
               tr("Stop task"), QStringLiteral("stop-task"))
        ->setShortcut(QKeySequence(Qt::Key_Escape));
    addCommand(ShowKovaInformation, tr("Show KOVA information"),
               tr("Show informations about KOVA learner engine"), tr("Show informations"));
    addCommand(CrossValidate, tr("Cross-validate..."),
               tr("Estimate the accuracy of KOVA's rules by k-fold cross-validation of the data "
                  "file"),
               tr("Cross-validate"));
    addCommand(ShowRules, tr("Rules..."),
               tr("Show the rules of the rule file with their coverage and precision on the "
                  "data file"),
               tr("Rules"));
    addCommand(RunExperiment, tr("Experiment..."),
               tr("Compare learning parameters on several data files by repeated "
                  "cross-validation and a significance test"),
               tr("Experiment"));

    addCommand(HelpTopics, tr("&Help Topics\tF1"), tr("List Help topics"), tr("Help Topics"),
               QStringLiteral("help-topics"));
    addCommand(About, tr("&About Ondrel..."),
               tr("Display program information, version number and copyright"), tr("About"),
               QStringLiteral("about"));
    addCommand(ContextHelp, tr("What's This?"),
               tr("Display help for clicked on buttons, menus and windows"), tr("Help"),
               QStringLiteral("context-help"))
        ->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F1));
    // F1 opens the help on the current context, although the menu shows it beside Help Topics.
    addCommand(Help, tr("Help"), tr("Display help for current task or command"), tr("Help"))
        ->setShortcut(QKeySequence(Qt::Key_F1));
    addCommand(DefaultHelp, tr("Help"), tr("Display default help"), tr("Help"));
    for (int id : {ContextHelp, Help, DefaultHelp})
        addAction(actions[id]);
}

void CMainFrame::createMenus()
{
    using namespace CommandId;
    QMenu *file = menuBar()->addMenu(tr("&File"));
    file->addActions({actions[OpenDataFile], actions[OpenRuleFile], actions[CloseDataFile],
                      actions[CloseRuleFile]});
    file->addSeparator();
    file->addAction(actions[StartWizard]);
    file->addSeparator();
    file->addAction(actions[Exit]);

    QMenu *view = menuBar()->addMenu(tr("&View"));
    view->addActions({actions[ShowDataFile], actions[LearningParameters], actions[ShowRuleFile]});
    view->addSeparator();
    view->addActions(
        {actions[ShowTrainingReport], actions[ShowTrainingRules], actions[ShowTestingReport]});
    view->addSeparator();
    view->addAction(actions[ShowRules]);
    view->addSeparator();
    view->addActions({actions[ViewToolbar], actions[ViewStatusBar]});

    menuBar()->addMenu(tr("Configuration"))->addAction(actions[Settings]);

    QMenu *preprocessing = menuBar()->addMenu(tr("Pre processing"));
    preprocessing->addAction(actions[PreprocessData]);
    preprocessing->addSeparator();
    preprocessing->addActions({actions[ShowPeltrixInformation], actions[ShowPeltrixHelp]});

    QMenu *task = menuBar()->addMenu(tr("Perform task"));
    task->addActions({actions[StartLearning], actions[StartTesting], actions[StopTask]});
    task->addSeparator();
    task->addAction(actions[ShowKovaInformation]);
    task->addSeparator();
    task->addActions({actions[CrossValidate], actions[RunExperiment]});

    QMenu *help = menuBar()->addMenu(tr("&Help"));
    help->addAction(actions[HelpTopics]);
    help->addSeparator();
    help->addAction(actions[About]);

    for (QMenu *menu : {file, view, preprocessing, task, help})
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::refreshCommandStates);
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
    const int layout[] = {StartWizard,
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
                          HelpTopics};
    for (int id : layout) {
        if (id == 0)
            toolBar->addSeparator();
        else
            toolBar->addAction(actions[id]);
    }
    addToolBar(Qt::TopToolBarArea, toolBar);
    QAction *toggle = actions[ViewToolbar];
    connect(toggle, &QAction::toggled, toolBar, &QToolBar::setVisible);
    connect(toolBar, &QToolBar::visibilityChanged, toggle, &QAction::setChecked);
}

void CMainFrame::createStatusBar()
{
    statusPanes = new TaskStatusBar(this);
    setStatusBar(statusPanes);
    taskMonitor.attachPanes(statusPanes);
    QAction *toggle = actions[CommandId::ViewStatusBar];
    connect(toggle, &QAction::toggled, statusPanes, &QStatusBar::setVisible);
}

void CMainFrame::createEditShortcuts()
{
    struct EditCommand
    {
        int id;
        QKeySequence first;
        QKeySequence second;
        void (OutputTextView::*slot)();
    };
    const EditCommand commands[] = {
        {CommandId::EditCopy, QKeySequence(Qt::CTRL | Qt::Key_C),
         QKeySequence(Qt::CTRL | Qt::Key_Insert), &OutputTextView::copy},
        {CommandId::EditCut, QKeySequence(Qt::CTRL | Qt::Key_X),
         QKeySequence(Qt::SHIFT | Qt::Key_Delete), &OutputTextView::cut},
        {CommandId::EditPaste, QKeySequence(Qt::CTRL | Qt::Key_V),
         QKeySequence(Qt::SHIFT | Qt::Key_Insert), &OutputTextView::paste},
        {CommandId::EditUndo, QKeySequence(Qt::CTRL | Qt::Key_Z),
         QKeySequence(Qt::ALT | Qt::Key_Backspace), &OutputTextView::undo},
    };
    // The output view serves the edit commands; being read-only, it only ever copies.
    for (const EditCommand &command : commands) {
        auto *action = new QAction(this);
        action->setData(command.id);
        action->setShortcuts({command.first, command.second});
        connect(action, &QAction::triggered, outputView, command.slot);
        addAction(action);
        actions[command.id] = action;
    }
    auto *next = new QAction(this);
    next->setShortcut(QKeySequence(Qt::Key_F6));
    connect(next, &QAction::triggered, this, [this] { focusNextChild(); });
    auto *previous = new QAction(this);
    previous->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6));
    connect(previous, &QAction::triggered, this, [this] { focusPreviousChild(); });
    addActions({next, previous});
    actions[CommandId::NextPane] = next;
    actions[CommandId::PreviousPane] = previous;
}

QAction *CMainFrame::action(int commandId) const
{
    const auto found = actions.find(commandId);
    return found == actions.end() ? nullptr : found->second;
}

bool CMainFrame::isCommandEnabled(int commandId) const
{
    using namespace CommandId;
    using namespace SessionCommands;
    // While a run lasts, its menus can be opened to reach Stop task; nothing else may start.
    if (ToolRun::isActive() &&
        !QList<int>{StopTask, Exit, ViewToolbar, ViewStatusBar}.contains(commandId))
        return false;
    switch (commandId) {
    case StopTask:
        return ToolRun::isWaiting();
    case OpenDataFile:
    case OpenRuleFile:
    case StartWizard:
    case ShowKovaInformation:
        return kovaConfigured();
    case CloseDataFile:
    case ShowDataFile:
    case LearningParameters:
    case StartLearning:
        return hasDataFile();
    case CloseRuleFile:
    case ShowRuleFile:
        return hasRuleFile();
    case StartTesting:
        return canTest();
    case CrossValidate:
        return canCrossValidate();
    case RunExperiment:
        return canRunExperiment();
    case ShowRules:
        return canShowRules();
    case ShowTrainingReport:
        return trainingReportPresent();
    case ShowTrainingRules:
        return trainingRulesPresent();
    case ShowTestingReport:
        return testingReportPresent();
    case PreprocessData:
    case ShowPeltrixInformation:
    case ShowPeltrixHelp:
        return peltrixConfigured();
    default:
        return true;
    }
}

void CMainFrame::refreshCommandStates()
{
    for (const auto &[id, action] : actions)
        action->setEnabled(isCommandEnabled(id));
}

void CMainFrame::runCommand(int commandId)
{
    using namespace CommandId;
    if (!isCommandEnabled(commandId))
        return;
    switch (commandId) {
    case OpenDataFile:
        SessionCommands::openDataFile(this);
        break;
    case OpenRuleFile:
        SessionCommands::openRuleFile(this);
        break;
    case CloseDataFile:
        SessionCommands::closeDataFile();
        break;
    case CloseRuleFile:
        SessionCommands::closeRuleFile();
        break;
    case ShowDataFile:
        showFile(sessionSettings.dataFile, true);
        break;
    case ShowRuleFile:
        showFile(sessionSettings.ruleFile, false);
        break;
    case ShowTrainingReport:
        showFile(sessionSettings.trainingReportName, false);
        break;
    case ShowTrainingRules:
        showFile(sessionSettings.trainingRuleName, false);
        break;
    case ShowTestingReport:
        showFile(sessionSettings.testingReportName, false);
        break;
    case StartWizard:
        showWizard();
        break;
    case LearningParameters:
        showLearningParameters();
        break;
    case PreprocessData:
        showPreprocessing();
        break;
    case Settings:
        showSettings();
        break;
    case StartLearning:
        SessionCommands::runTask(SessionCommands::Task::Learning,
                                 SessionCommands::TaskOrigin::Command, this);
        break;
    case StartTesting:
        SessionCommands::runTask(SessionCommands::Task::Testing,
                                 SessionCommands::TaskOrigin::Command, this);
        break;
    case ShowKovaInformation:
        engineLink.showInformation(this);
        break;
    case StopTask:
        if (askToStop(QStringLiteral("Stop the running %1 task?").arg(ToolRun::activeToolName())))
            ToolRun::stopTool();
        break;
    case CrossValidate:
        showCrossValidation();
        break;
    case RunExperiment:
        showExperiment();
        break;
    case ShowRules:
        showRules();
        break;
    case ShowPeltrixInformation:
        preprocessorLink.showInformation(this);
        break;
    case ShowPeltrixHelp:
        preprocessorLink.showHelp(this);
        break;
    case About:
        showAbout();
        break;
    case HelpTopics:
    case Help:
    case DefaultHelp:
        showHelp();
        break;
    case ContextHelp:
        enterWhatsThisMode();
        break;
    case Exit:
        close();
        break;
    default:
        break;
    }
    refreshCommandStates();
    if (closeWhenRunEnds && !ToolRun::isActive()) {
        closeWhenRunEnds = false;
        close();
    }
}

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
    if (!helpWindow) {
        helpWindow = new HelpWindow;
        placeOverOwner(helpWindow, this);
    }
    helpWindow->showHome();
}

void CMainFrame::enterWhatsThisMode()
{
    QWhatsThis::enterWhatsThisMode();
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
    if (event->type() == QEvent::Close)
        return receiver == this || receiver == static_cast<QObject *>(windowHandle());
    return event->type() == QEvent::Shortcut && receiver == actions.at(CommandId::Exit);
}

// Besides a close request, the Stop task command is reachable while a run waits: its toolbar
// button, its key and the menus, whose other commands are disabled meanwhile. Input reaches a
// window first and then the widget it is meant for, where it is held or let through. Esc stops
// the run from any window, also from a dialog that started it (pre-processing).
bool CMainFrame::takesInputDuringRun(QObject *receiver, QEvent *event)
{
    if (isCloseRequest(receiver, event))
        return true;
    // A window's close is held there: once it reached the widget, held or not, the widget
    // would close.
    if (receiver->isWindowType())
        return event->type() != QEvent::Close;
    QAction *stop = actions.at(CommandId::StopTask);
    if (event->type() == QEvent::Shortcut)
        return receiver == stop;
    if (event->type() == QEvent::KeyPress && receiver->isWidgetType() &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape &&
        static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier &&
        !qobject_cast<QMenu *>(receiver)) {
        QMetaObject::invokeMethod(
            this, [this] { runCommand(CommandId::StopTask); }, Qt::QueuedConnection);
        return false;
    }
    return receiver == toolBar->widgetForAction(stop) || qobject_cast<QMenuBar *>(receiver) ||
           qobject_cast<QMenu *>(receiver);
}

bool CMainFrame::askToStop(const QString &question)
{
    if (askingToStop)
        return false;
    askingToStop = true;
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

void CMainFrame::endOnStopSignal(int signalNumber)
{
    if (stopSignalStatus != 0)
        return; // already ending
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
        stopSignalCheck->stop();
        emit exitRequested(stopSignalStatus);
    });
    stopSignalCheck->start(stopSignalPoll);
    ToolRun::stopTool();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent *event)
{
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
