#include "app/COndrelApp.h"

#include "app/CMainFrame.h"
#include "app/COndrelDoc.h"
#include "app/CommandLine.h"
#include "dialogs/CAboutDlg.h"
#include "dialogs/CSettingsDlg.h"
#include "dialogs/CSplashDlg.h"
#include "platform/FileSystem.h"
#include "platform/Messages.h"
#include "platform/StopSignals.h"
#include "platform/Ui.h"
#include "session/SessionSettings.h"
#include "toollink/EngineLink.h"
#include "toollink/PreprocessorLink.h"
#include "toollink/ToolRun.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>

COndrelApp::COndrelApp() = default;

// Defined here, where CMainFrame and StopSignals are complete types, because unique_ptr needs the
// whole type to delete what it owns.
COndrelApp::~COndrelApp() = default;

bool COndrelApp::socketsUsable()
{
    // Port 0 lets the system pick a free port, so a port that another program holds cannot make
    // the probe fail; the socket closes on return.
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0);
}

bool COndrelApp::initInstance(const QStringList &arguments)
{
    // The settings key, and the name that the standard messages carry from the start. No
    // recent-file list is kept; the ".dat" type is registered when the program is installed.
    QCoreApplication::setOrganizationName(QStringLiteral("Local AppWizard-Generated Applications"));
    nameTheProgram();
    stopExitStatus = 0;
    endOnStopSignals();
    if (!socketsUsable()) {
        Ui::instance().message(nullptr, QStringLiteral("Windows sockets initialization failed."),
                               Caption::program, Ui::Icon::Exclamation);
        return false;
    }
    sessionSettings.startDirectory = FileSystem::currentDirectory();

    {
        CSplashDlg splash;
        Ui::instance().runModal(&splash);
    }
    // A stop signal ends each box and dialog of the start-up at once; nothing after it runs.
    if (stopped())
        return false;
    sessionSettings.readConfig();
    ensureKovaConfigured();
    if (stopped())
        return false;
    queryVersions();
    if (stopped())
        return false;

    const CommandLine commandLine =
        parseCommandLine(QStringList{QCoreApplication::applicationFilePath()} + arguments);
    frame = std::make_unique<CMainFrame>();
    QObject::connect(frame.get(), &CMainFrame::exitRequested, frame.get(),
                     [this](int status) { exitOnStop(status); });
    if (!commandLine.documentFile.isEmpty())
        frame->openDocument(commandLine.documentFile);
    if (!stopped() && !commandLine.dataFile.isEmpty())
        frame->openDataFile(commandLine.dataFile);
    if (stopped())
        return false;
    frame->show();
    frame->activateWindow();
    return true;
}

void COndrelApp::ensureKovaConfigured()
{
    if (sessionSettings.kovaConfigured())
        return;
    Ui::instance().message(
        nullptr,
        QStringLiteral("The configuration file contains wrong data about one or more of these "
                       "informations:\n\n\t- KOVA pathname\n\t- Port Number\n\nPlease, complete "
                       "these information before start."),
        Caption::configError, Ui::Icon::None);
    if (stopped())
        return;
    CSettingsDlg settings(nullptr);
    Ui::instance().runModal(&settings);
}

void COndrelApp::queryVersions()
{
    if (!sessionSettings.kovaConfigured()) {
        Ui::instance().message(nullptr,
                               QStringLiteral("Fundamental data are not been specified yet.\nAll "
                                              "program functions will be disabled."),
                               Caption::warning, Ui::Icon::None);
        return;
    }
    engineLink.queryVersion();
    if (!stopped() && sessionSettings.peltrixConfigured())
        preprocessorLink.queryVersion();
}

// SIGTERM, SIGINT or SIGHUP (a logout, kill, the terminal closing) ends the program once a
// running tool has been stopped, so that no tool outlives the program that started it. They
// are caught from the start, so that a box or dialog of the start-up ends too.
void COndrelApp::endOnStopSignals()
{
    stopSignals.reset(); // one catcher at a time: the old one's end would undo the new one's
    stopSignals = std::make_unique<StopSignals>();
    QObject::connect(stopSignals.get(), &StopSignals::stopRequested, stopSignals.get(),
                     [this](int signalNumber) { onStopSignal(signalNumber); });
}

void COndrelApp::onStopSignal(int signalNumber)
{
    if (frame) {
        frame->endOnStopSignal(signalNumber);
        return;
    }
    if (stopped())
        return;
    // A version query's run ends once its tool has gone; the start-up then goes no further.
    if (ToolRun::isActive()) {
        stopExitStatus = 128 + signalNumber;
        ToolRun::stopTool();
        return;
    }
    exitOnStop(128 + signalNumber);
}

// Leaves every event loop, the boxes' and dialogs' included. The status is kept: a box that
// the stop ended returns into the start-up, which must not go on to the main loop.
void COndrelApp::exitOnStop(int status)
{
    stopExitStatus = status;
    QCoreApplication::exit(status);
}

void COndrelApp::exitInstance()
{
    // After an initInstance that returned false both pointers are still null, and reset does
    // nothing.
    frame.reset();
    stopSignals.reset();
}

void COndrelApp::showAboutBox(const QString &kovaVersion, const QString &peltrixVersion,
                              QWidget *owner)
{
    CAboutDlg::showAbout(kovaVersion, peltrixVersion, owner);
}
