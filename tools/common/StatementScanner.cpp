/*
 * Reads one statement from left to right, moving a single position through the text and building
 * names, values, literals and conditions from it. A step that needs certain text throws a
 * ToolError with the column, while the accepting steps return false and stay put, so alternatives
 * can be tried in turn. Whole object statements also have a quick path that yields views into the
 * text instead of copies and answers false instead of throwing, leaving the message to the careful
 * scanner. Both paths use the same character and number tests, so they agree on where a name or
 * value ends.
 */
#include "StatementScanner.h"
#include "ToolError.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace tools {

namespace {

// Fixed ASCII ranges rather than std::islower, whose answer depends on the locale and which is
// undefined for negative chars.
constexpr bool isLower(char c)
{
    return c >= 'a' && c <= 'z';
}
constexpr bool isUpper(char c)
{
    return c >= 'A' && c <= 'Z';
}
constexpr bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
// A table: names run over every character of every fact of every object.
constexpr std::array<bool, 256> nameChars = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[std::size_t(c)] =
            isLower(char(c)) || isUpper(char(c)) || isDigit(char(c)) || c == '_';
    return table;
}();

bool isNameChar(char c)
{
    // A plain char may be negative; without the cast, a byte above 127 could index before the
    // table's start.
    return nameChars[static_cast<unsigned char>(c)];
}

// Words that Ondrel finds by plain text search; a name ending in one would be mistaken for it.
constexpr std::string_view reservedEndings[] = {
    "bk",     "object",    "descriptor", "concept_list", "maxstar", "consistent",
    "max_ps", "verbosity", "recursion",  "best_lef",     "ps_lef"};

constexpr std::string_view startingText = "starting_";

// Call it after the text has been read: the scanner serves only to place the failure. isName adds
// the test of the ending; arguments and values are tested for "starting_" alone.
void checkReserved(const std::string &text, bool isName, const StatementScanner &scanner)
{
    if (text.size() >= startingText.size() && text.find(startingText) != std::string::npos)
        scanner.fail("\"" + text + "\" contains the reserved text \"starting_\"");
    if (!isName)
        return;
    if (const std::string_view word = reservedEnding(text); !word.empty())
        scanner.fail("the name \"" + text + "\" ends in the reserved word \"" + std::string(word) +
                     "\"");
}

// Reads "object(ID,[FACT,...])." left to right, accepting only what the careful scanner
// accepts without a failure; every step stops at the first thing it does not expect.
class PlainObjectScan
{
public:
    PlainObjectScan(std::string_view text, std::vector<FactView> &facts)
        : m_text(text)
        , m_facts(facts)
    {}

    bool run(std::string_view &id)
    {
        // Clearing keeps the vector's capacity, so one vector used for many objects soon stops
        // allocating. After a false result it may hold a half-filled fact and must be ignored.
        m_facts.clear();
        if (!accept("object(") || !name(id) || !accept(','))
            return false;
        skipBlanks();
        if (!accept('['))
            return false;
        // An empty list is complete at once: "object(a,[])." succeeds with no facts. Otherwise a
        // fact must follow each comma, so a trailing comma fails.
        if (!accept(']')) {
            do {
                if (!fact())
                    return false;
            } while (acceptComma());
            if (!accept(']'))
                return false;
        }
        return accept(')') && accept('.') && m_pos == m_text.size();
    }

private:
    // The end of the text reads as a null character, which is neither a blank nor a name
    // character, so the loops built on this stop there.
    char current() const { return m_pos < m_text.size() ? m_text[m_pos] : '\0'; }
    bool accept(char c)
    {
        if (current() != c)
            return false;
        ++m_pos;
        return true;
    }
    bool accept(std::string_view token)
    {
        if (m_text.substr(m_pos, token.size()) != token)
            return false;
        m_pos += token.size();
        return true;
    }
    void skipBlanks()
    {
        while (current() == ' ' || current() == '\t')
            ++m_pos;
    }
    bool acceptComma()
    {
        if (!accept(','))
            return false;
        skipBlanks();
        return true;
    }

    bool name(std::string_view &result)
    {
        if (!isLower(current()))
            return false;
        const std::size_t start = m_pos;
        while (isNameChar(current()))
            ++m_pos;
        // The view points into the statement's text and is valid no longer than that text.
        result = m_text.substr(start, m_pos - start);
        return true;
    }

    // The same run of characters as the careful value token, a word or a number.
    bool value(std::string_view &result)
    {
        const std::size_t start = m_pos;
        bool word = true; // no "+" and no "."
        for (; m_pos < m_text.size(); ++m_pos) {
            const char c = m_text[m_pos];
            if (isNameChar(c) || c == '-')
                continue;
            if (c == '+' || (c == '.' && m_pos > start && isDigit(m_text[m_pos - 1]) &&
                             m_pos + 1 < m_text.size() && isDigit(m_text[m_pos + 1]))) {
                word = false;
                continue;
            }
            break;
        }
        result = m_text.substr(start, m_pos - start);
        // A run without "+" or "." is a word by its characters alone, so "12" and "-5" skip the
        // costlier number check. "1.5" and "1e+5" need it, and "1+2" fails it.
        return result.empty() ? false : word || isNumberText(result);
    }

    bool fact()
    {
        // Added before it is known to be complete, so that the fields are filled in place. The
        // reference stays valid because nothing else is appended until this fact is done.
        FactView &fact = m_facts.emplace_back();
        if (!name(fact.name) || !accept('(') || !name(fact.args[0]))
            return false;
        fact.argCount = 1;
        if (accept(',')) {
            if (!name(fact.args[1]))
                return false;
            fact.argCount = 2;
        }
        return accept(')') && accept('=') && accept('.') && value(fact.value);
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    std::vector<FactView> &m_facts;
};

} // namespace

// Gives the first word in the table that the name ends in, or an empty view. A name equal to a
// word counts too: "object" and "myobject" both give "object".
std::string_view reservedEnding(std::string_view name)
{
    if (name.empty())
        return {};
    for (const std::string_view word : reservedEndings) {
        // Most names end in none of the words' last letters: one comparison each.
        if (name.back() == word.back() && name.ends_with(word))
            return word;
    }
    return {};
}

// False means only that the statement is not in the plain form, not that it is faulty: a blank
// after the full stop is enough, though expectEnd accepts one. The id and the facts borrow from
// the statement, which must outlive them.
bool scanPlainObject(std::string_view statement, std::string_view &id, std::vector<FactView> &facts)
{
    // Reserved text inside any of the statement's names or values; the careful path says where.
    if (statement.find(startingText) != std::string_view::npos)
        return false;
    return PlainObjectScan(statement, facts).run(id);
}

// Takes an optional minus, digits, an optional point with digits and an optional exponent.
// "-2.5e+3" passes; "+5", ".5" and "5." fail, since there is no leading plus and a point needs
// digits on both sides.
bool isNumberText(std::string_view text)
{
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-')
        ++i;
    const std::size_t digitsStart = i;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    if (i == digitsStart)
        return false;
    if (i < text.size() && text[i] == '.') {
        ++i;
        const std::size_t fractionStart = i;
        while (i < text.size() && isDigit(text[i]))
            ++i;
        if (i == fractionStart)
            return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        const std::size_t exponentStart = i;
        while (i < text.size() && isDigit(text[i]))
            ++i;
        if (i == exponentStart)
            return false;
    }
    if (i != text.size())
        return false;
    // A number too large for a double would become infinite, and ranges over it meaningless.
    return std::isfinite(std::strtod(std::string(text).c_str(), nullptr));
}

// from_chars needs no copy of the text; strtod takes what it leaves, such as values beyond the
// double's range, so that every text has the value it always had.
double numberValue(std::string_view text)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc() && end == text.data() + text.size())
        return value;
    // Also reached when from_chars stops early, as for "12-3", where strtod gives 12. Text such as
    // "abc" gives 0, just like a real zero, so a caller who must tell them apart needs
    // isNumberText.
    return std::strtod(std::string(text).c_str(), nullptr);
}

// Words and numbers overlap: "12" and "-5" pass both this test and isNumberText. Unlike in a name,
// the first character may be a digit, a capital or "-".
bool isWordText(std::string_view text)
{
    if (text.empty())
        return false;
    for (char c : text) {
        if (!isNameChar(c) && c != '-')
            return false;
    }
    return true;
}

StatementScanner::StatementScanner(std::string_view text)
    : m_text(text)
{}

bool StatementScanner::peek(std::string_view token) const
{
    // Most tokens are one character, met several times in every fact of every object.
    if (token.size() == 1)
        return m_pos < m_text.size() && m_text[m_pos] == token[0];
    // Near the end substr returns a shorter piece, so a token longer than the remaining text
    // simply does not match.
    return m_text.substr(m_pos, token.size()) == token;
}

bool StatementScanner::accept(std::string_view token)
{
    if (!peek(token))
        return false;
    m_pos += token.size();
    return true;
}

void StatementScanner::expect(std::string_view token)
{
    if (!accept(token))
        fail("\"" + std::string(token) + "\" expected");
}

// Only spaces and tabs count as blanks; a line break stops the scan.
void StatementScanner::skipBlanks()
{
    while (current() == ' ' || current() == '\t')
        ++m_pos;
}

// Blanks may follow the comma but not precede it.
bool StatementScanner::acceptComma()
{
    if (!accept(","))
        return false;
    skipBlanks();
    return true;
}

void StatementScanner::expectComma()
{
    if (!acceptComma())
        fail("\",\" expected");
}

void StatementScanner::expectEnd()
{
    skipBlanks();
    if (!atEnd())
        fail("unexpected text \"" + std::string(m_text.substr(m_pos)) + "\" after the statement");
}

// m_pos counts from 0, the column from 1. The column is where the scanner stands now, so a check
// made after a token was read points just behind that token.
void StatementScanner::fail(const std::string &what) const
{
    if (atEnd())
        throw ToolError(what + " at the end of the statement");
    throw ToolError(what + " at column " + std::to_string(m_pos + 1));
}

// Stops at the first character that cannot be in a name: "a-b" gives "a" and leaves "-b" for the
// next step.
std::string StatementScanner::name()
{
    if (!isLower(current()))
        fail("a name (starting with a lower-case letter) expected");
    const std::size_t start = m_pos;
    while (isNameChar(current()))
        ++m_pos;
    std::string result(m_text.substr(start, m_pos - start));
    checkReserved(result, false, *this);
    return result;
}

std::string StatementScanner::variable()
{
    if (!isUpper(current()) && current() != '_')
        fail("a variable (starting with an upper-case letter or \"_\") expected");
    const std::size_t start = m_pos;
    while (isNameChar(current()))
        ++m_pos;
    return std::string(m_text.substr(start, m_pos - start));
}

// Returned as text, so leading zeros survive and a long run of digits cannot overflow.
std::string StatementScanner::integer()
{
    const std::size_t start = m_pos;
    while (isDigit(current()))
        ++m_pos;
    if (m_pos == start)
        fail("a whole number expected");
    return std::string(m_text.substr(start, m_pos - start));
}

// A value runs over letters, digits, "_", "-", "+", and a "." only between digits, so that
// the statement's own full stop never joins it.
std::string StatementScanner::valueToken()
{
    const std::size_t start = m_pos;
    while (!atEnd()) {
        const char c = current();
        if (isNameChar(c) || c == '-' || c == '+') {
            ++m_pos;
            continue;
        }
        // The order of the tests matters: m_pos > start guards the look back, and the length test
        // guards the look ahead. In "3..5" the value ends after the 3.
        if (c == '.' && m_pos > start && isDigit(m_text[m_pos - 1]) && m_pos + 1 < m_text.size() &&
            isDigit(m_text[m_pos + 1])) {
            ++m_pos;
            continue;
        }
        break;
    }
    std::string result(m_text.substr(start, m_pos - start));
    if (result.empty())
        fail("a value expected");
    // The run is judged as a whole: "1e+5" is a number and "a-b" a word, but "1+2" is neither.
    if (!isNumberText(result) && !isWordText(result))
        fail("\"" + result + "\" is neither a word nor a number");
    checkReserved(result, false, *this);
    return result;
}

std::string StatementScanner::argument(Arguments kind)
{
    switch (kind) {
    case Arguments::Variables:
        return variable();
    case Arguments::Identifiers:
        return name();
    case Arguments::Modes: {
        const std::string mode = name();
        if (mode != "old" && mode != "new")
            fail("the mode \"old\" or \"new\" expected instead of \"" + mode + "\"");
        return mode;
    }
    }
    // The cases above all return, so only a kind outside them would get this empty text.
    return {};
}

// Reads a name and one or two arguments of the same kind. Blanks are not skipped inside the
// parentheses, so "on(A, B)" fails at column 6.
Literal StatementScanner::literal(Arguments kind)
{
    Literal result;
    result.name = name();
    checkReserved(result.name, true, *this);
    expect("(");
    result.args.push_back(argument(kind));
    if (accept(","))
        result.args.push_back(argument(kind));
    // Tested before the closing parenthesis so that a third argument gets its own message.
    if (peek(","))
        fail("a literal has at most two arguments");
    expect(")");
    return result;
}

Bound StatementScanner::bound()
{
    Bound result;
    // Returns before open is cleared, so "*" sets no limit on its side.
    if (accept("*"))
        return result;
    const std::size_t start = m_pos;
    if (current() == '-')
        ++m_pos;
    // A sign is taken only right after "e" or "E", and a point only before a digit. In "1..5" the
    // first point is followed by another, so the bound ends at 1 and ".." is left for the caller.
    while (isDigit(current()) || current() == 'e' || current() == 'E' ||
           ((current() == '+' || current() == '-') &&
            (m_text[m_pos - 1] == 'e' || m_text[m_pos - 1] == 'E')) ||
           (current() == '.' && m_pos + 1 < m_text.size() && isDigit(m_text[m_pos + 1])))
        ++m_pos;
    const std::string text(m_text.substr(start, m_pos - start));
    if (!isNumberText(text))
        fail("a number or \"*\" expected as a range bound");
    result.open = false;
    result.value = std::strtod(text.c_str(), nullptr);
    return result;
}

Condition StatementScanner::condition(Arguments kind)
{
    Condition result;
    result.literal = literal(kind);
    if (accept("=.")) {
        result.op = ConditionOp::Equals;
        result.value = valueToken();
        return result;
    }
    // Remembered so that a failed try at " in " can be undone.
    const std::size_t before = m_pos;
    skipBlanks();
    // "in" needs a blank on both sides, so a longer word that begins with "in" is not taken for
    // it.
    if (m_pos > before && accept("in") && (current() == ' ' || current() == '\t')) {
        skipBlanks();
        result.op = ConditionOp::InRange;
        result.low = bound();
        expect("..");
        result.high = bound();
        // Only two closed bounds can be compared. Equal bounds pass: "3..3" is a range of one
        // value.
        if (!result.low.open && !result.high.open && result.low.value > result.high.value)
            fail("the range's low bound is above its high bound");
        return result;
    }
    // Going back puts the column right after the literal: "size(A) =.5" fails at column 8, because
    // no blank may come before "=.".
    m_pos = before;
    fail("\"=.\" or \" in \" expected after " + result.literal.text());
}

// Digits, a point, digits, either side may be empty; empty means 0.
double StatementScanner::tolerance()
{
    const std::size_t start = m_pos;
    // Every point joins the run, so "0.5." holds two and is refused below.
    while (isDigit(current()) || current() == '.')
        ++m_pos;
    const std::string text(m_text.substr(start, m_pos - start));
    if (text.find('.') != text.rfind('.'))
        fail("a tolerance between 0 and 1 expected");
    const double value = text.empty() || text == "." ? 0.0 : std::strtod(text.c_str(), nullptr);
    if (value < 0 || value > 1)
        fail("a tolerance between 0 and 1 expected");
    return value;
}

} // namespace tools
