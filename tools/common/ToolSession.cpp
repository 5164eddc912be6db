#include "ToolSession.h"
#include "ToolError.h"

#include <iostream>

namespace tools {

bool ToolSession::open(const char *toolName, int port)
{
    if (m_connection.open(port))
        return true;
    std::cerr << toolName << ": no one listens on 127.0.0.1 port " << port
              << "; the tool is meant to be started by Ondrel" << std::endl;
    return false;
}

void ToolSession::line(const std::string &text)
{
    m_connection.send(text + "\r\n");
}

void ToolSession::text(const std::string &text)
{
    m_connection.send(text);
}

void ToolSession::error(const ToolError &error)
{
    line(error.describe());
    std::cerr << error.describe() << std::endl;
}

} // namespace tools
