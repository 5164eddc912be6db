#include "Bitset.h"

#include <bit>

// Chosen when the program starts, so that one build runs on processors without the
// instruction too.
#if defined(__x86_64__) && defined(__linux__) && (defined(__GNUC__) || defined(__clang__))
#define KOVA_POPCOUNT_VERSIONS __attribute__((target_clones("popcnt", "default")))
#else
#define KOVA_POPCOUNT_VERSIONS
#endif

namespace kova {

KOVA_POPCOUNT_VERSIONS int popcount(const std::uint64_t *words, std::size_t count)
{
    int total = 0;
    for (std::size_t w = 0; w < count; ++w)
        total += std::popcount(words[w]);
    return total;
}

KOVA_POPCOUNT_VERSIONS int popcountAnd(const std::uint64_t *a, const std::uint64_t *b,
                                       std::size_t count)
{
    int total = 0;
    for (std::size_t w = 0; w < count; ++w)
        total += std::popcount(a[w] & b[w]);
    return total;
}

KOVA_POPCOUNT_VERSIONS void popcountWithin(const std::uint64_t *cover, const std::uint64_t *bits,
                                           const std::uint64_t *const sets[3], std::size_t count,
                                           int counts[3])
{
    for (std::size_t w = 0; w < count; ++w) {
        const std::uint64_t both = cover[w] & bits[w];
        counts[0] += std::popcount(both & sets[0][w]);
        counts[1] += std::popcount(both & sets[1][w]);
        counts[2] += std::popcount(both & sets[2][w]);
    }
}

} // namespace kova
