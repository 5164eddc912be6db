#include "platform/PeerCheck.h"

#include "platform/StartedProcess.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_LINUX
#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

namespace PeerCheck {

#ifdef Q_OS_LINUX

namespace {

// One end of a TCP connection: IPv4 in the first word, the port in the network's order.
struct Endpoint
{
    int family = AF_UNSPEC;
    quint32 words[4] = {};
    quint16 port = 0;
};

// An IPv4 peer of an IPv6 socket (::ffff:a.b.c.d) has its socket in the IPv4 table.
Endpoint endpointOf(const sockaddr_storage &address)
{
    Endpoint end;
    if (address.ss_family == AF_INET) {
        const auto &inet = reinterpret_cast<const sockaddr_in &>(address);
        end.family = AF_INET;
        std::memcpy(&end.words[0], &inet.sin_addr, sizeof end.words[0]);
        end.port = inet.sin_port;
    } else if (address.ss_family == AF_INET6) {
        const auto &inet6 = reinterpret_cast<const sockaddr_in6 &>(address);
        end.port = inet6.sin6_port;
        if (IN6_IS_ADDR_V4MAPPED(&inet6.sin6_addr)) {
            end.family = AF_INET;
            std::memcpy(&end.words[0], inet6.sin6_addr.s6_addr + 12, sizeof end.words[0]);
        } else {
            end.family = AF_INET6;
            std::memcpy(end.words, inet6.sin6_addr.s6_addr, sizeof end.words);
        }
    }
    return end;
}

bool ownEnd(qintptr descriptor, Endpoint &end)
{
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    if (::getsockname(int(descriptor), reinterpret_cast<sockaddr *>(&address), &size) != 0)
        return false;
    end = endpointOf(address);
    return end.family != AF_UNSPEC;
}

bool otherEnd(qintptr descriptor, Endpoint &end)
{
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    if (::getpeername(int(descriptor), reinterpret_cast<sockaddr *>(&address), &size) != 0)
        return false;
    end = endpointOf(address);
    return end.family != AF_UNSPEC;
}

QByteArray keyOf(const Endpoint &end)
{
    QByteArray key = QByteArray::number(end.family) + ' ' + QByteArray::number(ntohs(end.port));
    for (const quint32 word : end.words)
        key += ' ' + QByteArray::number(word, 16);
    return key;
}

// The kernel's socket table, asked through sock_diag: one socket by its two ends, or every
// socket in the given states. False when the table cannot be asked this way.
using TableRow = std::function<void(const inet_diag_msg &)>;

bool askSocketTable(const inet_diag_req_v2 &request, bool dump, const TableRow &take)
{
    const int link = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (link < 0)
        return false;
    struct
    {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST | (dump ? NLM_F_DUMP : 0);
    message.request = request;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    bool asked =
        ::sendto(link, &message, sizeof message, 0, reinterpret_cast<const sockaddr *>(&kernel),
                 sizeof kernel) == ssize_t(sizeof message);
    for (bool done = !asked; !done;) {
        alignas(nlmsghdr) char buffer[32768];
        const ssize_t got = ::recv(link, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            asked = false;
            break;
        }
        // The replies are read by copying, not by casting into the buffer: the kernel aligns
        // them to four bytes, which the compiler cannot know.
        const std::size_t size = std::size_t(got);
        for (std::size_t offset = 0; offset + sizeof(nlmsghdr) <= size;) {
            nlmsghdr reply;
            std::memcpy(&reply, buffer + offset, sizeof reply);
            if (reply.nlmsg_len < sizeof reply || reply.nlmsg_len > size - offset)
                break;
            const char *data = buffer + offset + NLMSG_HDRLEN;
            const std::size_t length = reply.nlmsg_len - NLMSG_HDRLEN;
            if (reply.nlmsg_type == NLMSG_DONE) {
                done = true;
            } else if (reply.nlmsg_type == NLMSG_ERROR) {
                // No such socket is an answer; any other error is not.
                nlmsgerr error{};
                std::memcpy(&error, data, std::min(length, sizeof error));
                asked = error.error == -ENOENT;
                done = true;
            } else if (reply.nlmsg_type == SOCK_DIAG_BY_FAMILY && length >= sizeof(inet_diag_msg)) {
                inet_diag_msg row;
                std::memcpy(&row, data, sizeof row);
                take(row);
            }
            offset += NLMSG_ALIGN(reply.nlmsg_len);
        }
        // One socket asked for comes in one message, without an end mark.
        done = done || !dump;
    }
    ::close(link);
    return asked;
}

inet_diag_req_v2 tableRequest(int family, quint32 states)
{
    inet_diag_req_v2 request{};
    request.sdiag_family = quint8(family);
    request.sdiag_protocol = IPPROTO_TCP;
    request.idiag_states = states;
    request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    return request;
}

// An address as /proc/net/tcp and tcp6 write it: the address's 32-bit words in the machine's
// order, then the port, all in hexadecimal capitals.
QByteArray tableText(const Endpoint &end)
{
    QByteArray text;
    for (int i = 0; i < (end.family == AF_INET ? 1 : 4); ++i)
        text += QByteArray::number(end.words[i], 16).rightJustified(8, '0');
    return (text + ':' + QByteArray::number(ntohs(end.port), 16).rightJustified(4, '0')).toUpper();
}

// The same table as /proc shows it, where sock_diag is not to be had: slow on a machine with
// many connections, so only the fallback.
QList<QList<QByteArray>> procTableRows(int family)
{
    QFile table(family == AF_INET ? QStringLiteral("/proc/net/tcp")
                                  : QStringLiteral("/proc/net/tcp6"));
    QList<QList<QByteArray>> rows;
    if (!table.open(QIODevice::ReadOnly))
        return rows;
    table.readLine(); // the heading
    while (!table.atEnd())
        rows << table.readLine().simplified().split(' ');
    return rows;
}

constexpr int localField = 1;
constexpr int remoteField = 2;
constexpr int inodeField = 9;

// The inode of the socket whose own end is `local` and whose other end is `remote`; 0 when
// there is none or no process holds it any more.
quint64 socketInode(const Endpoint &local, const Endpoint &remote)
{
    inet_diag_req_v2 request = tableRequest(local.family, ~0U);
    request.id.idiag_sport = local.port;
    request.id.idiag_dport = remote.port;
    std::memcpy(request.id.idiag_src, local.words, sizeof local.words);
    std::memcpy(request.id.idiag_dst, remote.words, sizeof remote.words);
    quint64 inode = 0;
    if (askSocketTable(request, false,
                       [&inode](const inet_diag_msg &row) { inode = row.idiag_inode; }))
        return inode;
    const QByteArray localText = tableText(local);
    const QByteArray remoteText = tableText(remote);
    for (const QList<QByteArray> &fields : procTableRows(local.family)) {
        if (fields.size() > inodeField && fields.at(localField) == localText &&
            fields.at(remoteField) == remoteText)
            return fields.at(inodeField).toULongLong();
    }
    return 0;
}

// The sockets among `wanted` that the process holds, taken from the set.
QSet<quint64> takeHeld(qint64 pid, QSet<quint64> &wanted)
{
    QSet<quint64> held;
    const QString folder = QStringLiteral("/proc/%1/fd").arg(pid);
    const QStringList descriptors = QDir(folder).entryList(QDir::Files | QDir::System);
    for (const QString &descriptor : descriptors) {
        char target[64] = {};
        const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + descriptor);
        const ssize_t size = ::readlink(path.constData(), target, sizeof target - 1);
        const QByteArray link(target, qMax<ssize_t>(0, size));
        if (!link.startsWith("socket:[") || !link.endsWith(']'))
            continue;
        const quint64 inode = link.mid(8, link.size() - 9).toULongLong();
        if (wanted.remove(inode))
            held.insert(inode);
    }
    return held;
}

// The states in which the connecting end may still be held: before and just after its close.
constexpr quint32 heldStates = 1U << TCP_ESTABLISHED | 1U << TCP_SYN_SENT | 1U << TCP_FIN_WAIT1 |
                               1U << TCP_FIN_WAIT2 | 1U << TCP_CLOSE_WAIT | 1U << TCP_CLOSING |
                               1U << TCP_LAST_ACK;

} // namespace

QSet<quint64> heldByTree(const StartedProcess &process, const QSet<quint64> &inodes)
{
    QSet<quint64> wanted = inodes;
    wanted.remove(0);
    if (wanted.isEmpty() || !process.isRunning())
        return {};
    // The tool itself most often connects: its own files are looked at before the whole
    // process table is walked for its descendants.
    QSet<quint64> held = takeHeld(process.processId(), wanted);
    if (wanted.isEmpty())
        return held;
    const QList<qint64> tree = process.processTree();
    for (qsizetype i = 1; i < tree.size() && !wanted.isEmpty(); ++i)
        held += takeHeld(tree.at(i), wanted);
    return held;
}

QList<Connecting> connectingTo(qintptr listeningDescriptor)
{
    Endpoint listening;
    if (!ownEnd(listeningDescriptor, listening))
        return {};
    QList<Connecting> found;
    const auto take = [&](const inet_diag_msg &row) {
        Endpoint sender;
        sender.family = listening.family;
        std::memcpy(sender.words, row.id.idiag_src, sizeof sender.words);
        sender.port = row.id.idiag_sport;
        Endpoint receiver = sender;
        std::memcpy(receiver.words, row.id.idiag_dst, sizeof receiver.words);
        receiver.port = row.id.idiag_dport;
        if (listening.family == AF_INET)
            std::fill(std::begin(sender.words) + 1, std::end(sender.words), 0);
        if (receiver.port == listening.port &&
            std::memcmp(receiver.words, listening.words,
                        listening.family == AF_INET ? 4 : sizeof listening.words) == 0)
            found.append({keyOf(sender), row.idiag_inode});
    };
    if (askSocketTable(tableRequest(listening.family, heldStates), true, take))
        return found;
    const QByteArray listeningText = tableText(listening);
    for (const QList<QByteArray> &fields : procTableRows(listening.family)) {
        if (fields.size() <= inodeField || fields.at(remoteField) != listeningText)
            continue;
        const QList<QByteArray> parts = fields.at(localField).split(':');
        Endpoint sender;
        sender.family = listening.family;
        for (int i = 0; i < (sender.family == AF_INET ? 1 : 4); ++i)
            sender.words[i] = parts.value(0).mid(8 * i, 8).toUInt(nullptr, 16);
        sender.port = htons(quint16(parts.value(1).toUInt(nullptr, 16)));
        found.append({keyOf(sender), fields.at(inodeField).toULongLong()});
    }
    return found;
}

QByteArray senderOf(qintptr acceptedDescriptor)
{
    Endpoint sender;
    return otherEnd(acceptedDescriptor, sender) ? keyOf(sender) : QByteArray();
}

Peer peerOf(qintptr socketDescriptor, const StartedProcess &process)
{
    Endpoint own;
    Endpoint connecting;
    if (!ownEnd(socketDescriptor, own) || !otherEnd(socketDescriptor, connecting))
        return Peer::Unowned; // reset by the peer before it was accepted
    // The connecting socket is the one whose own end is this socket's other end.
    const quint64 inode = socketInode(connecting, own);
    if (inode == 0)
        return Peer::Unowned;
    if (!heldByTree(process, {inode}).isEmpty())
        return Peer::ProcessTree;
    // The owner may have closed its end while its files were looked through.
    return socketInode(connecting, own) == inode ? Peer::Other : Peer::Unowned;
}

#else

// Without the process table there is nothing to check the peer against.
Peer peerOf(qintptr, const StartedProcess &)
{
    return Peer::ProcessTree;
}

QList<Connecting> connectingTo(qintptr)
{
    return {};
}

QByteArray senderOf(qintptr)
{
    return {};
}

QSet<quint64> heldByTree(const StartedProcess &, const QSet<quint64> &inodes)
{
    return inodes;
}

#endif

} // namespace PeerCheck
