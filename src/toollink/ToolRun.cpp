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
ToolRun *receivingRun = nullptr;
ToolRun::InputDuringWait inputDuringWait;
int inputReleases = 0;

constexpr qint32 portNotPassed = 2702;
// One tool connects to each run.
constexpr int listenBacklog = 5;
constexpr qint64 readAheadLimit = 1024 * 1024;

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

struct ActiveRun
{
    ActiveRun() { ++activeRuns; }
    ~ActiveRun() { --activeRuns; }
    ActiveRun(const ActiveRun &) = delete;
    ActiveRun &operator=(const ActiveRun &) = delete;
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

QStringList ToolRun::argumentVector(const Invocation &invocation)
{
    QStringList vector{invocation.tool.shortName, QStringLiteral("server")};
    if (invocation.port != portNotPassed)
        vector << QString::number(invocation.port);
    vector << invocation.commandPart;
    return vector;
}

QString ToolRun::toolDirectory(const QString &programPath, const QString &programFileName)
{
    const qsizetype at = programPath.indexOf(programFileName, 0, Qt::CaseSensitive);
    return at < 0 || programFileName.isEmpty() ? QString() : programPath.left(at);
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

bool ToolRun::isReceiving()
{
    return receivingRun != nullptr;
}

void ToolRun::stopWaiting()
{
    if (!receivingRun)
        return;
    receivingRun->stopRequested = true;
    // The connection is closed when the run ends.
    if (receivingRun->waitLoop)
        receivingRun->waitLoop->quit();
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
    ActiveRun active;
    listen();
    const bool started = start();
    bool receiving = false;
    if (!started) {
        showError(QStringLiteral("An error was occurred when launching the program execution"));
    } else if (accept()) {
        receiving = true;
        receiveAll();
    }
    if (server)
        server->close();
    if (connection)
        connection->abort();
    consumer.onEnd();
    return receiving;
}

void ToolRun::listen()
{
    server = new QTcpServer;
    server->setListenBacklogSize(listenBacklog);
    // Only the tool started on this machine may feed the run.
    const bool created = invocation.port >= 0 && invocation.port <= 65535 &&
                         server->listen(QHostAddress::LocalHost, quint16(invocation.port));
    // Qt creates and sets the socket listening in one call, and a socket that was not
    // created cannot listen either.
    if (!created) {
        showError(QStringLiteral("An error was occurred while creating the server socket"));
        showError(QStringLiteral(
            "An error was occurred while attempt\nto set the server socket in listen mode"));
    }
}

bool ToolRun::start()
{
    const QString directory =
        toolDirectory(invocation.programPath, invocation.tool.programFileName);
    if (invocation.announcePort && invocation.port != portNotPassed)
        Ui::instance().message(invocation.messageOwner, QString::number(invocation.port),
                               Caption::portNumber, Ui::Icon::None);
    if (!ProcessStart::startDetached(invocation.programPath, argumentVector(invocation), directory))
        return false;
    consumer.onStarted();
    return true;
}

ToolRun::Accept ToolRun::tryAccept()
{
    if (!server->isListening())
        return Accept::OtherError;
    bool timedOut = false;
    if (!server->hasPendingConnections() && !server->waitForNewConnection(0, &timedOut))
        return timedOut ? Accept::WouldBlock : Accept::OtherError;
    connection = server->nextPendingConnection();
    if (!connection)
        return Accept::OtherError;
    connection->setParent(nullptr);
    // The run takes the text a piece at a time: what the tool sends ahead of it may wait in
    // the system's buffers rather than in the program's memory.
    connection->setReadBufferSize(readAheadLimit);
    return Accept::Connected;
}

bool ToolRun::accept()
{
    Accept outcome = tryAccept();
    for (int retry = 0; outcome == Accept::WouldBlock && retry < acceptRetries; ++retry) {
        if (invocation.reporting == Reporting::Full)
            taskMonitor.setMessage(QStringLiteral("Waiting for incoming data..."));
        pause();
        outcome = tryAccept();
    }
    if (outcome != Accept::WouldBlock)
        return true;
    if (invocation.reporting == Reporting::Full) {
        taskMonitor.setMessage(QStringLiteral("Execution aborted"));
        showError(QStringLiteral("Data not received.\nPlease, verify that %1 port number and "
                                 "path are correct.")
                      .arg(invocation.tool.name));
    }
    return false;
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
        // The user stopped waiting: the text ends as if the tool had closed.
        if (stopRequested)
            return 0;
        if (connection->bytesAvailable() > 0)
            return connection->read(buffer, size);
        if (connection->state() != QAbstractSocket::ConnectedState)
            return 0; // closed by the tool, or reset: either ends the text
        if (!waitForSocket())
            return 0; // silent for longer than the run may wait
    }
}

// Waits for data or the peer's close. The window keeps being painted, but user input is held
// back until the run has ended, except a request to close the window.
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
    InputHold hold;
    waitLoop = &loop;
    loop.exec();
    waitLoop = nullptr;
    return !silent;
}

// The pause between accept attempts keeps the window painted, so the waiting text shows; a
// connection that arrives meanwhile ends it early.
void ToolRun::pause()
{
    QEventLoop loop;
    QTimer::singleShot(pauseMilliseconds, &loop, &QEventLoop::quit);
    QObject::connect(server, &QTcpServer::newConnection, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void ToolRun::showError(const QString &text)
{
    if (invocation.reporting == Reporting::None)
        return;
    ::showError(invocation.messageOwner, text, Caption::toolError);
}
