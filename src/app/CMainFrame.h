#pragma once

#include "dialogs/ReportFileViewer.h"

#include <QMainWindow>
#include <QPointer>
#include <map>

class COndrelDoc;
class COndrelView;
class HelpWindow;
class QAction;
class QTimer;
class QToolBar;
class TaskStatusBar;

// The program's one top-level window: menus, toolbar, status bar and the output view. It makes
// an action for every command and dispatches it; the session's commands and the rules that
// enable them are SessionCommands', shared with the wizard and the pre-processing dialog.
class CMainFrame : public QMainWindow
{
    Q_OBJECT

public:
    explicit CMainFrame(QWidget *parent = nullptr);
    ~CMainFrame() override;

    COndrelView *view() const { return outputView; }
    COndrelDoc *document() const { return outputDocument; }
    TaskStatusBar *taskStatusBar() const { return statusPanes; }
    QToolBar *mainToolBar() const { return toolBar; }
    QAction *action(int commandId) const;

    // The command's enabling rule, evaluated afresh.
    bool isCommandEnabled(int commandId) const;
    // Sets every action's enabled state from its rule.
    void refreshCommandStates();
    // Carries the command out if its rule, evaluated once more, allows it.
    void runCommand(int commandId);

    // Loads a file's text into the output view; it does not become the current data file.
    bool openDocument(const QString &path);
    // Makes the file the current data file, as Open data file does with the file chosen; a
    // file that cannot be read is reported and nothing changes.
    bool openDataFile(const QString &path);

    // A stop signal from outside (logout, kill): the program ends without asking, as Exit
    // would, but never before a running tool has been stopped and its run has ended.
    void endOnStopSignal(int signalNumber);

signals:
    // The program should end with the status, once the window's runs have ended.
    void exitRequested(int status);

protected:
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void createActions();
    void createMenus();
    void createToolBar();
    void createStatusBar();
    void createEditShortcuts();
    QAction *addCommand(int commandId, const QString &caption, const QString &prompt,
                        const QString &tip, const QString &iconName = QString());

    bool isCloseRequest(QObject *receiver, QEvent *event) const;
    bool takesInputDuringRun(QObject *receiver, QEvent *event);
    // Asks the question about the running task; true on Yes.
    bool askToStop(const QString &question);
    bool closeResultsWindows();
    void showFile(const QString &path, bool editable);
    void showLearningParameters();
    void showCrossValidation();
    void showExperiment();
    void showRules();
    void showWizard();
    void showSettings();
    void showPreprocessing();
    void showAbout();
    void showHelp();
    void enterWhatsThisMode();

    std::map<int, QAction *> actions;
    COndrelView *outputView = nullptr;
    COndrelDoc *outputDocument = nullptr;
    TaskStatusBar *statusPanes = nullptr;
    QToolBar *toolBar = nullptr;
    QPointer<HelpWindow> helpWindow;
    // PELTRIX's reports, offered after its task runs, open in the text file viewer.
    ReportFileViewer reportViewer;
    bool askingToStop = false;
    // The user asked to close and stopped waiting: the window closes once the run has ended.
    bool closeWhenRunEnds = false;
    // Set by a stop signal: the status to end with once no run is left.
    int stopSignalStatus = 0;
    QTimer *stopSignalCheck = nullptr;
};
