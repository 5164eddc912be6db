/*
 * Respells ARFF names, values and numbers for the data notation, working on single bytes and
 * without any state. Names and values are always given some spelling, which may coincide for
 * different inputs, so the caller has to make them unique. Numbers are either normalised or
 * refused with an empty optional.
 */
#include "NotationNames.h"

#include <array>
#include <cctype>

namespace {

// The size must follow the list: a spare entry would be an empty view, which endsWithKeyword finds
// at the end of every name.
constexpr std::array<std::string_view, 11> keywords{
    "bk",     "object",    "descriptor", "concept_list", "maxstar", "consistent",
    "max_ps", "verbosity", "recursion",  "best_lef",     "ps_lef"};

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Collapses runs of "_" and trims them from both ends, keeping at least one character.
std::string tidyUnderscores(const std::string &text)
{
    std::string result;
    for (const char c : text) {
        if (c == '_' && (result.empty() || result.back() == '_'))
            continue;
        result += c;
    }
    // A text of underscores alone comes back empty, and both callers supply a substitute for that.
    while (!result.empty() && result.back() == '_')
        result.pop_back();
    return result;
}

void removeStarting(std::string &text)
{
    // "starting_time" becomes "start_time". Each replacement shortens the text, so the loop ends.
    for (auto at = text.find("starting_"); at != std::string::npos; at = text.find("starting_"))
        text.replace(at, 9, "start_");
}

bool endsWithKeyword(std::string_view name)
{
    for (const auto keyword : keywords) {
        if (name.size() >= keyword.size() && name.substr(name.size() - keyword.size()) == keyword)
            return true;
    }
    return false;
}

// Moves pos past the digits it returns; with no digit there, the result is empty and pos stays.
std::string_view digitsAt(std::string_view text, std::size_t &pos)
{
    const auto start = pos;
    while (pos < text.size() && isAsciiDigit(text[pos]))
        ++pos;
    return text.substr(start, pos - start);
}

} // namespace

namespace NotationNames {

std::string descriptorName(std::string_view arffName)
{
    std::string name;
    for (const char c : arffName) {
        if (isAsciiLetter(c))
            name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        else if (isAsciiDigit(c))
            name += c;
        else
            name += '_';
    }
    name = tidyUnderscores(name);
    removeStarting(name);
    // "2nd" becomes "a_2nd", and a name with no usable character becomes "a_".
    if (name.empty() || !isAsciiLetter(name.front()))
        name = "a_" + name;
    // Comes after the tidying, which would strip this underscore again: "My Object" ends as
    // "my_object_".
    if (endsWithKeyword(name))
        name += '_';
    return name;
}

std::string valueWord(std::string_view arffValue)
{
    std::string word;
    for (const char c : arffValue) {
        // Unlike in descriptor names, case, minus signs and leading digits are kept. Comparison
        // signs are spelled out so that "<=50K" and ">50K" stay distinct as "lteq50K" and "gt50K".
        if (isAsciiLetter(c) || isAsciiDigit(c) || c == '-' || c == '_')
            word += c;
        else if (c == '&')
            word += "and";
        else if (c == '<')
            word += "lt";
        else if (c == '>')
            word += "gt";
        else if (c == '=')
            word += "eq";
        else if (c == '+')
            word += "plus";
        else
            word += '_';
    }
    word = tidyUnderscores(word);
    while (!word.empty() && word.front() == '_')
        word.erase(0, 1);
    removeStarting(word);
    return word.empty() ? std::string("value") : word;
}

std::optional<std::string> numberText(std::string_view arffNumber)
{
    std::size_t pos = 0;
    std::string result;
    if (pos < arffNumber.size() && (arffNumber[pos] == '+' || arffNumber[pos] == '-')) {
        if (arffNumber[pos] == '-')
            result += '-';
        ++pos;
    }
    const auto whole = digitsAt(arffNumber, pos);
    std::string_view fraction;
    if (pos < arffNumber.size() && arffNumber[pos] == '.') {
        ++pos;
        fraction = digitsAt(arffNumber, pos);
    }
    if (whole.empty() && fraction.empty())
        return std::nullopt;
    // Supplies the zero before a bare fraction, while a plus sign and a trailing point are
    // dropped: "+.5" gives "0.5" and "5." gives "5".
    result += whole.empty() ? std::string_view("0") : whole;
    if (!fraction.empty())
        result.append(".").append(fraction);
    if (pos < arffNumber.size() && (arffNumber[pos] == 'e' || arffNumber[pos] == 'E')) {
        ++pos;
        // Normalises the exponent too, so "1E+3" gives "1e3"; an exponent without digits is
        // refused.
        std::string exponent = "e";
        if (pos < arffNumber.size() && (arffNumber[pos] == '+' || arffNumber[pos] == '-')) {
            if (arffNumber[pos] == '-')
                exponent += '-';
            ++pos;
        }
        const auto digits = digitsAt(arffNumber, pos);
        if (digits.empty())
            return std::nullopt;
        result += exponent;
        result += digits;
    }
    // Anything left over, as in "12cm", makes the whole text no number.
    if (pos != arffNumber.size())
        return std::nullopt;
    return result;
}

bool isName(std::string_view text)
{
    // The first character must be a lower-case letter; capitals are accepted only after it.
    if (text.empty() || text.front() < 'a' || text.front() > 'z')
        return false;
    for (const char c : text) {
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != '_')
            return false;
    }
    return true;
}

} // namespace NotationNames
