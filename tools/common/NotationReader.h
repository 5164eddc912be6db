#pragma once

#include "Notation.h"
#include "ToolError.h"

#include <functional>
#include <string>
#include <vector>

namespace tools {

// Reads the whole file; throws ToolError naming the file when it cannot be opened or read.
std::string readWholeFile(const std::string &path);

// Parse a data file. Throws ToolError naming the file and line of the first fault.
DataFile parseDataFile(const std::string &text, const std::string &path);
DataFile readDataFile(const std::string &path);

// Receives each sound object statement as it is read, with the file's statements before it.
// The views are valid only during the call.
using ObjectSink = std::function<void(const DataFile &header, const ObjectView &object)>;
// Reads the file a block at a time and hands its objects to the sink instead of keeping them:
// the data file's objects stay empty. The first fault throws as above, after the sink has had
// the objects before it.
DataFile readDataFile(const std::string &path, const ObjectSink &sink);

// Parse a rule file. Throws ToolError naming the file and line of the first fault.
RuleFile parseRuleFile(const std::string &text, const std::string &path);
// Reads every rule it can: each statement that cannot be read is left out and its fault, with
// the line where it starts, is added to faults.
RuleFile parseRuleFile(const std::string &text, const std::string &path,
                       std::vector<ToolError> &faults);
RuleFile readRuleFile(const std::string &path);

} // namespace tools
