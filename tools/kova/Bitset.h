#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kova {

// Counting bits is most of a rule search's work: these use the processor's population-count
// instruction where it has one.
int popcount(const std::uint64_t *words, std::size_t count);
int popcountAnd(const std::uint64_t *a, const std::uint64_t *b, std::size_t count);
// The bits of cover & bits that are also in each of the three sets, added to counts.
void popcountWithin(const std::uint64_t *cover, const std::uint64_t *bits,
                    const std::uint64_t *const sets[3], std::size_t count, int counts[3]);

// A fixed-size set of example indexes.
class Bitset
{
public:
    Bitset() = default;
    explicit Bitset(std::size_t size, bool value = false)
        : m_size(size)
        , m_words((size + 63) / 64, value ? ~std::uint64_t(0) : 0)
    {
        trim();
    }

    std::size_t size() const { return m_size; }
    bool test(std::size_t i) const { return (m_words[i / 64] >> (i % 64)) & 1; }
    void set(std::size_t i) { m_words[i / 64] |= std::uint64_t(1) << (i % 64); }
    void reset(std::size_t i) { m_words[i / 64] &= ~(std::uint64_t(1) << (i % 64)); }

    Bitset &operator&=(const Bitset &other)
    {
        for (std::size_t w = 0; w < m_words.size(); ++w)
            m_words[w] &= other.m_words[w];
        return *this;
    }
    Bitset &operator|=(const Bitset &other)
    {
        for (std::size_t w = 0; w < m_words.size(); ++w)
            m_words[w] |= other.m_words[w];
        return *this;
    }
    Bitset operator&(const Bitset &other) const
    {
        Bitset result(*this);
        result &= other;
        return result;
    }
    Bitset without(const Bitset &other) const
    {
        Bitset result(*this);
        for (std::size_t w = 0; w < m_words.size(); ++w)
            result.m_words[w] &= ~other.m_words[w];
        return result;
    }
    int count() const { return popcount(m_words.data(), m_words.size()); }
    int countAnd(const Bitset &other) const
    {
        return popcountAnd(m_words.data(), other.m_words.data(), m_words.size());
    }
    bool any() const
    {
        for (std::uint64_t word : m_words) {
            if (word)
                return true;
        }
        return false;
    }
    bool operator==(const Bitset &other) const = default;
    const std::vector<std::uint64_t> &words() const { return m_words; }

private:
    void trim()
    {
        if (m_size % 64 && !m_words.empty())
            m_words.back() &= (std::uint64_t(1) << (m_size % 64)) - 1;
    }

    std::size_t m_size = 0;
    std::vector<std::uint64_t> m_words;
};

} // namespace kova
