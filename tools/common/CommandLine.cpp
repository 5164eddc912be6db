/*
 * Recognises numbers and server commands by their text; what does not fit gives false or no value.
 * parseServerCommand asks the caller's fits about the words after a number first, and then about
 * the words with the number included. portNumber limits a port to 1 to 65535.
 */
#include "CommandLine.h"

#include <cstdlib>

namespace tools {

std::vector<std::string> argumentList(int argc, char **argv)
{
    std::vector<std::string> result;
    for (int i = 1; i < argc; ++i)
        result.emplace_back(argv[i]);
    return result;
}

bool isIntegerText(const std::string &text)
{
    // rfind from position 0 tests for a leading "-". At most nine digits follow it, so the value
    // fits a 32-bit int.
    std::size_t i = text.rfind('-', 0) == 0 ? 1 : 0;
    if (i == text.size() || text.size() - i > 9)
        return false;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return true;
}

bool isDecimalText(const std::string &text)
{
    std::size_t i = text.rfind('-', 0) == 0 ? 1 : 0;
    std::size_t digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (text[i] == '.' && !point) {
            point = true;
            continue;
        }
        if (text[i] < '0' || text[i] > '9')
            return false;
        ++digits;
    }
    return digits > 0 && digits < 16;
}

std::optional<int> portNumber(const std::string &text)
{
    if (!isIntegerText(text))
        return std::nullopt;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value < 1 || value > 65535)
        return std::nullopt;
    return static_cast<int>(value);
}

std::optional<ServerCommand>
parseServerCommand(const std::vector<std::string> &arguments,
                   const std::function<bool(const std::vector<std::string> &)> &fits)
{
    if (arguments.empty() || arguments[0] != "server")
        return std::nullopt;
    if (arguments.size() >= 2 && isIntegerText(arguments[1])) {
        const std::vector<std::string> rest(arguments.begin() + 2, arguments.end());
        // Once the rest fits, the number is the port for good: "server 70000 WORDS" gives no
        // command rather than a second try with 70000 as a word.
        if (fits(rest)) {
            const std::optional<int> port = portNumber(arguments[1]);
            if (!port)
                return std::nullopt;
            return ServerCommand{*port, rest};
        }
    }
    const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    if (!fits(rest))
        return std::nullopt;
    return ServerCommand{defaultPort, rest};
}

} // namespace tools
