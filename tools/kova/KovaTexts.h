/*
 * Declares the functions that return the version, info and usage texts.
 */
#pragma once

#include <string>

namespace kova {

std::string versionText();
std::string infoText();
std::string usageText();

} // namespace kova
