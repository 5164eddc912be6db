#include "toolprocess/ToolProcessRun.h"

#include "platform/FileName.h"
#include "platform/FileSystem.h"
#include "platform/NativeCommand.h"
#include "platform/ProcessStart.h"
#include "toolprocess/ProcessMemory.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

ToolProcessRun::ToolProcessRun(const ToolRun::Tool &tool, const QString &programPath,
                               const QStringList &commandPart, int runConnectTimeout,
                               QObject *parent)
    : QObject(parent)
    , connectTimeout(runConnectTimeout)
{
    invocation.tool = tool;
    invocation.programPath = programPath;
    invocation.commandPart = commandPart;
    connectTimer.setSingleShot(true);
    connect(&connectTimer, &QTimer::timeout, this, &ToolProcessRun::onConnectTimeout);
    memoryTimer.setInterval(memorySampleInterval);
    connect(&memoryTimer, &QTimer::timeout, this, &ToolProcessRun::sampleMemory);
}

ToolProcessRun::~ToolProcessRun()
{
    if (process && process->state() != QProcess::NotRunning) {
        process->disconnect(this);
        process->kill();
        process->waitForFinished(-1);
    }
}

quint16 ToolProcessRun::port() const
{
    return server ? server->serverPort() : 0;
}

void ToolProcessRun::start()
{
    server = new QTcpServer(this);
    connect(server, &QTcpServer::newConnection, this, &ToolProcessRun::onNewConnection);
    if (!server->listen(QHostAddress::LocalHost, 0)) {
        startError = server->errorString();
        QTimer::singleShot(0, this, [this] { end(Outcome::FailedToStart); });
        return;
    }
    invocation.port = server->serverPort();
    startArguments = ProcessStart::programArguments(ToolRun::argumentVector(invocation));

    process = new QProcess(this);
    process->setProcessChannelMode(QProcess::MergedChannels);
    const QString directory =
        ToolRun::toolDirectory(invocation.programPath, invocation.tool.programFileName);
    // The child starts the program itself, so that names reach it as their own bytes; the
    // tool's directory is entered there too, and where it cannot be the tool starts in ours.
    const QString program = FileSystem::absoluteName(invocation.programPath);
    command = std::make_shared<const NativeCommand>(program, startArguments, directory);
    process->setChildProcessModifier([command = command] { command->executeInChild(); });
    connect(process, &QProcess::readyRead, this, [this] {
        sampleMemory();
        appendTail(console, process->readAll());
    });
    connect(process, &QProcess::started, this, [this] {
        pid = process->processId();
        if (startedTool.isEmpty()) {
            startedTool = StartedProcess::find(pid);
            screen.setTool(startedTool, *server);
        }
        memoryTimer.start();
        emit started();
    });
    connect(process, &QProcess::finished, this, &ToolProcessRun::onProcessFinished);
    connect(process, &QProcess::errorOccurred, this, &ToolProcessRun::onProcessError);
    childPeakAtStart = ProcessMemory::largestChildPeak();
    process->start(program, startArguments);
    // Known at once, so that a connection seen before the start is announced is judged too.
    startedTool = StartedProcess::find(process->processId());
    screen.setTool(startedTool, *server);
    connectTimer.start(connectTimeout);
}

void ToolProcessRun::cancel()
{
    if (result != Outcome::Running || cancelled)
        return;
    cancelled = true;
    connectTimer.stop();
    if (process && process->state() != QProcess::NotRunning) {
        process->kill();
        return; // finished() follows from the process's end
    }
    QTimer::singleShot(0, this, [this] { end(Outcome::Cancelled); });
}

QString ToolProcessRun::exitText() const
{
    return crashExit ? tr("ended by a signal") : tr("exit status %1").arg(code);
}

qint64 ToolProcessRun::memoryInUse() const
{
    return processEnded ? 0 : ProcessMemory::resident(pid);
}

QString ToolProcessRun::failureText() const
{
    switch (result) {
    case Outcome::Running:
    case Outcome::Completed:
    case Outcome::Cancelled:
        return QString();
    case Outcome::FailedToStart:
        return tr("%1 could not be started from %2: %3")
            .arg(invocation.tool.name, FileName::display(invocation.programPath), startError);
    case Outcome::NoConnection:
        if (timedOut)
            return tr("%1 did not connect within %2 seconds.")
                .arg(invocation.tool.name)
                .arg(connectTimeout / 1000.0, 0, 'g', 3);
        return screen.sawUntraced() ? ToolConnectionScreen::untracedText(
                                          invocation.tool.name, tr(" (exit code %1)").arg(code))
                                    : tr("%1 ended without connecting (exit code %2).")
                                          .arg(invocation.tool.name)
                                          .arg(code);
    case Outcome::Crashed:
        return tr("%1 crashed.").arg(invocation.tool.name);
    case Outcome::NoExit:
        return tr("%1 closed its connection but did not exit within %2 seconds.")
            .arg(invocation.tool.name)
            .arg(connectTimeout / 1000.0, 0, 'g', 3);
    }
    return QString();
}

void ToolProcessRun::onNewConnection()
{
    if (QTcpSocket *socket = screen.takeToolConnection(*server))
        adopt(socket);
}

void ToolProcessRun::adopt(QTcpSocket *socket)
{
    connectTimer.stop();
    connection = socket;
    connect(connection, &QTcpSocket::readyRead, this, &ToolProcessRun::onReadyRead);
    connect(connection, &QTcpSocket::disconnected, this, &ToolProcessRun::onDisconnected);
    connect(connection, &QTcpSocket::errorOccurred, this, &ToolProcessRun::onDisconnected);
    server->close();
    onReadyRead();
    if (connection->state() != QAbstractSocket::ConnectedState)
        onDisconnected();
}

void ToolProcessRun::onReadyRead()
{
    if (!connection)
        return;
    // Read while the tool is surely alive: it has just spoken, often only once, at its end.
    sampleMemory();
    appendTail(received, connection->readAll());
}

void ToolProcessRun::onDisconnected()
{
    if (connectionClosed)
        return;
    onReadyRead();
    connectionClosed = true;
    sampleMemory(); // a tool usually exits soon after it closes
    if (!processEnded)
        connectTimer.start(connectTimeout); // the time the tool has to exit
    finishIfDone();
}

void ToolProcessRun::onProcessFinished(int exitCode, QProcess::ExitStatus status)
{
    appendTail(console, process->readAll());
    processEnded = true;
    code = exitCode;
    crashExit = status == QProcess::CrashExit;
    connectTimer.stop();
    memoryTimer.stop();
    // The child has been reaped. Its figure counts the copy of this process it was before it
    // started the tool, so only a figure above this process's own peak is the tool's; sampling
    // can miss that between two ticks. Never less than it was.
    if (const qint64 children = ProcessMemory::largestChildPeak();
        children > qMax(childPeakAtStart, ProcessMemory::ownPeakResident()))
        peak = qMax(peak, children);
    if (status == QProcess::CrashExit && failure == Outcome::Running)
        failure = cancelled ? Outcome::Cancelled : Outcome::Crashed;
    if (!connection)
        takePendingConnection();
    if (!connection) {
        if (failure == Outcome::Running)
            failure = Outcome::NoConnection;
        connectionClosed = true;
    }
    if (connection && connection->state() != QAbstractSocket::ConnectedState)
        onDisconnected();
    finishIfDone();
}

void ToolProcessRun::onProcessError(QProcess::ProcessError error)
{
    if (error != QProcess::FailedToStart)
        return;
    startError = process->errorString();
    connectTimer.stop();
    end(Outcome::FailedToStart);
}

void ToolProcessRun::onConnectTimeout()
{
    if (connectionClosed) {
        failure = Outcome::NoExit;
    } else {
        takePendingConnection();
        if (connection)
            return;
        failure = Outcome::NoConnection;
        timedOut = true;
    }
    if (process && process->state() != QProcess::NotRunning)
        process->kill();
}

// A tool that connects, sends and exits at once may end before the connection was announced.
void ToolProcessRun::takePendingConnection()
{
    if (server && server->isListening())
        server->waitForNewConnection(0);
    onNewConnection();
}

void ToolProcessRun::finishIfDone()
{
    if (result != Outcome::Running || !processEnded || !connectionClosed)
        return;
    if (cancelled)
        end(Outcome::Cancelled);
    else
        end(failure == Outcome::Running ? Outcome::Completed : failure);
}

void ToolProcessRun::end(Outcome outcome)
{
    if (result != Outcome::Running)
        return;
    result = outcome;
    connectTimer.stop();
    screen.stopWatching();
    if (server)
        server->close();
    if (connection)
        connection->abort();
    emit finished();
}

void ToolProcessRun::sampleMemory()
{
    if (!processEnded)
        peak = qMax(peak, ProcessMemory::peakResident(pid));
}

void ToolProcessRun::appendTail(QByteArray &tail, const QByteArray &bytes)
{
    tail += bytes;
    if (tail.size() > textTailSize)
        tail.remove(0, tail.size() - textTailSize);
}
