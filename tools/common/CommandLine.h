#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tools {

constexpr int defaultPort = 2702;

struct ServerCommand
{
    int port = defaultPort;
    std::vector<std::string> words; // the command part after "server" and the port
};

// Accepts "server [P] WORDS..." where fits(WORDS) holds. P is taken as the port only when what
// follows it fits; otherwise the word is part of the command (a data file may be named 3000).
std::optional<ServerCommand>
parseServerCommand(const std::vector<std::string> &arguments,
                   const std::function<bool(const std::vector<std::string> &)> &fits);

std::vector<std::string> argumentList(int argc, char **argv);

bool isIntegerText(const std::string &text); // optional "-", digits
bool isDecimalText(const std::string &text); // optional "-", digits, optional "." digits
std::optional<int> portNumber(const std::string &text);

} // namespace tools
