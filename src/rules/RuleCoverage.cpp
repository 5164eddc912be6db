#include "rules/RuleCoverage.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <map>
#include <thread>
#include <tuple>

namespace rules {

namespace {

bool onOwnDescriptors(const kova::CompiledRule &rule)
{
    return std::all_of(rule.conditions.begin(), rule.conditions.end(),
                       [](const kova::CompiledCondition &c) {
                           return c.var == 0 && c.var2 < 0 && c.descriptor >= 0;
                       });
}

// What decides whether a condition holds for a value.
using ConditionKey = std::tuple<int, bool, int, bool, double, double, double>;

ConditionKey keyOf(const kova::CompiledCondition &c)
{
    return {c.descriptor, c.range, c.symbol, c.numeric, c.number, c.low, c.high};
}

} // namespace

ObjectBits noObjects(std::size_t objects)
{
    return ObjectBits((objects + 63) / 64, 0);
}

void addObject(ObjectBits &bits, std::size_t object)
{
    bits[object / 64] |= std::uint64_t(1) << (object % 64);
}

std::size_t objectsInBoth(const ObjectBits &a, const ObjectBits &b)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        count += std::size_t(std::popcount(a[i] & b[i]));
    return count;
}

std::size_t objectsIn(const ObjectBits &bits)
{
    return objectsInBoth(bits, bits);
}

void forEachIndex(std::size_t count, const std::function<void(std::size_t)> &work)
{
    const std::size_t threads =
        std::min<std::size_t>(count, std::max(1u, std::thread::hardware_concurrency()));
    std::atomic<std::size_t> next = 0;
    auto worker = [&] {
        for (std::size_t i; (i = next++) < count;)
            work(i);
    };
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < threads; ++t)
        helpers.emplace_back(worker);
    worker();
    for (std::thread &helper : helpers)
        helper.join();
}

std::vector<CoveredCount> countCovered(const kova::World &world,
                                       const std::vector<RuleToCount> &rules)
{
    const std::size_t objects = world.objectCount();
    // Every condition of the rules on the object's own descriptors, once.
    std::map<ConditionKey, std::size_t> conditionIndex;
    std::vector<const kova::CompiledCondition *> conditions;
    for (const RuleToCount &entry : rules) {
        if (!onOwnDescriptors(*entry.rule))
            continue;
        for (const kova::CompiledCondition &condition : entry.rule->conditions) {
            if (conditionIndex.emplace(keyOf(condition), conditions.size()).second)
                conditions.push_back(&condition);
        }
    }
    std::vector<ObjectBits> holding(conditions.size());
    forEachIndex(conditions.size(), [&](std::size_t c) {
        const kova::CompiledCondition &condition = *conditions[c];
        ObjectBits bits = noObjects(objects);
        for (std::size_t i = 0; i < objects; ++i) {
            if (condition.holdsFor(world.ownValue(condition.descriptor, i)))
                addObject(bits, i);
        }
        holding[c] = std::move(bits);
    });

    std::vector<CoveredCount> counts(rules.size());
    forEachIndex(rules.size(), [&](std::size_t r) {
        const RuleToCount &entry = rules[r];
        ObjectBits covered = *entry.examples;
        if (onOwnDescriptors(*entry.rule)) {
            for (const kova::CompiledCondition &condition : entry.rule->conditions) {
                const ObjectBits &bits = holding[conditionIndex.at(keyOf(condition))];
                for (std::size_t w = 0; w < covered.size(); ++w)
                    covered[w] &= bits[w];
            }
        } else {
            for (std::size_t i = 0; i < objects; ++i) {
                if ((covered[i / 64] >> (i % 64) & 1) && !entry.rule->covers(world.object(i)))
                    covered[i / 64] &= ~(std::uint64_t(1) << (i % 64));
            }
        }
        const std::size_t positives = objectsInBoth(covered, *entry.positives);
        counts[r] = {int(positives), int(objectsIn(covered) - positives)};
    });
    return counts;
}

} // namespace rules
