#pragma once

#include <stdexcept>
#include <string>

namespace tools {

// A failure the tool reports to its caller: bad input, an unreadable file, a failed write.
// file and line are empty/0 when the failure has no place in a file.
class ToolError : public std::runtime_error
{
public:
    explicit ToolError(const std::string &message, std::string file = {}, int line = 0);

    const std::string &file() const { return m_file; }
    int line() const { return m_line; }
    // "Error in file F at line N: message", or shorter forms when file or line is unknown.
    std::string describe() const;

private:
    std::string m_file;
    int m_line = 0;
};

} // namespace tools
