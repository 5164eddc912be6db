#include "platform/PeerCheck.h"

#include "platform/StartedProcess.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#ifdef Q_OS_LINUX
#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cstring>

namespace PeerCheck {

#ifdef Q_OS_LINUX

namespace {

// An address as /proc/net/tcp and tcp6 write it: the address's 32-bit words in the machine's
// order, then the port, all in hexadecimal capitals.
QByteArray tableAddress(const sockaddr_storage &address)
{
    QByteArray text;
    quint16 port = 0;
    if (address.ss_family == AF_INET) {
        const auto &inet = reinterpret_cast<const sockaddr_in &>(address);
        quint32 word = 0;
        std::memcpy(&word, &inet.sin_addr, sizeof word);
        text = QByteArray::number(word, 16).rightJustified(8, '0');
        port = ntohs(inet.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto &inet6 = reinterpret_cast<const sockaddr_in6 &>(address);
        for (int i = 0; i < 4; ++i) {
            quint32 word = 0;
            std::memcpy(&word, inet6.sin6_addr.s6_addr + 4 * i, sizeof word);
            text += QByteArray::number(word, 16).rightJustified(8, '0');
        }
        port = ntohs(inet6.sin6_port);
    }
    return (text + ':' + QByteArray::number(port, 16).rightJustified(4, '0')).toUpper();
}

// An IPv4 peer of an IPv6 socket (::ffff:a.b.c.d) has its socket in the IPv4 table.
sockaddr_storage unmapped(const sockaddr_storage &address)
{
    if (address.ss_family != AF_INET6)
        return address;
    const auto &inet6 = reinterpret_cast<const sockaddr_in6 &>(address);
    if (!IN6_IS_ADDR_V4MAPPED(&inet6.sin6_addr))
        return address;
    sockaddr_storage result{};
    auto &inet = reinterpret_cast<sockaddr_in &>(result);
    inet.sin_family = AF_INET;
    inet.sin_port = inet6.sin6_port;
    std::memcpy(&inet.sin_addr, inet6.sin6_addr.s6_addr + 12, sizeof inet.sin_addr);
    return result;
}

// The inode of the socket whose own end is `local` and whose other end is `remote`, read from
// the whole table; 0 when there is none or no process holds it any more. The table is read in
// pieces, so an entry can be missed while other sockets come and go.
QByteArray tableInode(const sockaddr_storage &local, const sockaddr_storage &remote)
{
    QFile table(local.ss_family == AF_INET ? QStringLiteral("/proc/net/tcp")
                                           : QStringLiteral("/proc/net/tcp6"));
    if (!table.open(QIODevice::ReadOnly))
        return {};
    const QByteArray localText = tableAddress(local);
    const QByteArray remoteText = tableAddress(remote);
    table.readLine(); // the heading
    while (!table.atEnd()) {
        const QList<QByteArray> fields = table.readLine().simplified().split(' ');
        constexpr int inodeField = 9;
        if (fields.size() > inodeField && fields.at(1) == localText && fields.at(2) == remoteText)
            return fields.at(inodeField);
    }
    return {};
}

// The address and port of an IPv4 or IPv6 socket address, as the socket diagnostics take them.
void putEnd(const sockaddr_storage &address, __be16 &port, __be32 (&words)[4])
{
    if (address.ss_family == AF_INET) {
        const auto &inet = reinterpret_cast<const sockaddr_in &>(address);
        port = inet.sin_port;
        std::memcpy(words, &inet.sin_addr, sizeof inet.sin_addr);
    } else {
        const auto &inet6 = reinterpret_cast<const sockaddr_in6 &>(address);
        port = inet6.sin6_port;
        std::memcpy(words, &inet6.sin6_addr, sizeof inet6.sin6_addr);
    }
}

// The same, asked of the kernel's socket diagnostics for exactly that connection, which cannot
// miss it however busy the machine is; empty when they cannot answer.
QByteArray diagnosedInode(const sockaddr_storage &local, const sockaddr_storage &remote)
{
    const int channel = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (channel < 0)
        return {};
    struct
    {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } question{};
    question.header.nlmsg_len = sizeof question;
    question.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    question.header.nlmsg_flags = NLM_F_REQUEST;
    question.request.sdiag_family = quint8(local.ss_family);
    question.request.sdiag_protocol = IPPROTO_TCP;
    question.request.idiag_states = ~0u;
    putEnd(local, question.request.id.idiag_sport, question.request.id.idiag_src);
    putEnd(remote, question.request.id.idiag_dport, question.request.id.idiag_dst);
    question.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    question.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    QByteArray inode;
    alignas(nlmsghdr) char answer[8192];
    if (::sendto(channel, &question, sizeof question, 0, reinterpret_cast<sockaddr *>(&kernel),
                 sizeof kernel) == ssize_t(sizeof question)) {
        const ssize_t size = ::recv(channel, answer, sizeof answer, 0);
        const auto *header = reinterpret_cast<const nlmsghdr *>(answer);
        if (size > 0 && NLMSG_OK(header, size_t(size)) &&
            header->nlmsg_type == SOCK_DIAG_BY_FAMILY &&
            header->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg))) {
            const auto *found = static_cast<const inet_diag_msg *>(NLMSG_DATA(header));
            inode = QByteArray::number(found->idiag_inode);
        }
    }
    ::close(channel);
    return inode;
}

// The inode of the socket whose own end is `local` and whose other end is `remote`; 0 when
// there is none or no process holds it any more.
QByteArray socketInode(const sockaddr_storage &local, const sockaddr_storage &remote)
{
    // Without the diagnostics (a kernel or container without them), or when they found no such
    // connection, the table says as much as it can.
    const QByteArray inode = diagnosedInode(local, remote);
    return inode.isEmpty() ? tableInode(local, remote) : inode;
}

bool holdsSocket(qint64 pid, const QByteArray &link)
{
    const QString folder = QStringLiteral("/proc/%1/fd").arg(pid);
    const QStringList descriptors = QDir(folder).entryList(QDir::Files | QDir::System);
    for (const QString &descriptor : descriptors) {
        char target[64] = {};
        const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + descriptor);
        const ssize_t size = ::readlink(path.constData(), target, sizeof target - 1);
        if (size > 0 && QByteArray(target, size) == link)
            return true;
    }
    return false;
}

} // namespace

Peer peerOf(qintptr socketDescriptor, const StartedProcess &process)
{
    sockaddr_storage own{};
    sockaddr_storage peer{};
    socklen_t ownSize = sizeof own;
    socklen_t peerSize = sizeof peer;
    if (::getsockname(int(socketDescriptor), reinterpret_cast<sockaddr *>(&own), &ownSize) != 0 ||
        ::getpeername(int(socketDescriptor), reinterpret_cast<sockaddr *>(&peer), &peerSize) != 0)
        return Peer::Unowned; // reset by the peer before it was accepted
    // The connecting socket is the one whose own end is this socket's other end.
    const sockaddr_storage connecting = unmapped(peer);
    const sockaddr_storage listening = unmapped(own);
    const QByteArray inode = socketInode(connecting, listening);
    if (inode.isEmpty() || inode == "0")
        return Peer::Unowned;
    const QByteArray link = "socket:[" + inode + ']';
    const QList<qint64> tree = process.processTree();
    for (qint64 pid : tree) {
        if (holdsSocket(pid, link))
            return Peer::ProcessTree;
    }
    // The owner may have closed its end while its files were looked through.
    return socketInode(connecting, listening) == inode ? Peer::Other : Peer::Unowned;
}

#else

// Without the process table there is nothing to check the peer against.
Peer peerOf(qintptr, const StartedProcess &)
{
    return Peer::ProcessTree;
}

#endif

} // namespace PeerCheck
