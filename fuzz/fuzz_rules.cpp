// Feeds arbitrary bytes through the rule file reader, whole and statement by statement, and
// evaluates what it read on a small data file: the two readings must agree, and every count
// must stay within the data.
#include "NotationReader.h"
#include "rules/RuleSetEvaluation.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

const char weather[] = "concept_list([play(X)=.yes,play(X)=.no]).\n"
                       "descriptor(outlook(X), object, nominal).\n"
                       "descriptor(humidity(X), object, numeric).\n"
                       "descriptor(near(X,Y), (object,object), relation).\n"
                       "object(d1,[outlook(d1)=.sunny,humidity(d1)=.85,play(d1)=.no]).\n"
                       "object(d2,[outlook(d2)=.rainy,humidity(d2)=.70,play(d2)=.yes]).\n"
                       "object(d3,[outlook(d3)=.sunny,play(d3)=.yes]).\n"
                       "object(d4,[humidity(d4)=.95,play(d4)=.no,near(d4,p1)=.true]).\n"
                       "object(d5,[outlook(d5)=.overcast]).\n";

const std::string &dataPath()
{
    static const std::string path = [] {
        char pattern[] = "/tmp/fuzz_rules-XXXXXX";
        if (!::mkdtemp(pattern))
            std::abort();
        const std::string file = std::string(pattern) + "/data.dat";
        std::ofstream(file, std::ios::binary) << weather;
        return file;
    }();
    return path;
}

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    std::vector<tools::ToolError> faults;
    const tools::RuleFile tolerant = tools::parseRuleFile(text, "rules.rul", faults);
    try {
        const tools::RuleFile strict = tools::parseRuleFile(text, "rules.rul");
        if (!faults.empty())
            fail("the whole reading took a file in which a statement could not be read");
        if (strict.rules.size() != tolerant.rules.size())
            fail("the readings differ in their rules");
        for (std::size_t i = 0; i < strict.rules.size(); ++i) {
            if (strict.rules[i].text() != tolerant.rules[i].text())
                fail("the readings differ in a rule");
        }
    } catch (const tools::ToolError &error) {
        if (faults.empty() || faults.front().line() != error.line())
            fail("the readings differ on the first fault");
    }

    rules::RuleSetEvaluation evaluation(text, "rules.rul");
    evaluation.evaluate(rules::DataRole::Training, dataPath());
    for (std::size_t r = 0; r < evaluation.rules().size(); ++r) {
        const rules::RuleFigures &figures = evaluation.figures(rules::DataRole::Training, r);
        if (figures.positives < 0 || figures.negatives < 0 ||
            figures.positives > figures.conceptPositives ||
            figures.positives + figures.negatives > figures.examples || figures.examples > 5)
            fail("a rule's counts are not within the data");
        if (evaluation.coveredObjects(rules::DataRole::Training, r).size() <
            std::size_t(figures.positives + figures.negatives))
            fail("a rule covers fewer objects than it counts");
    }
    for (const rules::ConfusionMatrix &matrix :
         evaluation.confusionMatrices(rules::DataRole::Training)) {
        std::size_t objects = 0;
        for (std::size_t g = 0; g < matrix.values.size(); ++g) {
            for (std::size_t p = 0; p < matrix.values.size(); ++p)
                objects += matrix.count(g, p);
        }
        if (objects > 5)
            fail("the confusion matrix holds more objects than the data");
    }
    return 0;
}
