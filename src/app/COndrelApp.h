#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class CMainFrame;
class StopSignals;
class QWidget;

// Brings the program up: sockets, start directory, splash, configuration, the tools'
// versions, then the main window.
class COndrelApp
{
public:
    COndrelApp();
    virtual ~COndrelApp();
    COndrelApp(const COndrelApp &) = delete;
    COndrelApp &operator=(const COndrelApp &) = delete;

    // arguments are the program's arguments after its own name, without the window system's
    // options: a file to show in the output view, --open and a file to make the current data
    // file. True when the main window is up and the event loop is to run; false when start-up
    // failed or a stop signal ended it.
    bool initInstance(const QStringList &arguments);
    // The exit status a stop signal (SIGTERM, SIGINT, SIGHUP) has asked for, 0 while none has.
    int stopStatus() const { return stopExitStatus; }
    // Ends what initInstance made, before the application object goes.
    void exitInstance();

    void showAboutBox(const QString &kovaVersion, const QString &peltrixVersion,
                      QWidget *owner = nullptr);

    CMainFrame *mainFrame() const { return frame.get(); }

private:
    static bool socketsUsable();
    void ensureKovaConfigured();
    void queryVersions();
    void endOnStopSignals();
    void onStopSignal(int signalNumber);
    void exitOnStop(int status);
    bool stopped() const { return stopExitStatus != 0; }

    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<StopSignals> stopSignals;
    int stopExitStatus = 0;
};

extern COndrelApp theApp;
