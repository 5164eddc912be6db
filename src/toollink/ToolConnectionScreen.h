#pragma once

#include "platform/StartedProcess.h"

#include <QPointer>

class QTcpServer;
class QTcpSocket;

// Sorts the connections that reach a run's listening socket. Only the tool the run started,
// or a process it started, may feed the run: any other local program's connection is closed
// unread. One whose sender had already closed its end cannot be told apart; it is held, and
// taken only once the tool has ended without another, unless the tool's own arrives first.
class ToolConnectionScreen
{
public:
    ToolConnectionScreen() = default;
    ~ToolConnectionScreen();
    ToolConnectionScreen(const ToolConnectionScreen &) = delete;
    ToolConnectionScreen &operator=(const ToolConnectionScreen &) = delete;

    void setTool(const StartedProcess &startedTool) { tool = startedTool; }

    // Takes the server's pending connections and returns the tool's, which the caller then
    // owns, or nullptr while none has come. Once one has been returned, every later
    // connection is closed. `toolEnded` says the caller already knows the tool has gone.
    QTcpSocket *takeToolConnection(QTcpServer &server, bool toolEnded = false);

    // Whether a connection is held until the tool's end tells whose it was.
    bool holdsUnowned() const { return !unowned.isNull(); }

private:
    bool isToolConnection(QTcpSocket *socket);
    static void closeUnread(QTcpSocket *socket);

    StartedProcess tool;
    QPointer<QTcpSocket> unowned;
    bool handedOver = false;
};
