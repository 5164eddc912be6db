#include "TallyCache.h"

#include <bit>

namespace kova {

namespace {

// A tally unused for this many searches is dropped: the beams have moved on.
constexpr std::uint64_t keptSearches = 16;
// Descriptors of many values make large tallies: no more are kept beyond this many bytes.
constexpr std::size_t keptBytes = std::size_t(64) << 20;

} // namespace

void TallyCache::forget()
{
    m_entries.clear();
    m_coveredSince.clear();
}

void TallyCache::beginSearch(const Bitset &uncovered, const Bitset &positives,
                             const Bitset &negatives)
{
    ++m_search;
    if (!(positives == m_positives && negatives == m_negatives) ||
        uncovered.size() != m_uncovered.size() || uncovered.without(m_uncovered).any()) {
        forget();
        m_positives = positives;
        m_negatives = negatives;
    } else {
        const auto &before = m_uncovered.words();
        const auto &now = uncovered.words();
        for (std::size_t w = 0; w < before.size(); ++w) {
            for (std::uint64_t bits = before[w] & ~now[w]; bits; bits &= bits - 1)
                m_coveredSince.push_back(
                    std::uint32_t(w * 64 + std::size_t(std::countr_zero(bits))));
        }
    }
    m_uncovered = uncovered;
    std::erase_if(m_entries,
                  [&](const auto &entry) { return entry.second.search + keptSearches < m_search; });
}

const Tallies *TallyCache::find(std::uint64_t key, const Bitset &cover, int coverCount,
                                const RowCodes &rows)
{
    const auto at = m_entries.find(key);
    if (at == m_entries.end())
        return nullptr;
    Entry &entry = at->second;
    // Another rule with the same key, or so many examples covered since that counting the
    // rule's own examples again is as cheap.
    if (entry.coverCount != coverCount ||
        m_coveredSince.size() - entry.logged > std::size_t(coverCount)) {
        m_entries.erase(at);
        return nullptr;
    }
    for (std::size_t i = entry.logged; i < m_coveredSince.size(); ++i) {
        const std::size_t row = m_coveredSince[i];
        if (!cover.test(row))
            continue;
        // Still a positive the rule covers, no longer an uncovered one.
        const std::uint8_t *codes = rows.codes + row * rows.columns;
        for (std::size_t c = 0; c < rows.columns; ++c) {
            std::array<int, 3> &tally = entry.tallies[rows.offsets[c] + codes[c]];
            --tally[0];
            ++tally[1];
        }
    }
    entry.logged = m_coveredSince.size();
    entry.search = m_search;
    return &entry.tallies;
}

void TallyCache::store(std::uint64_t key, int coverCount, const Tallies &tallies)
{
    if ((m_entries.size() + 1) * tallies.size() * sizeof(tallies[0]) > keptBytes)
        return;
    Entry &entry = m_entries[key];
    entry.tallies = tallies;
    entry.coverCount = coverCount;
    entry.logged = m_coveredSince.size();
    entry.search = m_search;
}

} // namespace kova
