#include "params/ParameterStatements.h"

#include "params/DataFileKeywords.h"

#include <QByteArrayMatcher>
#include <QByteArrayView>

#include <string_view>

namespace {

constexpr QByteArrayView statementEnd(").");

// Where the line holding `from` stops: its text ends before a CR LF pair or a lone LF, and the
// next line begins after it. Without a line end both are the end of the text.
struct LineEnd
{
    qsizetype textEnd;
    qsizetype nextLine;
};

LineEnd lineEndFrom(QByteArrayView text, qsizetype from)
{
    const qsizetype lf = text.indexOf('\n', from);
    if (lf < 0)
        return {text.size(), text.size()};
    const bool crLf = lf > from && text[lf - 1] == '\r';
    return {crLf ? lf - 1 : lf, lf + 1};
}

QByteArray textBetween(QByteArrayView text, qsizetype begin, qsizetype end)
{
    return text.sliced(begin, end - begin).toByteArray();
}

// Where a "bk(" would start if `kept` were joined with `rest`, counting only those that span the
// join; -1 when there is none. `kept` never holds a whole "bk(" itself.
qsizetype bkAcrossJoin(QByteArrayView kept, QByteArrayView rest)
{
    const qsizetype n = kept.size();
    if (n >= 2 && kept.sliced(n - 2) == "bk" && rest.startsWith('('))
        return n - 2;
    if (n >= 1 && kept.sliced(n - 1) == "b" && rest.startsWith("k("))
        return n - 1;
    return -1;
}

// The next "bk(" from `from`, or -1. The standard library's search skips to each "b" with
// memchr, several times faster on long texts than a byte-by-byte search.
qsizetype indexOfBk(QByteArrayView text, qsizetype from)
{
    const std::string_view view(text.data(), size_t(text.size()));
    const size_t at = view.find("bk(", size_t(from));
    return at == std::string_view::npos ? -1 : qsizetype(at);
}

// Takes out the first "bk(" with the rest of its line and its line end, again and again from
// the start of the text until none is left, in one pass. Text before "bk(" stays and joins the
// next line, which can form a new "bk(" across the join; only the two kept characters before
// the join can begin one, so the join is checked instead of searching from the start again.
QByteArray takeOutBkStatements(QByteArrayView text, QList<QByteArray> &statements)
{
    QByteArray kept;
    kept.reserve(text.size());
    qsizetype pos = 0;
    for (;;) {
        const qsizetype joined = bkAcrossJoin(kept, text.sliced(pos));
        if (joined >= 0) {
            const LineEnd end = lineEndFrom(text, pos);
            QByteArray statement = kept.sliced(joined);
            statement.append(text.sliced(pos, end.textEnd - pos));
            statements.append(statement);
            kept.truncate(joined);
            pos = end.nextLine;
            continue;
        }
        const qsizetype at = indexOfBk(text, pos);
        if (at < 0)
            break;
        kept.append(text.sliced(pos, at - pos));
        const LineEnd end = lineEndFrom(text, at);
        statements.append(textBetween(text, at, end.textEnd));
        pos = end.nextLine;
    }
    kept.append(text.sliced(pos));
    return kept;
}

// Calls `take` with the text from each `keyword` to the end of its line; the search goes on
// after that line, so only the first occurrence on a line counts.
template <typename Take>
void forEachLineFromKeyword(QByteArrayView text, QByteArrayView keyword, Take take)
{
    const QByteArrayMatcher matcher(keyword);
    for (qsizetype at = matcher.indexIn(text); at >= 0;) {
        const LineEnd end = lineEndFrom(text, at);
        take(text.sliced(at, end.textEnd - at));
        at = end.nextLine < text.size() ? matcher.indexIn(text, end.nextLine) : -1;
    }
}

QList<QByteArray> linesFromEachKeyword(QByteArrayView text, QByteArrayView keyword)
{
    QList<QByteArray> lines;
    forEachLineFromKeyword(text, keyword,
                           [&lines](QByteArrayView line) { lines.append(line.toByteArray()); });
    return lines;
}

// The text between `keyword` and the first ")" after it: nullopt without the keyword, empty
// when no ")" follows.
std::optional<QByteArray> valueInParentheses(QByteArrayView text, QByteArrayView keyword)
{
    const qsizetype at = text.indexOf(keyword);
    if (at < 0)
        return std::nullopt;
    const qsizetype begin = at + keyword.size();
    const qsizetype close = text.indexOf(')', begin);
    if (close < 0)
        return QByteArray();
    return textBetween(text, begin, close);
}

// Fields 1 to 4 end at the next comma; when the commas run out a field is empty and the rest
// goes on unchanged. Field 5 is whatever remains.
std::array<bool, LearningParameters::VerbosityFlagCount> verbosityFlags(QByteArrayView value)
{
    std::array<bool, LearningParameters::VerbosityFlagCount> flags{};
    QByteArrayView rest = value;
    for (qsizetype field = 0; field + 1 < qsizetype(flags.size()); ++field) {
        const qsizetype comma = rest.indexOf(',');
        if (comma < 0)
            continue;
        flags[field] = rest.first(comma) == "on";
        rest = rest.sliced(comma + 1);
    }
    flags.back() = rest == "on";
    return flags;
}

// The entries of "[[a,b,c],[d,e,f]]": inside the outer brackets, each entry is the text after
// a "[" up to the next "]", and the next one starts two characters later, past "]" and ",".
QList<QByteArray> criterionEntries(QByteArrayView parameterPart, QByteArrayView keyword)
{
    const std::optional<QByteArray> value = valueInParentheses(parameterPart, keyword);
    if (!value || value->size() < 2)
        return {};
    const QByteArrayView list = QByteArrayView(*value).sliced(1, value->size() - 2);
    QList<QByteArray> entries;
    qsizetype start = 0;
    while (start < list.size()) {
        const qsizetype close = list.indexOf(']', start);
        if (close < 0)
            break;
        entries.append(close > start + 1 ? textBetween(list, start + 1, close) : QByteArray());
        if (close == list.size() - 1)
            break;
        start = close + 2;
    }
    return entries;
}

// Variables begin with "_" or an upper-case letter, so a comma before one of them separates
// the arguments of one concept, not two concepts.
bool separatesConcepts(QByteArrayView list, qsizetype comma)
{
    if (list[comma] != ',' || comma + 1 >= list.size())
        return false;
    const char next = list[comma + 1];
    return next != '_' && !(next >= 'A' && next <= 'Z');
}

QList<QByteArray> splitConcepts(QByteArrayView list)
{
    QList<QByteArray> concepts;
    if (list.isEmpty())
        return concepts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (separatesConcepts(list, i)) {
            concepts.append(textBetween(list, start, i));
            start = i + 1;
        }
    }
    concepts.append(textBetween(list, start, list.size()));
    return concepts;
}

QByteArray withoutLineBreaks(QByteArrayView text)
{
    QByteArray result;
    result.reserve(text.size());
    for (const char c : text) {
        if (c != '\r' && c != '\n')
            result.append(c);
    }
    return result;
}

// From "concept_list(" to the end of the line where its ")." stands, or of the keyword's own
// line when no ")." follows; empty when there is no concept list.
QByteArray conceptListStatement(QByteArrayView parameterPart)
{
    const qsizetype at = parameterPart.indexOf(conceptListKeyword);
    if (at < 0)
        return {};
    const qsizetype close = parameterPart.indexOf(statementEnd, at + conceptListKeyword.size());
    const LineEnd end = lineEndFrom(parameterPart, close >= 0 ? close : at);
    return textBetween(parameterPart, at, end.textEnd);
}

void appendCriteria(QByteArray &text, const char *head, const QList<QByteArray> &entries,
                    const char *tail)
{
    if (entries.isEmpty())
        return;
    text += head;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (i > 0)
            text += ',';
        text += '[';
        text += entries[i];
        text += ']';
    }
    text += tail;
}

void appendValueStatement(QByteArray &text, const char *keyword, const QByteArray &value,
                          const char *tail)
{
    text += keyword;
    text += value;
    text += tail;
}

void appendVerbosity(QByteArray &text,
                     const std::array<bool, LearningParameters::VerbosityFlagCount> &flags)
{
    text += "verbosity(";
    for (size_t i = 0; i < flags.size(); ++i) {
        if (i > 0)
            text += ',';
        text += flags[i] ? "on" : "off";
    }
    text += ").\r\n\r\n";
}

// Grouped by form, each group closed by an empty line; entries of no known form are left out.
void appendStartingAssertions(QByteArray &text, const QList<QByteArray> &assertions)
{
    if (assertions.isEmpty())
        return;
    for (const char *head :
         {startingNumberOfLiteralsHead, startingLiteralHead, startingClauseHead}) {
        for (const QByteArray &assertion : assertions) {
            if (assertion.contains(head)) {
                text += assertion;
                text += "\r\n";
            }
        }
        text += "\r\n";
    }
}

void appendBkStatements(QByteArray &text, const QList<QByteArray> &statements)
{
    if (statements.isEmpty())
        return;
    for (const QByteArray &statement : statements) {
        text += statement;
        text += "\r\n";
    }
    text += "\r\n";
}

qsizetype totalSize(const QList<QByteArray> &texts)
{
    qsizetype size = 0;
    for (const QByteArray &text : texts)
        size += text.size() + 4;
    return size;
}

} // namespace

DataFileParts splitDataFile(const QByteArray &fileText)
{
    DataFileParts parts;
    QByteArray rest = takeOutBkStatements(fileText, parts.bkStatements);
    // An "object(" line at the very start leaves no parameter part, whatever follows it.
    const qsizetype lf = rest.startsWith(objectKeyword) ? -1 : rest.indexOf("\nobject(");
    if (lf >= 0) {
        parts.parameterPart = rest.first(lf + 1);
        rest.remove(0, lf + 1);
    }
    parts.objectPart = std::move(rest);
    return parts;
}

LearningParameters readLearningParameters(const QByteArray &parameterPart)
{
    LearningParameters parameters;
    if (auto value = valueInParentheses(parameterPart, "maxstar("))
        parameters.maxstar = *value;
    if (auto value = valueInParentheses(parameterPart, "consistent("))
        parameters.consistent = *value;
    if (auto value = valueInParentheses(parameterPart, "max_ps("))
        parameters.max_ps = *value;
    if (auto value = valueInParentheses(parameterPart, "recursion("))
        parameters.recursion = *value == "on";
    if (auto value = valueInParentheses(parameterPart, "verbosity("))
        parameters.verbosity = verbosityFlags(*value);
    parameters.best_lef = criterionEntries(parameterPart, "best_lef(");
    parameters.ps_lef = criterionEntries(parameterPart, "ps_lef(");
    parameters.starting_assertions = linesFromEachKeyword(parameterPart, startingKeyword);
    return parameters;
}

std::optional<QList<QByteArray>> readConcepts(const QByteArray &parameterPart)
{
    const qsizetype at = parameterPart.indexOf(conceptListKeyword);
    if (at < 0)
        return std::nullopt;
    const qsizetype begin = at + conceptListKeyword.size();
    qsizetype end = parameterPart.indexOf(statementEnd, begin);
    if (end < 0)
        end = lineEndFrom(parameterPart, begin).textEnd;
    const QByteArray list =
        withoutLineBreaks(QByteArrayView(parameterPart).sliced(begin, end - begin));
    if (list.size() <= 2)
        return QList<QByteArray>();
    return splitConcepts(QByteArrayView(list).sliced(1, list.size() - 2));
}

QList<QByteArray> readDescriptorLines(const QByteArray &parameterPart)
{
    return linesFromEachKeyword(parameterPart, descriptorKeyword);
}

QByteArray composeDataFile(const QByteArray &parameterPart, const LearningParameters &parameters,
                           const QList<QByteArray> &bkStatements, const QByteArray &objectPart)
{
    QByteArray text;
    text.reserve(2 * parameterPart.size() + objectPart.size() + totalSize(bkStatements) +
                 totalSize(parameters.best_lef) + totalSize(parameters.ps_lef) +
                 3 * totalSize(parameters.starting_assertions) + parameters.maxstar.size() +
                 parameters.consistent.size() + parameters.max_ps.size() + 256);

    text += conceptListStatement(parameterPart);
    text += "\r\n\r\n";
    forEachLineFromKeyword(parameterPart, descriptorKeyword, [&text](QByteArrayView line) {
        text += line;
        text += "\r\n";
    });
    text += "\r\n";
    appendCriteria(text, "best_lef([", parameters.best_lef, "]).\r\n");
    appendCriteria(text, "ps_lef([", parameters.ps_lef, "]).\r\n\r\n");
    appendValueStatement(text, "maxstar(", parameters.maxstar, ").\r\n");
    appendValueStatement(text, "consistent(", parameters.consistent, ").\r\n");
    appendValueStatement(text, "max_ps(", parameters.max_ps, ").\r\n\r\n");
    appendVerbosity(text, parameters.verbosity);
    text += parameters.recursion ? "recursion(on).\r\n\r\n" : "recursion(off).\r\n\r\n";
    appendStartingAssertions(text, parameters.starting_assertions);
    appendBkStatements(text, bkStatements);
    text += objectPart;
    return text;
}
