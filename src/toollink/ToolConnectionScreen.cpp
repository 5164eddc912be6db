#include "toollink/ToolConnectionScreen.h"

#include "platform/PeerCheck.h"

#include <QTcpServer>
#include <QTcpSocket>

ToolConnectionScreen::~ToolConnectionScreen()
{
    delete unowned.data();
}

QTcpSocket *ToolConnectionScreen::takeToolConnection(QTcpServer &server, bool toolEnded)
{
    QTcpSocket *found = nullptr;
    while (QTcpSocket *socket = server.nextPendingConnection()) {
        if (!handedOver && !found && isToolConnection(socket))
            found = socket;
        else if (socket != unowned)
            closeUnread(socket);
    }
    // A tool that sends its text and ends at once may have closed its end before it was seen.
    if (!handedOver && !found && unowned && (toolEnded || !tool.isRunning())) {
        found = unowned;
        unowned = nullptr;
    }
    if (found) {
        handedOver = true;
        if (unowned)
            closeUnread(unowned);
        unowned = nullptr;
    }
    return found;
}

// Holds the first connection that has no owner any more; a second one is closed like any
// other program's.
bool ToolConnectionScreen::isToolConnection(QTcpSocket *socket)
{
    switch (PeerCheck::peerOf(socket->socketDescriptor(), tool)) {
    case PeerCheck::Peer::ProcessTree:
        return true;
    case PeerCheck::Peer::Unowned:
        if (!unowned)
            unowned = socket;
        return false;
    case PeerCheck::Peer::Other:
        return false;
    }
    return false;
}

void ToolConnectionScreen::closeUnread(QTcpSocket *socket)
{
    socket->abort();
    socket->deleteLater();
}
