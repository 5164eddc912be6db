#pragma once

#include "ToolConnection.h"

#include <string>

namespace tools {

class ToolError;

// The text side of one tool run: lines go to the front end as they are produced.
class ToolSession
{
public:
    // Connects to the front end; on failure says so on standard error and returns false.
    bool open(const char *toolName, int port);
    // Sends one line, ending it with CR LF.
    void line(const std::string &text);
    // Sends text as it stands.
    void text(const std::string &text);
    // Reports a failure on the connection and on standard error.
    void error(const ToolError &error);
    void close() { m_connection.close(); }

private:
    ToolConnection m_connection;
};

} // namespace tools
