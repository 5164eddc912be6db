#include "RecognitionRun.h"

#include "AtomicFile.h"
#include "CompiledRule.h"
#include "FailedRun.h"
#include "KovaTexts.h"
#include "NotationReader.h"
#include "ReportWriter.h"
#include "ToolError.h"
#include "ToolSession.h"
#include "World.h"

#include <algorithm>
#include <cstdio>
#include <deque>

namespace kova {

using tools::ReportWriter;

namespace {

struct ConceptRules
{
    tools::Condition target;
    std::vector<std::pair<CompiledRule, const tools::Rule *>> rules;
};

// The concepts that share one descriptor, e.g. play(X)=.yes and play(X)=.no.
struct ConceptGroup
{
    std::string descriptor;
    std::string literal; // play(X)
    std::vector<ConceptRules> concepts;
    std::string fallback;     // prediction for objects no rule covers; "?" when unknown
    double fallbackShare = 0; // the fallback's share of the training objects
};

double laplace(const tools::Rule &rule)
{
    if (rule.positives < 0 || rule.negatives < 0)
        return 0.5;
    return (rule.positives + 1.0) / (rule.positives + rule.negatives + 2.0);
}

std::string percent(int part, int whole)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", whole > 0 ? 100.0 * part / whole : 0.0);
    return text;
}

std::vector<ConceptGroup> groupConcepts(const tools::DataFile &data, const tools::RuleFile &rules,
                                        const World &world)
{
    std::vector<tools::Condition> concepts = data.concepts;
    for (const tools::Rule &rule : rules.rules) {
        const bool known = std::any_of(concepts.begin(), concepts.end(),
                                       [&](const auto &c) { return c.text() == rule.head.text(); });
        if (!known)
            concepts.push_back(rule.head);
    }
    std::vector<ConceptGroup> groups;
    for (const tools::Condition &target : concepts) {
        auto group = std::find_if(groups.begin(), groups.end(), [&](const ConceptGroup &g) {
            return g.descriptor == target.literal.name;
        });
        if (group == groups.end()) {
            groups.push_back({target.literal.name, target.literal.text(), {}, "?"});
            group = groups.end() - 1;
        }
        ConceptRules entry{target, {}};
        for (const tools::Rule &rule : rules.rules) {
            if (rule.head.literal.name == target.literal.name && rule.head.value == target.value)
                entry.rules.push_back({compileRule(rule, world, rules.path), &rule});
        }
        group->concepts.push_back(std::move(entry));
    }
    for (ConceptGroup &group : groups) {
        for (const tools::ClassDistribution &distribution : rules.distributions) {
            if (distribution.descriptor.rfind(group.descriptor + "(", 0) != 0)
                continue;
            int bestOther = 0;
            int bestAny = 0;
            std::string other;
            std::string any;
            for (const tools::ValueCount &count : distribution.counts) {
                const bool learned = std::any_of(
                    group.concepts.begin(), group.concepts.end(), [&](const ConceptRules &c) {
                        return c.target.value == count.value && !c.rules.empty();
                    });
                if (!learned && count.count > bestOther) {
                    bestOther = count.count;
                    other = count.value;
                }
                if (count.count > bestAny) {
                    bestAny = count.count;
                    any = count.value;
                }
            }
            int total = 0;
            for (const tools::ValueCount &count : distribution.counts)
                total += count.count;
            group.fallback = !other.empty() ? other : (!any.empty() ? any : "?");
            const int fallbackCount = !other.empty() ? bestOther : bestAny;
            group.fallbackShare = total > 0 ? double(fallbackCount) / total : 0;
        }
    }
    return groups;
}

// The prediction is one of the group's own strings: a concept's value or the fallback.
const std::string &predict(const ConceptGroup &group, const ObjectModel &object)
{
    const ConceptRules *best = nullptr;
    double bestScore = -1;
    int bestPositives = -1;
    for (const ConceptRules &target : group.concepts) {
        for (const auto &[compiled, rule] : target.rules) {
            const double score = laplace(*rule);
            if (score < bestScore || (score == bestScore && rule->positives <= bestPositives))
                continue;
            if (!compiled.covers(object))
                continue;
            best = &target;
            bestScore = score;
            bestPositives = rule->positives;
        }
    }
    if (best)
        return best->target.value;
    // No rule covers the object: the rule it matches best, by the share of its conditions
    // that hold, decides.
    double bestMatch = 0;
    for (const ConceptRules &target : group.concepts) {
        for (const auto &[compiled, rule] : target.rules) {
            const double match = compiled.matchShare(object) * laplace(*rule);
            if (match <= bestMatch)
                continue;
            best = &target;
            bestMatch = match;
        }
    }
    return best && bestMatch > group.fallbackShare ? best->target.value : group.fallback;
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
    } catch (const std::exception &) {
        return endFailedRun(session, out,
                            {"The recognition process was stopped.", "the recognition failed: "},
                            dataPath, reportPath);
    }
}

} // namespace kova
