#include "platform/PeerWatch.h"

#include <QSet>

#include <chrono>
#include <cstdint>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#endif

namespace {

// While a connection waits to be accepted the socket stays readable: the watch then looks
// again after this pause, for any that come after it.
constexpr int queuedPauseMilliseconds = 2;
// A look takes milliseconds; one that has not ended in this time is not waited for.
constexpr auto lookWaitLimit = std::chrono::seconds(5);

} // namespace

#ifdef Q_OS_LINUX

PeerWatch::PeerWatch(qintptr listeningDescriptor, const StartedProcess &startedProcess)
    : process(startedProcess)
{
    listening = ::fcntl(int(listeningDescriptor), F_DUPFD_CLOEXEC, 0);
    wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (listening >= 0 && wake >= 0)
        watcher = std::thread([this] { watch(); });
}

PeerWatch::~PeerWatch()
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        stopping = true;
    }
    wakeUp();
    if (watcher.joinable())
        watcher.join();
    looked.notify_all();
    for (const int descriptor : {listening, wake}) {
        if (descriptor >= 0)
            ::close(descriptor);
    }
}

void PeerWatch::wakeUp() const
{
    const std::uint64_t one = 1;
    if (wake >= 0) [[maybe_unused]]
        const ssize_t written = ::write(wake, &one, sizeof one);
}

void PeerWatch::watch()
{
    for (bool first = true;; first = false) {
        pollfd waits[2] = {{listening, POLLIN, 0}, {wake, POLLIN, 0}};
        // The first look is at once: the tool may have connected before the watch began.
        if (!first && ::poll(waits, 2, -1) < 0 && errno != EINTR)
            return;
        std::uint64_t wakes = 0;
        [[maybe_unused]] const ssize_t drained = ::read(wake, &wakes, sizeof wakes);
        {
            std::lock_guard<std::mutex> guard(lock);
            if (stopping)
                return;
            looking = true;
        }
        look();
        {
            std::lock_guard<std::mutex> guard(lock);
            looking = false;
            ++looks;
        }
        looked.notify_all();
        if (waits[0].revents & POLLIN) {
            pollfd pause = {wake, POLLIN, 0};
            ::poll(&pause, 1, queuedPauseMilliseconds);
        }
    }
}

// Judges every connection not seen before whose sender still holds its end.
void PeerWatch::look()
{
    const QList<PeerCheck::Connecting> connecting = PeerCheck::connectingTo(listening);
    QSet<quint64> fresh;
    {
        std::lock_guard<std::mutex> guard(lock);
        for (const PeerCheck::Connecting &connection : connecting) {
            const auto known = seen.constFind(connection.sender);
            if (connection.inode != 0 && (known == seen.cend() || known->first != connection.inode))
                fresh.insert(connection.inode);
        }
    }
    if (fresh.isEmpty())
        return;
    const QSet<quint64> held = PeerCheck::heldByTree(process, fresh);
    // One not found in the tree may have been closed meanwhile, by the tool as much as by
    // anyone: only one still held is another process's.
    QSet<quint64> stillHeld;
    if (held.size() < fresh.size()) {
        for (const PeerCheck::Connecting &connection : PeerCheck::connectingTo(listening))
            stillHeld.insert(connection.inode);
    }
    std::lock_guard<std::mutex> guard(lock);
    for (const PeerCheck::Connecting &connection : connecting) {
        if (!fresh.contains(connection.inode))
            continue;
        if (held.contains(connection.inode))
            seen.insert(connection.sender, {connection.inode, PeerCheck::Peer::ProcessTree});
        else if (stillHeld.contains(connection.inode))
            seen.insert(connection.sender, {connection.inode, PeerCheck::Peer::Other});
        else
            continue;
        ++traced;
    }
}

PeerCheck::Peer PeerWatch::tracedPeer(qintptr acceptedDescriptor)
{
    const QByteArray sender = PeerCheck::senderOf(acceptedDescriptor);
    std::unique_lock<std::mutex> guard(lock);
    if (watcher.joinable() && !stopping) {
        const quint64 wanted = looks + (looking ? 2 : 1);
        wakeUp();
        looked.wait_for(guard, lookWaitLimit, [&] { return looks >= wanted || stopping; });
    }
    const auto found = seen.find(sender);
    if (sender.isEmpty() || found == seen.end())
        return PeerCheck::Peer::Unowned;
    // Each connection is judged once: a later one from the same end is looked at afresh.
    const PeerCheck::Peer peer = found->second;
    seen.erase(found);
    return peer;
}

int PeerWatch::tracedCount() const
{
    std::lock_guard<std::mutex> guard(lock);
    return traced;
}

#else

PeerWatch::PeerWatch(qintptr, const StartedProcess &startedProcess)
    : process(startedProcess)
{}

PeerWatch::~PeerWatch() = default;

void PeerWatch::wakeUp() const {}

void PeerWatch::watch() {}

void PeerWatch::look() {}

PeerCheck::Peer PeerWatch::tracedPeer(qintptr)
{
    return PeerCheck::Peer::Unowned;
}

int PeerWatch::tracedCount() const
{
    return 0;
}

#endif
