#pragma once

#include <string>

namespace tools {
class ToolSession;
}

namespace peltrix {

// Each returns the exit code: 0 when the report is complete.
int describeData(const std::string &base, tools::ToolSession &session);
int partitionKFold(const std::string &base, const std::string &folds, tools::ToolSession &session);
int partitionLeaveOneOut(const std::string &base, tools::ToolSession &session);
int partitionSplit(const std::string &base, const std::string &rate, tools::ToolSession &session);

} // namespace peltrix
