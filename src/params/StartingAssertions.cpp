/*
 * Builds, extends and takes apart the text of starting assertions by searching for delimiters,
 * with no state kept between calls. A descriptor line is reduced to its literal, the literal is
 * split into arguments, and the modes chosen for them are joined to its head again. That moded
 * literal becomes an item, which either starts a new list statement or is appended to an existing
 * one.
 */
#include "params/StartingAssertions.h"

#include <QByteArrayView>

namespace {

QByteArray literalListAssertion(const char *head, const QByteArray &conceptText,
                                const QList<QByteArray> &literals)
{
    return head + conceptText + ",[" + literals.join(',') + "]).";
}

} // namespace

QByteArray startingNumberOfLiteralsAssertion(const QByteArray &conceptText,
                                             const QByteArray &number)
{
    return startingNumberOfLiteralsHead + conceptText + ',' + number + ").";
}

QByteArray startingLiteralAssertion(const QByteArray &conceptText,
                                    const QList<QByteArray> &literals)
{
    return literalListAssertion(startingLiteralHead, conceptText, literals);
}

QByteArray startingClauseAssertion(const QByteArray &conceptText, const QList<QByteArray> &literals)
{
    return literalListAssertion(startingClauseHead, conceptText, literals);
}

namespace {

constexpr QByteArrayView valueOperator("=.");
constexpr QByteArrayView listEnd("]).");

// Leaves the text alone when the character is absent, so a line with few fields simply loses fewer
// of them.
void cutAtLast(QByteArray &text, char c)
{
    const qsizetype at = text.lastIndexOf(c);
    if (at >= 0)
        text.truncate(at);
}

const char *listHead(StartingForm form)
{
    return form == StartingForm::Clause ? startingClauseHead : startingLiteralHead;
}

} // namespace

// For "descriptor(p(X,Y)=.V,a,b)." the comma cuts leave "p(X,Y)=.V,a" and then "p(X,Y)=.V", and
// the last cut gives "p(X,Y)". The cut at "=." has to come last: done earlier, it would expose the
// comma between the arguments to the other cuts.
QByteArray descriptorLiteral(const QByteArray &descriptorLine)
{
    const qsizetype keyword = descriptorLine.indexOf(descriptorKeyword);
    if (keyword < 0)
        return {};
    QByteArray literal = descriptorLine.sliced(keyword + descriptorKeyword.size());
    cutAtLast(literal, ',');
    // With "p(X)=.V,a,f(1),2)." the first cut stops inside the last field and leaves "f(1)" at the
    // end; this extra cut removes that remainder.
    if (literal.endsWith(')'))
        cutAtLast(literal, ',');
    cutAtLast(literal, ',');
    const qsizetype value = literal.indexOf(valueOperator);
    if (value >= 0)
        literal.truncate(value);
    return literal;
}

// "size(X,Y)" gives the head "size(", a count of 2 and the arguments "X" and "Y". Without the ")"
// the count stays 2 but only "X" is listed.
LiteralArguments splitLiteralArguments(const QByteArray &literal)
{
    LiteralArguments split;
    const qsizetype open = literal.indexOf('(');
    if (open < 0)
        return split;
    split.head = literal.first(open + 1);
    split.count = literal.count(',') + 1;
    QByteArrayView rest = QByteArrayView(literal).sliced(open + 1);
    // Commas standing before the "(" are counted too; the arguments they would end are empty.
    for (qsizetype i = 1; i < split.count; ++i) {
        const qsizetype comma = rest.indexOf(',');
        if (comma < 0) {
            split.arguments.append(QByteArray());
            continue;
        }
        split.arguments.append(rest.first(comma).toByteArray());
        rest = rest.sliced(comma + 1);
    }
    const qsizetype close = rest.indexOf(')');
    split.closed = close >= 0;
    if (split.closed)
        split.arguments.append(rest.first(close).toByteArray());
    return split;
}

QByteArray modedLiteral(const LiteralArguments &split, const QList<QByteArray> &modes)
{
    QByteArray moded = split.head;
    for (qsizetype i = 0; i < split.arguments.size(); ++i) {
        // A missing mode gives empty text, because value() returns a default beyond the end of the
        // list.
        moded += modes.value(i);
        // Compares with count and not with the number of arguments, so an unclosed literal ends in
        // "," and gets no ")".
        moded += i + 1 < split.count ? ',' : ')';
    }
    return moded;
}

QByteArray assertionItem(const QByteArray &modedLiteral, const QByteArray &assertionOperator,
                         const QByteArray &value)
{
    return modedLiteral + assertionOperator + value;
}

// Cuts off the last three characters without looking at them, so the statement must already end in
// "]).". The comma is added in any case, which presumes a list with at least one item.
QByteArray withItemAppended(const QByteArray &statement, const QByteArray &item)
{
    return statement.chopped(qMin(listEnd.size(), statement.size())) + ',' + item +
           listEnd.toByteArray();
}

QByteArray withListHead(const QByteArray &statement, StartingForm form)
{
    const char *other = form == StartingForm::Clause ? startingLiteralHead : startingClauseHead;
    // Past this test the statement contains the other list head, so the search for "(" below
    // succeeds and sliced() gets a valid index.
    if (form == StartingForm::NumberOfLiterals || !statement.contains(other))
        return statement;
    const QByteArrayView head(listHead(form));
    // The head without its "(": the statement's own "(" stays.
    return head.chopped(1).toByteArray() + statement.sliced(statement.indexOf('('));
}

// "starting_number_of_literals(p(X,Y)=.v,3)." gives "p(X,Y)=.v" and "3". Searching for the comma
// only after "=." keeps those between the concept's arguments out of play.
std::optional<NumberOfLiterals> numberOfLiteralsOfValuedConcept(const QByteArray &statement)
{
    const qsizetype value = statement.indexOf(valueOperator);
    if (!statement.contains(startingNumberOfLiteralsKeyword) || value < 0)
        return std::nullopt;
    // A fixed offset, right only when the keyword opens the statement, although the test above
    // accepts it anywhere.
    const qsizetype conceptStart = startingNumberOfLiteralsKeyword.size() + 1;
    const qsizetype comma = statement.indexOf(',', value + valueOperator.size());
    const qsizetype conceptEnd = comma < 0 ? statement.size() : comma;
    NumberOfLiterals parts;
    if (conceptEnd > conceptStart)
        parts.conceptPart = statement.sliced(conceptStart, conceptEnd - conceptStart);
    if (comma >= 0) {
        const qsizetype close = statement.indexOf(')', comma + 1);
        const qsizetype numberEnd = close < 0 ? statement.size() : close;
        parts.number = statement.sliced(comma + 1, numberEnd - comma - 1);
    }
    return parts;
}
