#pragma once

#include <string>

namespace tools {

// The tool's side of a run: one TCP connection to the front end on 127.0.0.1, over which the
// tool sends plain text and reads nothing.
class ToolConnection
{
public:
    ToolConnection() = default;
    ~ToolConnection();
    ToolConnection(const ToolConnection &) = delete;
    ToolConnection &operator=(const ToolConnection &) = delete;

    // Connects at once, retrying while no one listens, for at most timeoutMs.
    bool open(int port, int timeoutMs = 10000);
    bool isOpen() const { return m_socket >= 0; }
    // Sends the whole text now, so that the front end sees it while the work goes on. A peer
    // that has gone away ends the sending silently: the work and its files still complete.
    void send(const std::string &text);
    // Ends the text, then keeps the connection until the front end has closed its end (for
    // closeWaitMs at most): the front end checks whose the connection is while it is held.
    void close();

    static constexpr int closeWaitMs = 10000;

private:
    int m_socket = -1;
};

} // namespace tools
