#pragma once

#include "kova/CompiledRule.h"
#include "kova/World.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Counting which objects rules cover, many rules on many objects at once, with the
// recognition's own test of each condition.
namespace rules {

// One bit per object of a world, in its order.
using ObjectBits = std::vector<std::uint64_t>;

ObjectBits noObjects(std::size_t objects);
void addObject(ObjectBits &bits, std::size_t object);
std::size_t objectsInBoth(const ObjectBits &a, const ObjectBits &b);
std::size_t objectsIn(const ObjectBits &bits);

// Runs work(i) for every i below count, spread over the machine's cores.
void forEachIndex(std::size_t count, const std::function<void(std::size_t)> &work);

struct CoveredCount
{
    int positives = 0;
    int negatives = 0;
};

struct RuleToCount
{
    const kova::CompiledRule *rule = nullptr;
    const ObjectBits *positives = nullptr; // the examples of the rule's concept with its value
    const ObjectBits *examples = nullptr;  // all examples of the rule's concept
};

// The positive and negative examples each rule covers: the objects for which
// CompiledRule::covers holds. A rule on the object's own descriptors is the conjunction of its
// conditions, each tested once per object and shared between the rules that have it; any
// other rule is tested object by object.
std::vector<CoveredCount> countCovered(const kova::World &world,
                                       const std::vector<RuleToCount> &rules);

} // namespace rules
