/*
 * Declares the program's fixed texts, each returned as a string by value.
 */
#pragma once

#include <string>

namespace peltrix {

std::string versionText();
std::string infoText();
std::string helpText();
std::string usageText();

} // namespace peltrix
