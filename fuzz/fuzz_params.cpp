// Feeds arbitrary bytes through splitting, every read and composing, and through the reads
// again on the composed text. The single-pass split must agree with the literal, repeated
// removal; anything else only has to finish without a crash or a sanitizer report.
#include "params/CriterionEntry.h"
#include "params/LearnParamsRules.h"
#include "params/NumberText.h"
#include "params/ParameterStatements.h"
#include "params/ReferenceSplit.h"
#include "params/StartingAssertions.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void requireSameSplit(const QByteArray &text, const DataFileParts &parts)
{
    if (parts == referenceSplitDataFile(text))
        return;
    std::fprintf(stderr, "splitDataFile differs from repeated removal\n");
    std::abort();
}

void readEverything(const QByteArray &parameterPart)
{
    const LearningParameters parameters = readLearningParameters(parameterPart);
    const std::optional<QList<QByteArray>> concepts = readConcepts(parameterPart);
    const QList<QByteArray> descriptors = readDescriptorLines(parameterPart);
    // Keeps the results alive so that no read is optimised away.
    volatile qsizetype sink = parameters.maxstar.size() + parameters.best_lef.size() +
                              (concepts ? concepts->size() : -1) + descriptors.size();
    (void)sink;
}

// The dialogs' rules on whatever the file holds: offered literals and their argument modes,
// number-of-literals statements, and tolerance steps on the criterion entries.
void dialogRules(const QByteArray &parameterPart, const LearningParameters &parameters)
{
    for (const QByteArray &line : readDescriptorLines(parameterPart)) {
        const LiteralArguments split = splitLiteralArguments(descriptorLiteral(line));
        const QList<QByteArray> modes(split.arguments.size(), QByteArray("old"));
        if (!modedLiteral(split, modes).startsWith(split.head)) {
            std::fprintf(stderr, "moded literal lost its head\n");
            std::abort();
        }
    }
    for (const QByteArray &statement : parameters.starting_assertions) {
        (void)numberOfLiteralsOfValuedConcept(statement);
        (void)withListHead(statement, StartingForm::Literal);
        (void)withItemAppended(statement, "a(old)=.b");
    }
    for (const QByteArray &entry : parameters.best_lef + parameters.ps_lef) {
        const QByteArray tolerance = entry.sliced(entry.lastIndexOf(',') + 1);
        (void)decreasedTolerance(tolerance);
        (void)increasedTolerance(tolerance);
        (void)toleranceInRange(tolerance);
    }
    (void)leadingDigits(parameters.maxstar);
    (void)leadingNumber(parameters.maxstar);
}

// The Learning parameters window's rules on the file's own criteria, concepts and starting
// assertions. Adding a starting point always keeps the statement added, at the end.
void windowRules(const QByteArray &parameterPart, const LearningParameters &parameters)
{
    const QList<QByteArray> &assertions = parameters.starting_assertions;
    for (const QByteArray &conceptText : readConcepts(parameterPart).value_or(QList<QByteArray>()))
        (void)currentNumberOfLiterals(assertions, conceptText);
    for (const QByteArray &statement : assertions) {
        const QList<QByteArray> added = withStartingPointAdded(assertions, statement);
        if (added.isEmpty() || added.last() != statement || added.size() > assertions.size() + 1) {
            std::fprintf(stderr, "adding a starting point lost the statement\n");
            std::abort();
        }
    }
    (void)currentSelectionsText(parameters.best_lef);
    for (const QByteArray &entry : parameters.ps_lef) {
        QList<QByteArray> entries = parameters.ps_lef;
        removeCriterionEntry(entries, criterionName(entry));
        if (entries.size() != parameters.ps_lef.size() - 1) {
            std::fprintf(stderr, "a criterion entry could not be removed by its name\n");
            std::abort();
        }
    }
    (void)steppedNumber(parameters.maxstar, StepDirection::Up);
    (void)steppedNumber(parameters.max_ps, StepDirection::Down);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray fileText(reinterpret_cast<const char *>(data), qsizetype(size));
    const DataFileParts parts = splitDataFile(fileText);
    requireSameSplit(fileText, parts);
    readEverything(parts.parameterPart);

    const LearningParameters parameters = readLearningParameters(parts.parameterPart);
    dialogRules(parts.parameterPart, parameters);
    windowRules(parts.parameterPart, parameters);
    const QByteArray composed =
        composeDataFile(parts.parameterPart, parameters, parts.bkStatements, parts.objectPart);
    if (!composed.endsWith(parts.objectPart)) {
        std::fprintf(stderr, "composeDataFile lost the object part\n");
        std::abort();
    }

    const DataFileParts again = splitDataFile(composed);
    requireSameSplit(composed, again);
    readEverything(again.parameterPart);
    return 0;
}
