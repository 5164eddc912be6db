#pragma once

#include "platform/PeerCheck.h"
#include "platform/StartedProcess.h"

#include <QByteArray>
#include <QHash>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

// Traces each connection to a listening socket the moment the system queues it, while the
// process that connected still holds its end. A tool that sends its text and ends at once has
// closed its end by the time the connection is accepted, and could no longer be told from any
// other program's; a thread of its own waits on the socket, so that the pace of the event loop
// does not decide whether it is seen. Linux only; elsewhere nothing is traced.
class PeerWatch
{
public:
    PeerWatch(qintptr listeningDescriptor, const StartedProcess &process);
    ~PeerWatch();
    PeerWatch(const PeerWatch &) = delete;
    PeerWatch &operator=(const PeerWatch &) = delete;

    // What the connection accepted on the descriptor was seen to be while it was queued: the
    // process tree's or another process's; Unowned when it was never seen held. Waits for one
    // look at the socket table to begin and end after the call, so that one under way counts.
    PeerCheck::Peer tracedPeer(qintptr acceptedDescriptor);
    // How many connections have been seen held so far.
    int tracedCount() const;

private:
    void watch();
    void look();
    void wakeUp() const;

    int listening = -1; // a duplicate: the socket stays the one watched until the end
    int wake = -1;      // ends the watch, or asks for a look now
    StartedProcess process;
    mutable std::mutex lock;
    std::condition_variable looked;
    QHash<QByteArray, std::pair<quint64, PeerCheck::Peer>> seen; // by the sender's end
    int traced = 0;
    quint64 looks = 0;
    bool looking = false;
    bool stopping = false;
    std::thread watcher;
};
