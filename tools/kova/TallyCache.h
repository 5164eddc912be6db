#pragma once

#include "Bitset.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace kova {

// Per value of each coded descriptor: the uncovered, the other positive and the negative
// examples a rule covers that have the value.
using Tallies = std::vector<std::array<int, 3>>;

// The example codes the tallies are made of: per example `columns` codes side by side, the
// codes of column c counted from `offsets[c]`.
struct RowCodes
{
    const std::uint8_t *codes = nullptr;
    std::size_t columns = 0;
    const std::size_t *offsets = nullptr;
};

// The tallies of the rules searched for one rule, kept for the next rule's search, where the
// same rules come back as parents. That holds while every search counts the same positives
// and negatives and only the uncovered positives shrink (every rule is grown on all the
// examples): a kept tally is then brought up to date by the examples covered since.
class TallyCache
{
public:
    // A new search on these sets. Anything else than fewer uncovered positives of the same
    // positives and negatives forgets every tally.
    void beginSearch(const Bitset &uncovered, const Bitset &positives, const Bitset &negatives);
    // The tallies of the rule with this key and cover, up to date; null when none are kept.
    const Tallies *find(std::uint64_t key, const Bitset &cover, int coverCount,
                        const RowCodes &rows);
    void store(std::uint64_t key, int coverCount, const Tallies &tallies);

private:
    struct Entry
    {
        Tallies tallies;
        int coverCount = 0;
        std::size_t logged = 0;   // the examples of the log already taken off
        std::uint64_t search = 0; // the last search that used it
    };

    void forget();

    std::unordered_map<std::uint64_t, Entry> m_entries;
    std::vector<std::uint32_t> m_coveredSince; // examples no longer uncovered, in order
    Bitset m_uncovered;
    Bitset m_positives;
    Bitset m_negatives;
    std::uint64_t m_search = 0;
};

} // namespace kova
