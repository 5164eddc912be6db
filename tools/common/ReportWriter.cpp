/*
 * Gathers report lines into one in-memory text, each ended by CR LF, and passes streamed lines to
 * the session unchanged.
 */
#include "ReportWriter.h"

#include "ToolSession.h"

namespace tools {

ReportWriter::ReportWriter(ToolSession &session)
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

} // namespace tools
