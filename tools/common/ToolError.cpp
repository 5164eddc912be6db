#include "ToolError.h"

namespace tools {

ToolError::ToolError(const std::string &message, std::string file, int line)
    : std::runtime_error(message)
    , m_file(std::move(file))
    , m_line(line)
{}

std::string ToolError::describe() const
{
    if (m_file.empty())
        return std::string("Error: ") + what();
    if (m_line <= 0)
        return "Error in file \"" + m_file + "\": " + what();
    return "Error in file \"" + m_file + "\" at line " + std::to_string(m_line) + ": " + what();
}

} // namespace tools
