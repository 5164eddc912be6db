#pragma once

#include <string>

namespace tools {

class ToolSession;

// Collects a report file's text while sending chosen lines to the front end at once.
class ReportWriter
{
public:
    explicit ReportWriter(ToolSession &session);

    void report(const std::string &line); // report file only
    void both(const std::string &line);   // report file and text stream
    void stream(const std::string &line); // text stream only
    const std::string &text() const { return m_text; }

private:
    ToolSession &m_session;
    std::string m_text;
};

} // namespace tools
