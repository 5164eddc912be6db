#include "ToolConnection.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace tools {

namespace {

#ifdef MSG_NOSIGNAL
constexpr int sendFlags = MSG_NOSIGNAL;
#else
constexpr int sendFlags = 0;
#endif

int connectOnce(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
#ifdef SO_NOSIGPIPE
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &one, sizeof one);
#endif
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int result;
    do {
        result = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    } while (result < 0 && errno == EINTR);
    if (result < 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads and drops whatever comes until the other end closes, or the time is up.
void awaitPeerClose(int fd, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return;
        pollfd readable{fd, POLLIN, 0};
        const int ready = ::poll(&readable, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return;
        char dropped[512];
        const ssize_t got = ::recv(fd, dropped, sizeof dropped, 0);
        if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN))
            return;
    }
}

} // namespace

ToolConnection::~ToolConnection()
{
    close();
}

bool ToolConnection::open(int port, int timeoutMs)
{
    close();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        m_socket = connectOnce(port);
        if (m_socket >= 0)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

void ToolConnection::send(const std::string &text)
{
    std::size_t done = 0;
    while (m_socket >= 0 && done < text.size()) {
        const ssize_t sent = ::send(m_socket, text.data() + done, text.size() - done, sendFlags);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0) {
            close();
            return;
        }
        done += static_cast<std::size_t>(sent);
    }
}

void ToolConnection::close()
{
    if (m_socket < 0)
        return;
    if (::shutdown(m_socket, SHUT_WR) == 0)
        awaitPeerClose(m_socket, closeWaitMs);
    ::close(m_socket);
    m_socket = -1;
}

} // namespace tools
