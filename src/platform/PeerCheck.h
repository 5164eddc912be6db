#pragma once

#include <QtGlobal>

class StartedProcess;

// Who holds the other end of a TCP connection accepted on this machine.
namespace PeerCheck {

enum class Peer {
    ProcessTree, // the started process or one of its descendants
    Other,       // some other process
    Unowned      // no process any more: the one that connected has already closed its end
};

// Looks up the connecting socket in the system's TCP table and its owner among the open files
// of the process and its descendants. Linux only: elsewhere every peer counts as the tree's.
Peer peerOf(qintptr socketDescriptor, const StartedProcess &process);

} // namespace PeerCheck
