/*
 * Hashes conditions and rules into 64-bit keys, computes the likelihood ratio statistic and steps
 * a repeatable random sequence. A condition's key is chained in stages that end with its two
 * bounds, and the same scrambler serves the keys and the random numbers.
 */
#include "LearnerMath.h"

#include <bit>
#include <cmath>

namespace kova {

std::uint64_t mixed(std::uint64_t x)
{
    x += 0x9e3779b97f4a7c15u;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9u;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebu;
    return x ^ (x >> 31);
}

std::uint64_t keyBeforeBounds(const CompiledCondition &c)
{
    std::uint64_t h = mixed(std::uint64_t(c.descriptor + 1));
    h = mixed(h ^ (std::uint64_t(c.var + 1) << 8) ^ (std::uint64_t(c.var2 + 2) << 24));
    h = mixed(h ^ std::uint64_t(c.symbol + 1) ^ (c.range ? std::uint64_t(1) << 40 : 0));
    return mixed(h ^ std::bit_cast<std::uint64_t>(c.number));
}

std::uint64_t keyWithLow(std::uint64_t beforeBounds, double low)
{
    return mixed(beforeBounds ^ std::bit_cast<std::uint64_t>(low));
}

std::uint64_t keyWithHigh(std::uint64_t withLow, double high)
{
    return mixed(withLow ^ std::bit_cast<std::uint64_t>(high));
}

std::uint64_t conditionKey(const CompiledCondition &c)
{
    return keyWithHigh(keyWithLow(keyBeforeBounds(c), c.low), c.high);
}

std::uint64_t ruleKey(const CompiledRule &rule)
{
    std::uint64_t key = 0;
    // Unsigned addition wraps, so a condition's key can be subtracted from the sum and another
    // added, as proposeNumeric does.
    for (const CompiledCondition &c : rule.conditions)
        key += conditionKey(c);
    return key;
}

double likelihoodRatio(double p, double n, double positives, double negatives)
{
    const double covered = p + n;
    const double total = positives + negatives;
    if (covered <= 0 || total <= 0)
        return 0;
    const double expectedP = covered * positives / total;
    const double expectedN = covered * negatives / total;
    double sum = 0;
    // A zero count adds nothing, which also keeps log(0) out. With p = 10, n = 0 and 10 positives
    // and 10 negatives in all, expectedP is 5 and the result is 20 ln 2, about 13.9.
    if (p > 0 && expectedP > 0)
        sum += p * std::log(p / expectedP);
    if (n > 0 && expectedN > 0)
        sum += n * std::log(n / expectedN);
    return 2 * sum;
}

std::uint64_t nextRandom(std::uint64_t &state)
{
    state += 0x9e3779b97f4a7c15u;
    return mixed(state);
}

} // namespace kova
