// Feeds arbitrary bytes through splitting, every read and composing, and through the reads
// again on the composed text. The single-pass split must agree with the literal, repeated
// removal; anything else only has to finish without a crash or a sanitizer report.
#include "params/ParameterStatements.h"
#include "params/ReferenceSplit.h"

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray fileText(reinterpret_cast<const char *>(data), qsizetype(size));
    const DataFileParts parts = splitDataFile(fileText);
    requireSameSplit(fileText, parts);
    readEverything(parts.parameterPart);

    const LearningParameters parameters = readLearningParameters(parts.parameterPart);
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
