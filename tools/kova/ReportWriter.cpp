/*
 * Sends progress lines to the session as they come and gathers report lines in memory, each ended
 * with CR LF.
 */
#include "ReportWriter.h"

#include "ToolSession.h"

namespace kova {

ReportWriter::ReportWriter(tools::ToolSession &session)
    : m_session(session)
{}

void ReportWriter::report(const std::string &line)
{
    m_text += line;
    m_text += "\r\n";
}

void ReportWriter::both(const std::string &line)
{
    report(line);
    stream(line);
}

void ReportWriter::stream(const std::string &line)
{
    m_session.line(line);
}

} // namespace kova
