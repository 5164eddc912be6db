#pragma once

#include "CompiledRule.h"

#include <cstdint>
#include <limits>

// What the parts of the rule learner share: rule keys, the split's random numbers, the
// significance test.
namespace kova {

inline constexpr double infinity = std::numeric_limits<double>::infinity();
// Likelihood-ratio statistic a rule that may cover negatives must reach (95 % significance).
inline constexpr double significance = 3.84;
// A rule that fails on fewer held-out examples than this may fail by the luck of the split:
// a few more splits are tried before a concept's learning ends.
inline constexpr int thinEvidence = 4;

std::uint64_t mixed(std::uint64_t x);
// Rules with the same conditions in any order get the same key: the sum of the conditions'.
std::uint64_t conditionKey(const CompiledCondition &c);
// The same key in steps, for the many cuts of one condition that differ only in a bound:
// conditionKey(c) == keyWithHigh(keyWithLow(keyBeforeBounds(c), c.low), c.high).
std::uint64_t keyBeforeBounds(const CompiledCondition &c);
std::uint64_t keyWithLow(std::uint64_t beforeBounds, double low);
std::uint64_t keyWithHigh(std::uint64_t withLow, double high);
std::uint64_t ruleKey(const CompiledRule &rule);
std::uint64_t nextRandom(std::uint64_t &state);
double likelihoodRatio(double p, double n, double positives, double negatives);

} // namespace kova
