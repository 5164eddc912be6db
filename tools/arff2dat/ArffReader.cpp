/*
 * Turns ARFF text into an ArffData in one forward pass, line by line. read() takes a line, strips
 * comment and blanks, and hands it to the header or the row code depending on whether @data has
 * been seen. Names and values pass through readField, which consumes a view from its front and
 * leaves the rest to the caller. Rows are checked against the attributes collected so far, so the
 * header has to come first. The first fault throws through fail(), and no partial result is
 * returned.
 */
#include "ArffReader.h"

#include "ConversionError.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr std::string_view blanks = " \t";

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

std::string lowered(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

// Removes a "%" comment, which may start anywhere outside quotes.
std::string_view withoutComment(std::string_view line)
{
    // The quote tracking follows the same backslash rule as readField, so both agree on where a
    // quoted field ends: in 'a\'%b' the escaped quote does not close the field and the percent
    // sign is kept as data.
    char quote = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quote != 0) {
            if (c == '\\')
                ++i;
            else if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '%') {
            return line.substr(0, i);
        }
    }
    return line;
}

// Splits "@keyword rest" into the lower-cased keyword and the rest.
std::pair<std::string, std::string_view> splitKeyword(std::string_view line)
{
    const auto end = line.find_first_of(blanks);
    if (end == std::string_view::npos)
        return {lowered(line), {}};
    return {lowered(line.substr(0, end)), trimmed(line.substr(end))};
}

char unescaped(char c)
{
    switch (c) {
    case 'n':
        return '\n';
    case 't':
        return '\t';
    case 'r':
        return '\r';
    default:
        return c;
    }
}

} // namespace

// The reader keeps only a view of the text, so the caller's buffer must outlive it. The ArffData
// it returns owns its strings and has no such tie.
ArffReader::ArffReader(std::string_view text, std::string fileName)
    : m_text(text)
    , m_fileName(std::move(fileName))
{
    // A UTF-8 byte order mark would otherwise become part of the first line and hide its leading
    // "@" or "%".
    if (m_text.substr(0, 3) == "\xEF\xBB\xBF")
        m_pos = 3;
}

bool ArffReader::nextLine()
{
    if (m_pos >= m_text.size())
        return false;
    auto end = m_text.find('\n', m_pos);
    if (end == std::string_view::npos)
        end = m_text.size();
    m_line = m_text.substr(m_pos, end - m_pos);
    // Files with CR LF line ends leave a CR here; it is not among the blanks that trimmed()
    // removes, so it would end up in the last field.
    if (!m_line.empty() && m_line.back() == '\r')
        m_line.remove_suffix(1);
    // At the end of the text this may be one past its size, which the test at the top allows for.
    // "a" and "a\n" therefore both give exactly one line.
    m_pos = end + 1;
    ++m_lineNumber;
    return true;
}

void ArffReader::fail(const std::string &message) const
{
    throw ConversionError(m_fileName + ":" + std::to_string(m_lineNumber) + ": " + message);
}

ArffData ArffReader::read()
{
    ArffData data;
    bool inData = false;
    bool haveRelation = false;
    while (nextLine()) {
        const auto line = trimmed(withoutComment(m_line));
        if (line.empty())
            continue;
        // Once @data is seen there is no way back to the header: a later line starting with "@" is
        // read as a row.
        if (inData) {
            readInstance(line, data);
            continue;
        }
        if (line.front() != '@')
            fail("expected @relation, @attribute or @data, found \"" + std::string(line) + "\"");
        const auto [keyword, rest] = splitKeyword(line);
        if (keyword == "@relation") {
            // The flag only refuses a repetition; a file with no @relation at all is accepted and
            // leaves the relation name empty.
            if (haveRelation)
                fail("a second @relation");
            haveRelation = true;
            bool quoted = false;
            auto text = rest;
            data.relation = readField(text, blanks, quoted);
        } else if (keyword == "@attribute") {
            readAttribute(rest, data);
        } else if (keyword == "@data") {
            if (data.attributes.empty())
                fail("@data before any @attribute");
            inData = true;
        } else {
            fail("unknown header keyword \"" + std::string(keyword) + "\"");
        }
    }
    if (!inData) {
        m_lineNumber = std::max(m_lineNumber, 1);
        fail("no @data section");
    }
    return data;
}

void ArffReader::readAttribute(std::string_view rest, ArffData &data)
{
    ArffAttribute attribute;
    attribute.line = m_lineNumber;
    bool quoted = false;
    // The brace is a stop character so that "size{a,b}" splits into the name "size" and the type
    // "{a,b}" even without a blank between them.
    attribute.name = readField(rest, " \t{", quoted);
    if (attribute.name.empty())
        fail("@attribute without a name");
    // The comparison is case-sensitive: "Age" and "age" are two attributes here, and DatWriter
    // gives them different names later.
    for (const auto &other : data.attributes) {
        if (other.name == attribute.name)
            fail("attribute \"" + attribute.name + "\" is declared twice");
    }
    const auto type = trimmed(rest);
    attribute.typeText = std::string(type);
    if (type.empty())
        fail("attribute \"" + attribute.name + "\" has no type");
    if (type.front() == '{') {
        attribute.kind = ArffAttribute::Kind::Nominal;
        readNominalValues(type.substr(1), attribute);
    } else {
        // Only the first word decides, so a date type followed by a format string still counts as
        // "date". String and date pass the checks below with the kind left at Other.
        const auto word = lowered(type.substr(0, type.find_first_of(blanks)));
        if (word == "numeric" || word == "real" || word == "integer")
            attribute.kind = ArffAttribute::Kind::Numeric;
        else if (word == "relational")
            fail("relational attributes are not supported");
        else if (word != "string" && word != "date")
            fail("attribute \"" + attribute.name + "\" has an unknown type \"" + std::string(type) +
                 "\"");
    }
    data.attributes.push_back(std::move(attribute));
}

void ArffReader::readNominalValues(std::string_view list, ArffAttribute &attribute)
{
    // Each round takes one value and the character that ended it. For "a, b}" the first round
    // yields "a" and stops at the comma, the second yields "b" and stops at the brace, which ends
    // the loop.
    for (;;) {
        bool quoted = false;
        auto value = readField(list, ",}", quoted);
        // This must come before the calls to list.front() below, which need at least one
        // character.
        if (list.empty())
            fail("the value list of \"" + attribute.name + "\" has no closing \"}\"");
        // A quoted empty string is a legitimate value. An unquoted one means "{}", which gets its
        // own message, or a stray comma as in "{a,,b}" or "{a,}".
        if (value.empty() && !quoted) {
            if (list.front() == '}' && attribute.values.empty())
                fail("attribute \"" + attribute.name + "\" declares no values");
            fail("an empty value in the value list of \"" + attribute.name + "\"");
        }
        if (std::find(attribute.values.begin(), attribute.values.end(), value) !=
            attribute.values.end())
            fail("attribute \"" + attribute.name + "\" declares \"" + value + "\" twice");
        attribute.values.push_back(std::move(value));
        const char stop = list.front();
        list.remove_prefix(1);
        if (stop == '}')
            break;
    }
    if (!trimmed(list).empty())
        fail("unexpected text after the value list of \"" + attribute.name + "\"");
}

void ArffReader::readInstance(std::string_view line, ArffData &data)
{
    if (line.front() == '{')
        fail("sparse data rows (\"{index value, ...}\") are not supported; save the data in the "
             "dense ARFF format first");
    ArffInstance instance;
    instance.line = m_lineNumber;
    auto rest = line;
    for (;;) {
        bool quoted = false;
        auto value = readField(rest, ",", quoted);
        // Only a bare question mark means missing; a quoted one is kept as ordinary text.
        if (!quoted && value == "?")
            instance.values.emplace_back(std::nullopt);
        else if (!quoted && value.empty())
            fail("an empty value in field " + std::to_string(instance.values.size() + 1));
        else
            instance.values.emplace_back(std::move(value));
        // The end is tested before the comma is removed. In "1,2," the last comma is removed and
        // leaves an empty rest, so another round runs and reports an empty value in field 3 rather
        // than dropping it silently.
        if (rest.empty())
            break;
        rest.remove_prefix(1);
    }
    // The count is checked first because the loop below indexes the attributes by value position.
    if (instance.values.size() != data.attributes.size())
        fail("the row has " + std::to_string(instance.values.size()) + " values, the header " +
             std::to_string(data.attributes.size()) + " attributes");
    for (std::size_t i = 0; i < instance.values.size(); ++i) {
        const auto &attribute = data.attributes[i];
        const auto &value = instance.values[i];
        if (!value || attribute.kind != ArffAttribute::Kind::Nominal)
            continue;
        // DatWriter looks nominal values up in a map built from the declared ones and relies on
        // this check. Numeric text is not examined here.
        if (std::find(attribute.values.begin(), attribute.values.end(), *value) ==
            attribute.values.end())
            fail("\"" + *value + "\" is not a declared value of \"" + attribute.name + "\"");
    }
    data.instances.push_back(std::move(instance));
}

// Reads one name or value from the front of text, quoted or not, and leaves text at the stop
// character that ended it (or empty). An unquoted field may not hold blanks.
std::string ArffReader::readField(std::string_view &text, std::string_view stops, bool &quoted)
{
    // When nothing but blanks is left, the search gives npos, and substr would throw on that; the
    // minimum turns it into an empty view.
    text = text.substr(std::min(text.size(), text.find_first_not_of(blanks)));
    std::string field;
    quoted = !text.empty() && (text.front() == '\'' || text.front() == '"');
    if (quoted) {
        const char quote = text.front();
        std::size_t i = 1;
        for (; i < text.size() && text[i] != quote; ++i) {
            // The backslash takes the next character with it, so an escaped quote never reaches
            // the loop condition that ends the field.
            if (text[i] == '\\' && i + 1 < text.size())
                field += unescaped(text[++i]);
            else
                field += text[i];
        }
        if (i >= text.size())
            fail("a quote is not closed");
        text.remove_prefix(i + 1);
        text = text.substr(std::min(text.size(), text.find_first_not_of(blanks)));
        // After a closing quote only a stop character or the end may follow. The test is waived
        // when a blank is itself a stop, as for attribute names, because the blanks were just
        // skipped and the text already stands at the type.
        if (!text.empty() && stops.find(text.front()) == std::string_view::npos &&
            stops.find(' ') == std::string_view::npos)
            fail("unexpected text after the quoted \"" + field + "\"");
        return field;
    }
    auto end = text.find_first_of(stops);
    if (end == std::string_view::npos)
        end = text.size();
    const auto raw = trimmed(text.substr(0, end));
    // With comma-separated fields, a bare New York is refused here. When the stops include blanks
    // the field has already ended at the first one.
    if (raw.find_first_of(blanks) != std::string_view::npos)
        fail("\"" + std::string(raw) + "\" holds blanks; put it in quotes");
    text.remove_prefix(end);
    return std::string(raw);
}
