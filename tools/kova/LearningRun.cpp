#include "LearningRun.h"

#include "AtomicFile.h"
#include "FailedRun.h"
#include "KovaTexts.h"
#include "NotationReader.h"
#include "ReportWriter.h"
#include "RuleLearner.h"
#include "ToolError.h"
#include "ToolSession.h"
#include "World.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>

namespace kova {

using tools::ReportWriter;

namespace {

std::string onOff(bool flag)
{
    return flag ? "on" : "off";
}

// Stops the run before any learning when there is no concept, no descriptor or no object to work
// with. runLearning calls it right after reading, and the ToolError ends in its first handler.
void checkLearnable(const tools::DataFile &data, const World &world)
{
    if (!data.hasConceptList || data.concepts.empty())
        throw tools::ToolError("the file has no concept_list statement naming a concept",
                               data.path);
    if (data.descriptors.empty())
        throw tools::ToolError("the file declares no descriptor for the rules to use", data.path);
    if (world.objectCount() == 0)
        throw tools::ToolError("the file has no object statement", data.path);
}

void reportParameters(const tools::DataFile &data, ReportWriter &out)
{
    const tools::LearningSettings &s = data.settings;
    out.both("Parameters: maxstar(" + std::to_string(s.maxstar) + "), consistent(" +
             (s.consistent ? "1" : "0") + "), max_ps(" + std::to_string(s.maxPs) + "), recursion(" +
             onOff(s.recursion) + ")");
    out.report("Verbosity: objects " + onOff(s.verbosity[0]) + ", examples " +
               onOff(s.verbosity[1]) + ", clause selection " + onOff(s.verbosity[2]) +
               ", generated clauses " + onOff(s.verbosity[3]) +
               ", clauses consistent and range restricted " + onOff(s.verbosity[4]));
    // An empty list stands for one the file left out: the default for this consistent setting is
    // shown and marked, so the report names the criteria either way.
    out.report("best_lef: " +
               tools::criteriaText(s.bestLef.empty() ? RuleLearner::defaultBestLef(s.consistent)
                                                     : s.bestLef) +
               (s.bestLef.empty() ? " (default)" : ""));
    out.report(
        "ps_lef: " +
        tools::criteriaText(s.psLef.empty() ? RuleLearner::defaultPsLef(s.consistent) : s.psLef) +
        (s.psLef.empty() ? " (default)" : ""));
    for (const tools::StartingAssertion &start : data.starts)
        out.report("Starting assertion at line " + std::to_string(start.line) + " for " +
                   start.target.text());
}

void reportObjects(const World &world, ReportWriter &out)
{
    out.both("Objects (" + std::to_string(world.objectCount()) + "):");
    std::string line = " ";
    for (std::size_t i = 0; i < world.objectCount(); ++i) {
        const std::string &id = world.object(i).id();
        // The name brings a space with it, so a line of several names reaches 79 characters at
        // most: with 70 in the line a name of 8 still fits, and one of 9 starts a new line.
        if (line.size() + id.size() > 78) {
            out.both(line);
            line = " ";
        }
        line += " " + id;
    }
    if (line.size() > 1)
        out.both(line);
}

// The training values of every target descriptor, for the default prediction.
std::string distributionLines(const tools::DataFile &data, const World &world)
{
    std::string text;
    std::vector<std::string> done;
    for (const tools::Condition &target : data.concepts) {
        const std::string &name = target.literal.name;
        // Concepts may name the same descriptor with different values; its distribution is counted
        // and printed just once, under the first of them.
        if (std::find(done.begin(), done.end(), name) != done.end())
            continue;
        done.push_back(name);
        const int d = world.descriptorIndex(name);
        std::vector<std::pair<int, int>> counts; // symbol, count
        for (std::size_t i = 0; i < world.objectCount(); ++i) {
            const AttributeValue value = world.ownValue(d, i);
            if (!value.present || value.symbol < 0)
                continue;
            // Values stay in the order they first turn up among the objects, so a, b, a gives "a
            // 2, b 1".
            auto it = std::find_if(counts.begin(), counts.end(),
                                   [&](const auto &c) { return c.first == value.symbol; });
            if (it == counts.end())
                counts.push_back({value.symbol, 1});
            else
                ++it->second;
        }
        text += "% distribution " + target.literal.text() + ":";
        for (std::size_t i = 0; i < counts.size(); ++i)
            text += std::string(i ? ", " : " ") + world.word(counts[i].first) + " " +
                    std::to_string(counts[i].second);
        text += "\r\n";
    }
    return text;
}

std::string ruleFileText(const tools::DataFile &data, const World &world,
                         const std::vector<ConceptResult> &results)
{
    std::string text = "% Rules learned by " + versionText() + " from " + data.path + "\r\n";
    text += distributionLines(data, world);
    for (const ConceptResult &result : results) {
        text += "\r\n% concept " + result.target.text() + ": " +
                std::to_string(result.rules.size()) + " rules, " + std::to_string(result.covered) +
                " of " + std::to_string(result.positives) + " positives covered\r\n";
        for (const LearnedRule &learned : result.rules) {
            tools::Rule rule;
            rule.head = result.target;
            rule.body = learned.rule.bodyText(world);
            text += "% covers " + std::to_string(learned.positives) + " positive and " +
                    std::to_string(learned.negatives) + " negative training examples\r\n";
            text += rule.text() + "\r\n";
        }
    }
    return text;
}

// The time since `started`, with two decimals.
std::string secondsText(std::chrono::steady_clock::time_point started)
{
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", seconds);
    return text;
}

} // namespace

int runLearning(const std::string &base, tools::ToolSession &session)
{
    const std::string dataPath = base + ".dat";
    const std::string reportPath = base + ".out";
    const std::string rulePath = base + ".rul";
    const auto started = std::chrono::steady_clock::now();
    ReportWriter out(session);
    out.both(versionText() + " learning process");
    out.both("Data file: " + dataPath);
    try {
        tools::DataFile data;
        const World world = World::read(dataPath, data);
        out.report("Data file read in " + secondsText(started) + " s");
        checkLearnable(data, world);
        reportParameters(data, out);
        if (data.settings.verbosity[0])
            reportObjects(world, out);
        out.both("Concepts to learn: " + std::to_string(data.concepts.size()));
        RuleLearner learner(world, data, out);
        std::vector<ConceptResult> results;
        int rules = 0;
        int literals = 0;
        for (const tools::Condition &target : data.concepts) {
            results.push_back(learner.learn(target));
            for (const LearnedRule &rule : results.back().rules) {
                ++rules;
                literals += int(rule.rule.conditions.size());
            }
        }
        tools::writeFileAtomically(rulePath, ruleFileText(data, world, results));
        out.both("Rules: " + std::to_string(rules) + ", literals: " + std::to_string(literals) +
                 ", time: " + secondsText(started) + " s");
        out.both("Rule file: " + rulePath);
        out.both("End of the learning process");
        tools::writeFileAtomically(reportPath, out.text());
        return 0;
    } catch (const std::exception &) {
        // No rule file may outlive a failed run as if it belonged to it.
        tools::removeFile(rulePath);
        return endFailedRun(session, out,
                            {"The learning process was stopped.", "the learning process failed: "},
                            dataPath, reportPath);
    }
}

} // namespace kova
