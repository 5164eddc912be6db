#pragma once

#include "platform/StartedProcess.h"

#include <QString>

#include <memory>

class PeerWatch;
class QTcpServer;
class QTcpSocket;

// Sorts the connections that reach a run's listening socket. Only the tool the run started,
// or a process it started, may feed the run: any other local program's connection is closed
// unread. Each connection is traced the moment it is queued, while its sender still holds it;
// one that could not be traced to anyone (its sender had closed its end before it could be
// seen) is never taken for the tool's, and is closed unread too.
class ToolConnectionScreen
{
public:
    ToolConnectionScreen();
    ~ToolConnectionScreen();
    ToolConnectionScreen(const ToolConnectionScreen &) = delete;
    ToolConnectionScreen &operator=(const ToolConnectionScreen &) = delete;

    // The tool that was started, and the listening socket whose connections are traced for
    // it from now on.
    void setTool(const StartedProcess &startedTool, const QTcpServer &server);

    // Takes the server's pending connections and returns the tool's, which the caller then
    // owns, or nullptr while none has come. Once one has been returned, every later
    // connection is closed.
    QTcpSocket *takeToolConnection(QTcpServer &server);

    // Whether a connection came that could not be traced to any process: it was not taken.
    bool sawUntraced() const { return untraced; }

    // Ends the tracing, before the server closes; the tool's connection ends it too.
    void stopWatching();

    // What a run says of a tool that ended while the connections that came could not be
    // traced to it; exitNote, such as " (exit code 3)", follows the tool's ending.
    static QString untracedText(const QString &toolName, const QString &exitNote = {});

private:
    bool isToolConnection(QTcpSocket *socket);
    static void closeUnread(QTcpSocket *socket);

    StartedProcess tool;
    std::unique_ptr<PeerWatch> watch;
    bool handedOver = false;
    bool untraced = false;
};
