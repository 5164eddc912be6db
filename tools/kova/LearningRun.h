#pragma once

#include <string>

namespace tools {
class ToolSession;
}

namespace kova {

// "learn DATA": learns from DATA.dat, writes DATA.rul and then DATA.out. Returns the exit code.
int runLearning(const std::string &base, tools::ToolSession &session);

} // namespace kova
