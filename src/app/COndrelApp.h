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
    // file. True when the main window is up and the event loop is to run.
    bool initInstance(const QStringList &arguments);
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

    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<StopSignals> stopSignals;
};

extern COndrelApp theApp;
