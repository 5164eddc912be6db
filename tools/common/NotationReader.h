#pragma once

#include "Notation.h"

#include <string>

namespace tools {

// Reads the whole file; throws ToolError naming the file when it cannot be opened or read.
std::string readWholeFile(const std::string &path);

// Parse a data file. Throws ToolError naming the file and line of the first fault.
DataFile parseDataFile(const std::string &text, const std::string &path);
DataFile readDataFile(const std::string &path);

RuleFile parseRuleFile(const std::string &text, const std::string &path);
RuleFile readRuleFile(const std::string &path);

} // namespace tools
