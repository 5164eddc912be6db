#pragma once

#include <algorithm>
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
        if ((m_size + 1) * 2 > m_slots.size())
            grow();
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = (key ^ (key >> 32)) & mask;; i = (i + 1) & mask) {
            if (m_slots[i] == key)
                return false;
            if (m_slots[i] == 0) {
                m_slots[i] = key;
                ++m_size;
                return true;
            }
        }
    }

private:
    void grow()
    {
        std::vector<std::uint64_t> old(std::max<std::size_t>(1024, m_slots.size() * 2), 0);
        old.swap(m_slots);
        m_size = 0;
        for (std::uint64_t key : old) {
            if (key != 0)
                insert(key);
        }
    }

    std::vector<std::uint64_t> m_slots;
    std::size_t m_size = 0;
    bool m_hasZero = false;
};

} // namespace kova
