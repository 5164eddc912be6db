#pragma once

#include "Notation.h"

#include <string>
#include <string_view>
#include <vector>

namespace tools {

// Reads the pieces of one statement left to right. Every failure throws a ToolError whose
// message says what was expected; the caller adds the file and the line.
class StatementScanner
{
public:
    enum class Arguments { Variables, Identifiers, Modes };

    explicit StatementScanner(std::string_view text);

    bool atEnd() const { return m_pos >= m_text.size(); }
    bool peek(std::string_view token) const;
    bool accept(std::string_view token);
    void expect(std::string_view token);
    void skipBlanks();
    // A comma, optionally followed by blanks.
    bool acceptComma();
    void expectComma();
    void expectEnd();

    std::string name();
    std::string variable();
    std::string integer();
    std::string valueToken();
    Literal literal(Arguments kind);
    Condition condition(Arguments kind);
    Bound bound();
    double tolerance();

    [[noreturn]] void fail(const std::string &what) const;

private:
    char current() const { return atEnd() ? '\0' : m_text[m_pos]; }
    std::string argument(Arguments kind);

    std::string_view m_text;
    std::size_t m_pos = 0;
};

bool isNumberText(std::string_view text);
// The value of a number's text, the same as strtod gives.
double numberValue(std::string_view text);
// Names and values are a few characters long: compared in line rather than by a library call.
inline bool sameText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

// The reserved word the name ends in, or an empty view.
std::string_view reservedEnding(std::string_view name);

// Reads an object statement (trimmed, its line end removed) into views into it, when every
// fact is LITERAL=.VALUE with well-formed names and values and no "starting_". False for
// anything else: the careful path reads it then, and reports its fault if it has one. The
// caller checks the facts' names for a reserved ending, which it can do once per name.
bool scanPlainObject(std::string_view statement, std::string_view &id,
                     std::vector<FactView> &facts);
bool isWordText(std::string_view text);

} // namespace tools
