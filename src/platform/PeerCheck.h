#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QtGlobal>

class StartedProcess;

// Who holds the other end of a TCP connection accepted on this machine.
namespace PeerCheck {

enum class Peer {
    ProcessTree, // the started process or one of its descendants
    Other,       // some other process
    Unowned      // no process any more: the one that connected has already closed its end
};

// Looks up the connecting socket in the system's socket table and its owner among the open
// files of the process and its descendants. Linux only: elsewhere every peer counts as the
// tree's.
Peer peerOf(qintptr socketDescriptor, const StartedProcess &process);

// A socket that connects to a listening one: its own end (address and port, as a key) and
// its inode, 0 once no process holds it.
struct Connecting
{
    QByteArray sender;
    quint64 inode = 0;
};

// The sockets of this machine whose other end is the listening socket: those queued for
// accepting and those accepted. Empty where the table cannot be read.
QList<Connecting> connectingTo(qintptr listeningDescriptor);
// The key of an accepted socket's other end, as connectingTo names it; empty when unknown.
QByteArray senderOf(qintptr acceptedDescriptor);
// Those of the sockets that the process or one of its descendants holds.
QSet<quint64> heldByTree(const StartedProcess &process, const QSet<quint64> &inodes);

} // namespace PeerCheck
