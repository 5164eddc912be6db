#include "RuleDecision.h"

#include <algorithm>

namespace kova {

double laplace(const tools::Rule &rule)
{
    if (rule.positives < 0 || rule.negatives < 0)
        return 0.5;
    return (rule.positives + 1.0) / (rule.positives + rule.negatives + 2.0);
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

} // namespace kova
