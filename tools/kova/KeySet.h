#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kova {

// The keys of the rules a search has met. Open addressing: a search meets many thousands of
// rules, and most are met only once.
class KeySet
{
public:
    bool insert(std::uint64_t key)
    {
        if (key == 0) {
            const bool fresh = !m_hasZero;
            m_hasZero = true;
            return fresh;
        }
        if ((m_size + 1) * 4 > m_slots.size() * 3)
            grow();
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = slotOf(key);; i = (i + 1) & mask) {
            if (m_slots[i] == key)
                return false;
            if (m_slots[i] == 0) {
                m_slots[i] = key;
                ++m_size;
                return true;
            }
        }
    }

    // Empties the set, keeping its room: the next search may be as long as the longest so
    // far, and growing rehashes every key met.
    void clear()
    {
        std::size_t slots = std::max<std::size_t>(1024, m_slots.size());
        while (slots * 3 < m_size * 4 + 4)
            slots *= 2;
        if (slots == m_slots.size())
            std::fill(m_slots.begin(), m_slots.end(), 0);
        else
            m_slots.assign(slots, 0);
        m_shift = shiftFor(slots);
        m_size = 0;
        m_hasZero = false;
    }

    // Room for this many keys without growing, taken while the set is empty: growing rehashes
    // every key met, and a long search grows the set many times over.
    void reserve(std::size_t keys)
    {
        if (m_size != 0 || m_hasZero)
            return;
        std::size_t slots = std::max<std::size_t>(1024, m_slots.size());
        while (slots * 3 < keys * 4 + 4)
            slots *= 2;
        if (slots != m_slots.size()) {
            m_slots.assign(slots, 0);
            m_shift = shiftFor(slots);
        }
    }

    // The set outgrows the caches in a long search: a key's slot is asked for ahead of its
    // insert, while other keys are inserted.
    void prefetch(std::uint64_t key) const
    {
#if defined(__GNUC__) || defined(__clang__)
        if (!m_slots.empty())
            __builtin_prefetch(m_slots.data() + slotOf(key));
#else
        (void)key;
#endif
    }

private:
    std::size_t slotOf(std::uint64_t key) const
    {
        // Keys combine the hashes of their conditions, so their low bits alone cluster.
        return std::size_t((key * 0x9E3779B97F4A7C15ULL) >> m_shift);
    }

    // The top bits of the product pick one of slots (a power of two) slots.
    static int shiftFor(std::size_t slots)
    {
        return 64 - std::countr_zero(slots);
    }

    void grow()
    {
        std::vector<std::uint64_t> old(std::max<std::size_t>(1024, m_slots.size() * 2), 0);
        old.swap(m_slots);
        m_shift = shiftFor(m_slots.size());
        m_size = 0;
        for (std::uint64_t key : old) {
            if (key != 0)
                insert(key);
        }
    }

    std::vector<std::uint64_t> m_slots;
    std::size_t m_size = 0;
    int m_shift = 64;
    bool m_hasZero = false;
};

} // namespace kova
