#pragma once

#include <string>

namespace tools {
class ToolSession;
}

namespace kova {

// "recognum DATA RULES": applies RULES.rul to the objects of DATA.dat, writes DATA.rec.
// Returns the exit code.
int runRecognition(const std::string &dataBase, const std::string &ruleBase,
                   tools::ToolSession &session);

} // namespace kova
