#include "toollink/ToolRun.h"

#include "platform/Messages.h"
#include "platform/ProcessStart.h"
#include "platform/Ui.h"
#include "toollink/TaskMonitor.h"
#include "toollink/ToolRunConsumer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

int pauseMilliseconds = 1000;
int versionSilenceMilliseconds = 10000;
int activeRuns = 0;
ToolRun *currentRun = nullptr;
ToolRun *receivingRun = nullptr;
ToolRun::InputDuringWait inputDuringWait;
int inputReleases = 0;

// One tool connects to each run.
constexpr int listenBacklog = 5;
constexpr qint64 readAheadLimit = 1024 * 1024;
// How often a wait looks whether a tool that is being stopped has ended.
constexpr int toolEndPoll = 20;

// Input that acts. A shortcut override only asks whether a key is a widget's own, before the
// shortcut or the key itself arrives, so it stays out of the list.
bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::Gesture:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// Holds user input back while a run waits for text, as an event loop that excludes user input
// does, but lets through what the window side allows, such as a request to close the main
// window, so that the user can stop waiting for a tool that sends nothing. Input held back
// meanwhile is dropped.
class InputHold : public QObject
{
public:
    InputHold() { QCoreApplication::instance()->installEventFilter(this); }

    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        const bool held =
            isUserInput(event->type()) || (event->type() == QEvent::Close && event->spontaneous());
        if (!held || inputReleases > 0)
            return false;
        return !(inputDuringWait && inputDuringWait(receiver, event));
    }
};

class ActiveRun
{
public:
    explicit ActiveRun(ToolRun *run)
        : outer(currentRun)
    {
        ++activeRuns;
        currentRun = run;
    }
    ~ActiveRun()
    {
        --activeRuns;
        currentRun = outer;
    }
    ActiveRun(const ActiveRun &) = delete;
    ActiveRun &operator=(const ActiveRun &) = delete;

private:
    ToolRun *outer;
};

} // namespace

ToolRun::ToolRun(const Invocation &runInvocation, ToolRunConsumer &runConsumer)
    : invocation(runInvocation)
    , consumer(runConsumer)
{}

ToolRun::~ToolRun()
{
    delete connection;
    delete server;
}

int ToolRun::acceptPause()
{
    return pauseMilliseconds;
}

void ToolRun::setAcceptPause(int milliseconds)
{
    pauseMilliseconds = milliseconds;
}

bool ToolRun::isActive()
{
    return activeRuns > 0;
}

bool ToolRun::isWaiting()
{
    return currentRun && currentRun->waitLoop;
}

bool ToolRun::isReceiving()
{
    return receivingRun != nullptr;
}

QString ToolRun::activeToolName()
{
    return currentRun ? currentRun->invocation.tool.name : QString();
}

void ToolRun::stopTool()
{
    if (!isWaiting() || currentRun->stopRequested)
        return;
    currentRun->stopRequested = true;
    currentRun->tool.stop();
    currentRun->waitLoop->quit();
}

int ToolRun::versionSilenceLimit()
{
    return versionSilenceMilliseconds;
}

void ToolRun::setVersionSilenceLimit(int milliseconds)
{
    versionSilenceMilliseconds = milliseconds;
}

void ToolRun::setInputDuringWait(const InputDuringWait &take)
{
    inputDuringWait = take;
}

ToolRun::InputRelease::InputRelease()
{
    ++inputReleases;
}

ToolRun::InputRelease::~InputRelease()
{
    --inputReleases;
}

bool ToolRun::run()
{
    ActiveRun active(this);
    bool receiving = false;
    if (listen()) {
        if (!start()) {
            showError(QStringLiteral("An error was occurred when launching the program execution"));
        } else if (accept()) {
            receiving = true;
            receiveAll();
        }
    }
    screen.stopWatching();
    if (server)
        server->close();
    if (connection)
        connection->abort();
    consumer.onEnd();
    return receiving;
}

bool ToolRun::listen()
{
    server = new QTcpServer;
    server->setListenBacklogSize(listenBacklog);
    // Only the tool started on this machine may feed the run.
    const bool created = invocation.port >= 0 && invocation.port <= 65535 &&
                         server->listen(QHostAddress::LocalHost, quint16(invocation.port));
    if (created)
        return true;
    // Qt creates and sets the socket listening in one call, and a socket that was not
    // created cannot listen either. A tool started now would connect to whatever listens on
    // the port instead, so none is started.
    showError(QStringLiteral("An error was occurred while creating the server socket"));
    showError(QStringLiteral(
        "An error was occurred while attempt\nto set the server socket in listen mode"));
    const QString port = QString::number(invocation.port);
    showError(server->serverError() == QAbstractSocket::AddressInUseError
                  ? QStringLiteral("Port %1 is in use by another program, perhaps another "
                                   "Ondrel.\nChoose another port in Settings.")
                        .arg(port)
                  : QStringLiteral("Port %1 cannot be listened on.\nChoose another port in "
                                   "Settings.")
                        .arg(port));
    return false;
}

bool ToolRun::start()
{
    const QString directory =
        toolDirectory(invocation.programPath, invocation.tool.programFileName);
    if (invocation.announcePort && invocation.port != portNotPassed)
        Ui::instance().message(invocation.messageOwner, QString::number(invocation.port),
                               Caption::portNumber, Ui::Icon::None);
    qint64 processId = 0;
    if (!ProcessStart::startDetached(invocation.programPath, argumentVector(invocation), directory,
                                     &processId))
        return false;
    // A tool that has already ended is not looked for any more; nothing is ever signalled then.
    tool = StartedProcess::find(processId);
    screen.setTool(tool, *server);
    consumer.onStarted();
    return true;
}

void ToolRun::takeConnections()
{
    if (connection || acceptFailed)
        return;
    bool timedOut = false;
    if (!server->hasPendingConnections() && !server->waitForNewConnection(0, &timedOut) &&
        !timedOut) {
        acceptFailed = true; // the accept fails at once; the first receive ends the run
        return;
    }
    if (QTcpSocket *socket = screen.takeToolConnection(*server))
        adopt(socket);
}

void ToolRun::adopt(QTcpSocket *socket)
{
    socket->setParent(nullptr);
    connection = socket;
    // The run takes the text a piece at a time: what the tool sends ahead of it may wait in
    // the system's buffers rather than in the program's memory.
    connection->setReadBufferSize(readAheadLimit);
}

bool ToolRun::accept()
{
    takeConnections();
    for (int retry = 0;
         !connection && !acceptFailed && !stopRequested && !untracedOnly() && retry < acceptRetries;
         ++retry) {
        if (invocation.reporting == Reporting::Full)
            taskMonitor.setMessage(QStringLiteral("Waiting for incoming data..."));
        pause();
        takeConnections();
    }
    if (connection || acceptFailed)
        return true;
    // A run the user stopped ends without a word once its tool has gone; the result check
    // tells the rest.
    if (stopRequested) {
        waitForToolEnd();
        return false;
    }
    if (invocation.reporting == Reporting::Full) {
        taskMonitor.setMessage(QStringLiteral("Execution aborted"));
        showError(untracedOnly()
                      ? ToolConnectionScreen::untracedText(invocation.tool.name)
                      : QStringLiteral("Data not received.\nPlease, verify that %1 port number "
                                       "and path are correct.")
                            .arg(invocation.tool.name));
    }
    return false;
}

// The tool has ended, and the only connection that came could not be traced to it: none of
// its own can come any more.
bool ToolRun::untracedOnly() const
{
    return screen.sawUntraced() && !tool.isRunning();
}

void ToolRun::receiveAll()
{
    receivingRun = this;
    struct Receiving
    {
        ~Receiving() { receivingRun = nullptr; }
    } receiving;
    char buffer[maxPieceSize + 1];
    for (;;) {
        consumer.beforeReceive();
        const qint64 received = receive(buffer, maxPieceSize);
        QByteArray piece;
        if (received > 0)
            piece = QByteArray(buffer, qstrnlen(buffer, size_t(received)));
        consumer.onPiece(piece);
        if (received <= 0)
            break;
    }
    // Only the receive that ends the connection ends the text; an empty piece before it does
    // not.
    taskMonitor.finishOutput();
}

qint64 ToolRun::receive(char *buffer, qint64 size)
{
    if (!connection)
        return -1;
    for (;;) {
        if (connection->bytesAvailable() > 0)
            return connection->read(buffer, size);
        // The user stopped the tool: the text ends as if it had closed, once it has gone.
        if (stopRequested) {
            if (toolGoneAfterStop())
                return 0;
            waitForSocket();
            continue;
        }
        if (connection->state() != QAbstractSocket::ConnectedState)
            return 0; // closed by the tool, or reset: either ends the text
        if (!waitForSocket())
            return 0; // silent for longer than the run may wait
    }
}

// Waits for data or the peer's close. The window keeps being painted, but user input is held
// back until the run has ended, except what the window side lets through.
bool ToolRun::waitForSocket()
{
    QEventLoop loop;
    QObject::connect(connection, &QTcpSocket::readyRead, &loop, &QEventLoop::quit);
    QObject::connect(connection, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(connection, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    QTimer silence;
    bool silent = false;
    if (invocation.silenceLimit > 0) {
        silence.setSingleShot(true);
        QObject::connect(&silence, &QTimer::timeout, &loop, [&] {
            silent = true;
            loop.quit();
        });
        silence.start(invocation.silenceLimit);
    }
    waitIn(loop);
    return !silent;
}

// The pause between accept attempts keeps the window painted, so the waiting text shows; the
// tool's connection ends it early, another one does not.
void ToolRun::pause()
{
    QEventLoop loop;
    QTimer::singleShot(pauseMilliseconds, &loop, &QEventLoop::quit);
    QObject::connect(server, &QTcpServer::newConnection, &loop, [this, &loop] {
        takeConnections();
        if (connection || acceptFailed)
            loop.quit();
    });
    waitIn(loop);
}

void ToolRun::waitForToolEnd()
{
    QEventLoop loop;
    waitIn(loop);
}

void ToolRun::waitIn(QEventLoop &loop)
{
    if (toolGoneAfterStop())
        return;
    QTimer stopCheck;
    QObject::connect(&stopCheck, &QTimer::timeout, &loop, [this, &loop] {
        if (toolGoneAfterStop())
            loop.quit();
    });
    if (stopRequested)
        stopCheck.start(toolEndPoll);
    InputHold hold;
    waitLoop = &loop;
    loop.exec();
    waitLoop = nullptr;
}

bool ToolRun::toolGoneAfterStop() const
{
    return stopRequested && !tool.isRunning();
}

void ToolRun::showError(const QString &text)
{
    if (invocation.reporting == Reporting::None)
        return;
    ::showError(invocation.messageOwner, text, Caption::toolError);
}
