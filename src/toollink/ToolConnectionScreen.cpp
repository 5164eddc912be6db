#include "toollink/ToolConnectionScreen.h"

#include "platform/PeerCheck.h"
#include "platform/PeerWatch.h"

#include <QTcpServer>
#include <QTcpSocket>

ToolConnectionScreen::ToolConnectionScreen() = default;

ToolConnectionScreen::~ToolConnectionScreen() = default;

void ToolConnectionScreen::setTool(const StartedProcess &startedTool, const QTcpServer &server)
{
    tool = startedTool;
    watch.reset();
    if (!handedOver && server.isListening())
        watch = std::make_unique<PeerWatch>(server.socketDescriptor(), tool);
}

void ToolConnectionScreen::stopWatching()
{
    watch.reset();
}

QTcpSocket *ToolConnectionScreen::takeToolConnection(QTcpServer &server)
{
    QTcpSocket *found = nullptr;
    while (QTcpSocket *socket = server.nextPendingConnection()) {
        if (!handedOver && isToolConnection(socket)) {
            found = socket;
            handedOver = true;
            stopWatching();
        } else {
            closeUnread(socket);
        }
    }
    return found;
}

// The sender is looked for now, and where it has closed its end already, in what was seen of
// it while the connection was queued.
bool ToolConnectionScreen::isToolConnection(QTcpSocket *socket)
{
    switch (PeerCheck::peerOf(socket->socketDescriptor(), tool)) {
    case PeerCheck::Peer::ProcessTree:
        return true;
    case PeerCheck::Peer::Other:
        return false;
    case PeerCheck::Peer::Unowned:
        break;
    }
    const PeerCheck::Peer traced =
        watch ? watch->tracedPeer(socket->socketDescriptor()) : PeerCheck::Peer::Unowned;
    untraced = untraced || traced == PeerCheck::Peer::Unowned;
    return traced == PeerCheck::Peer::ProcessTree;
}

void ToolConnectionScreen::closeUnread(QTcpSocket *socket)
{
    socket->abort();
    socket->deleteLater();
}

QString ToolConnectionScreen::untracedText(const QString &toolName, const QString &exitNote)
{
    return QStringLiteral("%1 ended without a connection that could be traced to it%2: a "
                          "connection that had closed before it could be checked was not "
                          "taken as its text.")
        .arg(toolName, exitNote);
}
