/*
 * Runs a program, optionally beside a listening QTcpServer, and blocks until it has exited or a
 * wait has run out, gathering its socket text, standard error and exit status in a ToolOutcome.
 * Both entry points open the server before runAgainst starts the process, so a program that
 * connects at once finds the port open. When listening fails, nothing is started and a default
 * outcome comes back: not connected, with exitCode -1.
 */
#include "tools/ToolProcess.h"

#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

constexpr int waitMs = 60000;

ToolOutcome runAgainst(QTcpServer *server, const QString &program, const QStringList &arguments,
                       const QString &workingDirectory)
{
    ToolOutcome outcome;
    QProcess process;
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.start(program, arguments);
    if (!process.waitForStarted(waitMs))
        return outcome;
    if (server) {
        // A tool that will not connect exits first; stop waiting then, after taking any
        // connection it made just before. (state() alone would never change here: only a wait
        // on the process itself notices its exit.)
        while (!server->hasPendingConnections()) {
            if (process.waitForFinished(0)) {
                server->waitForNewConnection(0);
                break;
            }
            server->waitForNewConnection(50);
        }
        if (server->hasPendingConnections()) {
            QTcpSocket *socket = server->nextPendingConnection();
            outcome.connected = true;
            // Bytes still buffered keep the loop going after the peer has closed, so text sent
            // just before the close is not lost.
            while (socket->state() == QAbstractSocket::ConnectedState || socket->bytesAvailable()) {
                if (!socket->bytesAvailable() && !socket->waitForReadyRead(waitMs))
                    break;
                const QByteArray piece = socket->readAll();
                if (!piece.isEmpty()) {
                    outcome.pieces.append(piece);
                    outcome.text += piece;
                }
            }
            // The socket belongs to the server; deleting it here closes this end before the wait
            // for the exit below.
            delete socket;
        }
    }
    process.waitForFinished(waitMs);
    outcome.errorOutput = process.readAllStandardError();
    outcome.crashed = process.exitStatus() == QProcess::CrashExit;
    outcome.exitCode = process.exitCode();
    // A last look once the process has ended: a connection found only now counts as made, but its
    // text is not read.
    if (server && !outcome.connected)
        outcome.connected = server->waitForNewConnection(0);
    return outcome;
}

} // namespace

ToolOutcome ToolProcess::run(const QString &program, const QStringList &command,
                             const QString &workingDirectory)
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return {};
    // Listening on port 0 lets the system choose a free port, which is known only from
    // serverPort() afterwards.
    return runAgainst(&server, program,
                      QStringList{QStringLiteral("server"), QString::number(server.serverPort())} +
                          command,
                      workingDirectory);
}

ToolOutcome ToolProcess::runWithArguments(const QString &program, const QStringList &arguments,
                                          quint16 port, const QString &workingDirectory)
{
    if (port == 0)
        return runAgainst(nullptr, program, arguments, workingDirectory);
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, port))
        return {};
    return runAgainst(&server, program, arguments, workingDirectory);
}
