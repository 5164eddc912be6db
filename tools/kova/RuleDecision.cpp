#include "RuleDecision.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kova {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// The scale of a miss per descriptor: the span of the finite bounds of the group's ranges, or
// the one bound's size.
void measureSpans(ConceptGroup &group, std::size_t descriptors)
{
    std::vector<double> low(descriptors, infinity);
    std::vector<double> high(descriptors, -infinity);
    for (const ConceptRules &target : group.concepts) {
        for (const auto &rule : target.rules) {
            for (const CompiledCondition &c : rule.first.conditions) {
                if (c.descriptor < 0 || !c.range)
                    continue;
                const std::size_t d = std::size_t(c.descriptor);
                for (const double bound : {c.low, c.high}) {
                    if (!std::isfinite(bound))
                        continue;
                    low[d] = std::min(low[d], bound);
                    high[d] = std::max(high[d], bound);
                }
            }
        }
    }
    group.spans.assign(descriptors, 0);
    for (std::size_t d = 0; d < descriptors; ++d) {
        if (std::isfinite(high[d]))
            group.spans[d] = high[d] > low[d] ? high[d] - low[d] : std::fabs(high[d]);
    }
}

const ConceptRules *conceptOf(const ConceptGroup &group, const std::string &value)
{
    for (const ConceptRules &c : group.concepts) {
        if (c.target.value == value)
            return &c;
    }
    return nullptr;
}

// The training objects of each value that the value's own rules leave, from the rule file's
// concept lines; empty when a concept with rules has no such line (rules written by hand).
std::vector<int> objectsLeft(const ConceptGroup &group,
                             const tools::ClassDistribution &distribution,
                             const std::vector<tools::ConceptCoverage> &coverages)
{
    std::vector<int> left;
    for (const tools::ValueCount &count : distribution.counts) {
        const ConceptRules *target = conceptOf(group, count.value);
        if (!target || target->rules.empty()) {
            left.push_back(count.count);
            continue;
        }
        const auto coverage = std::find_if(coverages.begin(), coverages.end(), [&](const auto &c) {
            return c.target == target->target.text();
        });
        if (coverage == coverages.end())
            return {};
        left.push_back(std::max(0, count.count - coverage->covered));
    }
    return left;
}

// An object no rule covers gets the value most frequent among the training objects that the
// rules leave, and a rule it matches nearly must beat how often that value is right there.
// Without the rule file's concept lines, it gets the most frequent value that has no rules,
// or else the most frequent value, judged by its share of all the training objects.
void chooseFallback(ConceptGroup &group, const tools::ClassDistribution &distribution,
                    const std::vector<tools::ConceptCoverage> &coverages)
{
    const std::vector<int> left = objectsLeft(group, distribution, coverages);
    int leftTotal = 0;
    for (int count : left)
        leftTotal += count;
    const auto &counts = distribution.counts;
    std::size_t other = counts.size();
    std::size_t any = counts.size();
    std::size_t mostLeft = counts.size();
    int total = 0;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        const ConceptRules *target = conceptOf(group, counts[i].value);
        if ((!target || target->rules.empty()) &&
            (other == counts.size() || counts[i].count > counts[other].count))
            other = i;
        if (any == counts.size() || counts[i].count > counts[any].count)
            any = i;
        if (leftTotal > 0 && (mostLeft == counts.size() || left[i] > left[mostLeft]))
            mostLeft = i;
        total += counts[i].count;
    }
    if (mostLeft < counts.size()) {
        group.fallback = counts[mostLeft].value;
        group.fallbackShare = double(left[mostLeft]) / leftTotal;
        return;
    }
    const std::size_t chosen = other < counts.size() ? other : any;
    if (chosen >= counts.size() || counts[chosen].count <= 0)
        return;
    group.fallback = counts[chosen].value;
    group.fallbackShare = total > 0 ? double(counts[chosen].count) / total : 0;
}

// How far the object lies outside the rule's ranges, each miss in the span of the bounds that
// the group's rules set for that descriptor. A missing value is no evidence either way.
double missOf(const CompiledRule &rule, const ObjectModel &object, const std::vector<double> &spans)
{
    double miss = 0;
    for (const CompiledCondition &c : rule.conditions) {
        if (c.descriptor < 0 || c.var2 >= 0 || !c.range)
            continue;
        const AttributeValue value = object.value(c.descriptor, 0);
        if (!value.present || std::isnan(value.number))
            continue;
        const double span = spans[std::size_t(c.descriptor)];
        const double outside = std::max({0.0, c.low - value.number, value.number - c.high});
        miss += span > 0 ? outside / span : outside;
    }
    return miss;
}

} // namespace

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
            groups.push_back({target.literal.name, target.literal.text(), {}, "?", 0, {}});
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
        measureSpans(group, world.descriptors().size());
        for (const tools::ClassDistribution &distribution : rules.distributions) {
            if (distribution.descriptor.rfind(group.descriptor + "(", 0) == 0)
                chooseFallback(group, distribution, rules.coverages);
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
    // No rule covers the object: of the rules it nearly matches, those whose share of
    // conditions that hold, times their Laplace accuracy, beats how often the fallback is right
    // there, the one it misses by least decides.
    double bestMatch = 0;
    double bestMiss = infinity;
    for (const ConceptRules &target : group.concepts) {
        for (const auto &[compiled, rule] : target.rules) {
            const double match = compiled.matchShare(object) * laplace(*rule);
            if (match <= group.fallbackShare)
                continue;
            const double miss = missOf(compiled, object, group.spans);
            if (miss > bestMiss || (miss == bestMiss && match <= bestMatch))
                continue;
            best = &target;
            bestMatch = match;
            bestMiss = miss;
        }
    }
    return best ? best->target.value : group.fallback;
}

} // namespace kova
