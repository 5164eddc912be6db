#pragma once

#include <string>

namespace tools {
class ReportWriter;
class ToolSession;
} // namespace tools

namespace kova {

// What a run says when it fails: the line after a stop that the tool itself explained, and
// the start of the message for any other failure, which the exception's own words follow.
struct FailureTexts
{
    std::string stopped;
    std::string failedPrefix;
};

// Called from the catch block of a run that failed: tells the front end and the report why,
// then writes the report as far as the run got. Returns the run's exit code.
int endFailedRun(tools::ToolSession &session, tools::ReportWriter &out, const FailureTexts &texts,
                 const std::string &dataPath, const std::string &reportPath);

} // namespace kova
