/*
 * Brings the program up in steps that depend on one another, and takes it down again. A failed
 * socket probe ends start-up with a message before the configuration is read. After that the
 * settings, completed in a dialog where KOVA's are lacking, decide which tools are asked for their
 * versions. The main window is made last, connected to the stop signals, and given the files named
 * in the arguments before it is shown.
 */
#include "app/COndrelApp.h"

#include "app/CMainFrame.h"
#include "app/COndrelDoc.h"
#include "app/CommandLine.h"
#include "dialogs/CAboutDlg.h"
#include "dialogs/CSettingsDlg.h"
#include "dialogs/CSplashDlg.h"
#include "platform/Messages.h"
#include "platform/StopSignals.h"
#include "platform/Ui.h"
#include "session/SessionSettings.h"
#include "toollink/EngineLink.h"
#include "toollink/PreprocessorLink.h"

#include <QCoreApplication>
#include <QDir>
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
    if (!socketsUsable()) {
        Ui::instance().message(nullptr, QStringLiteral("Windows sockets initialization failed."),
                               Caption::program, Ui::Icon::Exclamation);
        return false;
    }
    sessionSettings.startDirectory = QDir::currentPath();

    {
        // The block destroys the splash before the settings dialog can open.
        CSplashDlg splash;
        Ui::instance().runModal(&splash);
    }
    sessionSettings.readConfig();
    ensureKovaConfigured();
    queryVersions();

    // The parser takes the first entry for the program's name, which arguments lacks, so it is put
    // back in front.
    const CommandLine commandLine =
        parseCommandLine(QStringList{QCoreApplication::applicationFilePath()} + arguments);
    frame = std::make_unique<CMainFrame>();
    endOnStopSignals();
    if (!commandLine.documentFile.isEmpty())
        frame->openDocument(commandLine.documentFile);
    if (!commandLine.dataFile.isEmpty())
        frame->openDataFile(commandLine.dataFile);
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
    CSettingsDlg settings(nullptr);
    Ui::instance().runModal(&settings);
}

void COndrelApp::queryVersions()
{
    // Checked again because the settings dialog may have been closed with the data still lacking.
    if (!sessionSettings.kovaConfigured()) {
        Ui::instance().message(nullptr,
                               QStringLiteral("Fundamental data are not been specified yet.\nAll "
                                              "program functions will be disabled."),
                               Caption::warning, Ui::Icon::None);
        return;
    }
    engineLink.queryVersion();
    if (sessionSettings.peltrixConfigured())
        preprocessorLink.queryVersion();
}

// SIGTERM, SIGINT or SIGHUP (a logout, kill, the terminal closing) ends the program once a
// running tool has been stopped, so that no tool outlives the program that started it.
void COndrelApp::endOnStopSignals()
{
    stopSignals = std::make_unique<StopSignals>();
    QObject::connect(stopSignals.get(), &StopSignals::stopRequested, frame.get(),
                     &CMainFrame::endOnStopSignal);
    // With the frame as context object, the connection ends when the frame is destroyed.
    QObject::connect(frame.get(), &CMainFrame::exitRequested, frame.get(),
                     [](int status) { QCoreApplication::exit(status); });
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
