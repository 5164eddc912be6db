#include "params/LearnParamsRules.h"

#include "params/NumberText.h"
#include "params/ParameterStatements.h"
#include "params/StartingAssertions.h"

#include <QByteArrayView>

#include <algorithm>
#include <optional>

namespace {

constexpr qsizetype numberOfLiteralsHeadSize = sizeof(startingNumberOfLiteralsHead) - 1;

// The concept part and number of a number-of-literals statement of any concept, with a value
// or without. A concept without "=." has no place where its arguments visibly end, so it runs
// up to the statement's last comma, before the number.
std::optional<NumberOfLiterals> numberOfLiteralsOfAnyConcept(const QByteArray &statement)
{
    if (std::optional<NumberOfLiterals> parts = numberOfLiteralsOfValuedConcept(statement))
        return parts;
    if (!statement.contains(startingNumberOfLiteralsKeyword))
        return std::nullopt;
    const qsizetype comma = statement.lastIndexOf(',');
    if (comma < numberOfLiteralsHeadSize)
        return NumberOfLiterals{statement.sliced(qMin(statement.size(), numberOfLiteralsHeadSize)),
                                QByteArray()};
    const qsizetype close = statement.indexOf(')', comma + 1);
    return NumberOfLiterals{
        statement.sliced(numberOfLiteralsHeadSize, comma - numberOfLiteralsHeadSize),
        close < 0 ? statement.sliced(comma + 1) : statement.sliced(comma + 1, close - comma - 1)};
}

} // namespace

QByteArray steppedNumber(const QByteArray &field, StepDirection direction)
{
    qint32 number = leadingDigits(field);
    if (direction == StepDirection::Down && number > 0)
        --number;
    else if (direction == StepDirection::Up && number < stepMaximum)
        ++number;
    return QByteArray::number(number);
}

QByteArray criterionName(const QByteArray &entry)
{
    const qsizetype comma = entry.indexOf(',');
    return comma < 0 ? entry : entry.first(comma);
}

QByteArray currentSelectionsText(const QList<QByteArray> &entries)
{
    QByteArray text = "CRITERION\tGOAL\tTOLL.\n";
    text += QByteArray(43, '-') + '\n';
    for (const QByteArray &entry : entries) {
        const qsizetype first = entry.indexOf(',');
        const qsizetype second = first < 0 ? -1 : entry.indexOf(',', first + 1);
        const QByteArray name = first < 0 ? entry : entry.first(first);
        const QByteArray goal = first < 0    ? QByteArray()
                                : second < 0 ? entry.sliced(first + 1)
                                             : entry.sliced(first + 1, second - first - 1);
        const QByteArray tolerance = second < 0 ? QByteArray() : entry.sliced(second + 1);
        text += name + "\t\t" + goal + '\t' + tolerance + '\n';
    }
    return text;
}

void removeCriterionEntry(QList<QByteArray> &entries, const QByteArray &name)
{
    // An exact name first: a name read from the file may stand inside a longer one.
    auto entry = std::find_if(entries.begin(), entries.end(),
                              [&name](const QByteArray &e) { return criterionName(e) == name; });
    if (entry == entries.end())
        entry = std::find_if(entries.begin(), entries.end(),
                             [&name](const QByteArray &e) { return e.contains(name); });
    if (entry != entries.end())
        entries.erase(entry);
}

QByteArray currentNumberOfLiterals(const QList<QByteArray> &assertions,
                                   const QByteArray &conceptText)
{
    QByteArray number;
    for (const QByteArray &assertion : assertions) {
        const std::optional<NumberOfLiterals> parts = numberOfLiteralsOfAnyConcept(assertion);
        if (parts && parts->conceptPart == conceptText)
            number = parts->number;
    }
    return number;
}

QList<QByteArray> withStartingPointAdded(const QList<QByteArray> &assertions,
                                         const QByteArray &statement)
{
    QList<QByteArray> result = assertions;
    const std::optional<NumberOfLiterals> parts = numberOfLiteralsOfAnyConcept(statement);
    if (parts && statement.contains(startingNumberOfLiteralsHead)) {
        // The concept stands right after its statement's "(" and ends at a comma, so this
        // matches that concept's statements and not those of a concept that begins like it.
        const QByteArray ownConcept = '(' + parts->conceptPart + ',';
        result.removeIf([&ownConcept](const QByteArray &item) {
            return item.contains(ownConcept) && (item.contains(startingNumberOfLiteralsKeyword) ||
                                                 item.contains(startingClauseKeyword));
        });
    }
    result.append(statement);
    return result;
}

QByteArray savedDataFile(const DataFileParts &parts, const LearningParameters &parameters)
{
    return composeDataFile(parts.parameterPart, parameters, parts.bkStatements, parts.objectPart);
}
