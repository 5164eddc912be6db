#pragma once

#include "platform/StartedProcess.h"
#include "toollink/ToolConnectionScreen.h"

#include <QString>
#include <QStringList>

#include <functional>

class QTcpServer;
class QTcpSocket;
class QEvent;
class QEventLoop;
class QObject;
class ToolRunConsumer;

// The one sequence by which every tool run listens on the tool's port, starts the tool,
// accepts its connection and receives its text until the tool closes the connection.
class ToolRun
{
public:
    enum class Reporting { None, Errors, Full };

    // The names that tell one tool from the other.
    struct Tool
    {
        QString programFileName; // "kova.exe": where the tool's directory ends in the path
        QString shortName;       // "kova": the first element of the argument vector
        QString name;            // "KOVA": named by the time-out message
    };

    // One run to make: the tool, where its program is, its port, what it is told and how the
    // run's failures are reported.
    struct Invocation
    {
        Tool tool;
        qint32 port = 0;
        QString programPath;
        QStringList commandPart; // the command word and its file arguments
        Reporting reporting = Reporting::None;
        QObject *messageOwner = nullptr; // owns the run's boxes; null for none
        bool announcePort = false;       // the "Port Number" box of the information runs
        // How long a wait for text may last, in milliseconds, before the text counts as ended,
        // as if the tool had closed; 0 waits as long as the tool keeps the connection.
        int silenceLimit = 0;
    };

    static constexpr int acceptRetries = 11;
    // The tools' own default port: a run on it leaves it out of the argument vector.
    static constexpr qint32 portNotPassed = 2702;
    static constexpr int maxPieceSize = 999;

    ToolRun(const Invocation &invocation, ToolRunConsumer &consumer);
    ~ToolRun();
    ToolRun(const ToolRun &) = delete;
    ToolRun &operator=(const ToolRun &) = delete;

    // Returns whether the run reached the receiving of text.
    bool run();

    static QStringList argumentVector(const Invocation &invocation);
    static QString toolDirectory(const QString &programPath, const QString &programFileName);

    // The pause between two accept attempts, 1000 ms unless a test shortens it.
    static int acceptPause();
    static void setAcceptPause(int milliseconds);

    // True while a run lasts: the main window must not close then.
    static bool isActive();
    // True while a run waits for its tool, to connect or to send: the user may then stop it.
    static bool isWaiting();
    // True while a run receives the tool's text.
    static bool isReceiving();
    // The running run's tool, as the user knows it ("KOVA"); empty without a run.
    static QString activeToolName();
    // Ends the tool process the waiting run started: asked to end, then killed should it still
    // run after the grace time. The run ends as if the tool had closed the connection, once the
    // tool has gone; its text so far is kept.
    static void stopTool();

    // The silence after which a version query at start-up gives up: 10 s unless a test
    // shortens it.
    static int versionSilenceLimit();
    static void setVersionSilenceLimit(int milliseconds);

    // While a run waits for text, user input and the user's requests to close a window are
    // held back. The window side may let some through (a request to close the main window)
    // with this function, which returns whether the event may go to its receiver.
    using InputDuringWait = std::function<bool(QObject *receiver, QEvent *event)>;
    static void setInputDuringWait(const InputDuringWait &take);

    // Lets input through for as long as it lives, so that a question asked while a run waits
    // can be answered.
    class InputRelease
    {
    public:
        InputRelease();
        ~InputRelease();
        InputRelease(const InputRelease &) = delete;
        InputRelease &operator=(const InputRelease &) = delete;
    };

private:
    // Whether the socket listens; when it cannot, the run says why and starts no tool.
    bool listen();
    bool start();
    // Takes the connections that have arrived: the tool's is kept, any other closed unread.
    void takeConnections();
    void adopt(QTcpSocket *socket);
    bool accept();
    bool untracedOnly() const;
    void receiveAll();
    qint64 receive(char *buffer, qint64 size);
    // Whether data or the tool's close arrived, rather than the silence limit.
    bool waitForSocket();
    void pause();
    void waitForToolEnd();
    // Runs the loop until it is left, holding user input back but for what the window side
    // lets through; a run that is being stopped also leaves it once its tool has gone.
    void waitIn(QEventLoop &loop);
    bool toolGoneAfterStop() const;
    void showError(const QString &text);

    Invocation invocation;
    ToolRunConsumer &consumer;
    QTcpServer *server = nullptr;
    QTcpSocket *connection = nullptr;
    ToolConnectionScreen screen;
    bool acceptFailed = false;
    StartedProcess tool;
    bool stopRequested = false;
    QEventLoop *waitLoop = nullptr;
};
