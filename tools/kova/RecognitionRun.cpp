#include "RecognitionRun.h"

#include "AtomicFile.h"
#include "CompiledRule.h"
#include "KovaTexts.h"
#include "NotationReader.h"
#include "ReportWriter.h"
#include "RuleDecision.h"
#include "ToolError.h"
#include "ToolSession.h"
#include "World.h"

#include <algorithm>
#include <cstdio>
#include <deque>

namespace kova {

using tools::ReportWriter;

namespace {

std::string percent(int part, int whole)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", whole > 0 ? 100.0 * part / whole : 0.0);
    return text;
}

} // namespace

int runRecognition(const std::string &dataBase, const std::string &ruleBase,
                   tools::ToolSession &session)
{
    const std::string dataPath = dataBase + ".dat";
    const std::string rulePath = ruleBase + ".rul";
    const std::string reportPath = dataBase + ".rec";
    ReportWriter out(session);
    out.both(versionText() + " recognition process");
    out.both("Data file: " + dataPath);
    out.both("Rule file: " + rulePath);
    try {
        tools::DataFile data;
        const World world = World::read(dataPath, data);
        const tools::RuleFile rules = tools::readRuleFile(rulePath);
        if (world.objectCount() == 0)
            throw tools::ToolError("the file has no object statement", dataPath);
        const std::vector<ConceptGroup> groups = groupConcepts(data, rules, world);
        if (groups.empty())
            throw tools::ToolError("neither the rules nor the concept list name a concept",
                                   rulePath);
        out.both("Objects: " + std::to_string(world.objectCount()) +
                 ", rules: " + std::to_string(rules.rules.size()));
        for (const ConceptGroup &group : groups) {
            const int d = world.descriptorIndex(group.descriptor);
            // Each object's given and predicted value, as strings that the world and the group
            // hold: a large file costs two pointers per object.
            static const std::string unknown = "?";
            // A deque, because the pointers stored in given must survive later additions; a vector
            // would move its strings as it grows.
            std::deque<std::string> numbers; // the given values that are not words
            std::vector<const std::string *> given;
            std::vector<const std::string *> predicted;
            given.reserve(world.objectCount());
            predicted.reserve(world.objectCount());
            int known = 0;
            int correct = 0;
            for (std::size_t i = 0; i < world.objectCount(); ++i) {
                const AttributeValue value = d >= 0 ? world.ownValue(d, i) : AttributeValue{};
                if (!value.present)
                    given.push_back(&unknown);
                else if (value.symbol >= 0)
                    given.push_back(&world.word(value.symbol));
                else
                    given.push_back(&numbers.emplace_back(tools::formatNumber(value.number)));
                predicted.push_back(&predict(group, world.object(i)));
                // Objects without a given value still get a prediction and a line in the report,
                // but enter neither the accuracy nor the counts below.
                if (*given.back() != "?") {
                    ++known;
                    correct += *given.back() == *predicted.back() ? 1 : 0;
                }
            }
            for (const ConceptRules &target : group.concepts) {
                const std::string &value = target.target.value;
                out.both("");
                out.both("Concept " + target.target.text() + " (" +
                         std::to_string(target.rules.size()) + " rules)");
                out.report("  object  given  predicted");
                int tp = 0, fn = 0, fp = 0, tn = 0;
                for (std::size_t i = 0; i < world.objectCount(); ++i) {
                    out.report("  " + world.object(i).id() + "  " + *given[i] + "  " +
                               *predicted[i]);
                    if (*given[i] == "?")
                        continue;
                    // Each concept is judged alone against all other values. An object given as a
                    // and predicted as b is a false negative for a, a false positive for b and a
                    // true negative for c, so a concept's accuracy can be higher than that of the
                    // whole group.
                    const bool isPositive = *given[i] == value;
                    const bool saysPositive = *predicted[i] == value;
                    tp += isPositive && saysPositive;
                    fn += isPositive && !saysPositive;
                    fp += !isPositive && saysPositive;
                    tn += !isPositive && !saysPositive;
                }
                out.both("  true positives " + std::to_string(tp) + ", false negatives " +
                         std::to_string(fn) + ", false positives " + std::to_string(fp) +
                         ", true negatives " + std::to_string(tn));
                out.both("  accuracy " + percent(tp + tn, tp + fn + fp + tn) + " %");
            }
            out.both("");
            out.both("Accuracy for " + group.literal + ": " + percent(correct, known) + " % (" +
                     std::to_string(correct) + " of " + std::to_string(known) + " objects)");
        }
        out.both("End of recognition process");
        tools::writeFileAtomically(reportPath, out.text());
        return 0;
    } catch (const tools::ToolError &error) {
        // A failure does not leave at once: the report so far, with the error added, is still
        // written below. This also catches a failed write of the finished report, which is then
        // tried once more.
        session.error(error);
        out.report(error.describe());
        out.both("The recognition process was stopped.");
    } catch (const std::exception &error) {
        const tools::ToolError failure(std::string("the recognition failed: ") + error.what(),
                                       dataPath);
        session.error(failure);
        out.report(failure.describe());
    }
    try {
        tools::writeFileAtomically(reportPath, out.text());
    } catch (const tools::ToolError &error) {
        // With no report file to write to, the session is the only place left for this error. The
        // exit code is 1 whether or not the report could be written.
        session.error(error);
    }
    return 1;
}

} // namespace kova
