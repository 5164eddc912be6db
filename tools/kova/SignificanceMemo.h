#pragma once

#include <cstdint>
#include <vector>

namespace kova {

// Whether a rule covering p of a search's `positives` and n of its `negatives` is more precise
// than the search's examples and significantly so (likelihood ratio). A search asks this for
// every refinement it counts, many thousands with the same few counts, and each answer costs
// two logarithms: answers are kept per (p, n) while the table stays small.
class SignificanceMemo
{
public:
    void reset(int positives, int negatives);
    bool significant(int p, int n);

private:
    bool computed(int p, int n) const;

    int m_positives = 0;
    int m_negatives = 0;
    std::vector<std::uint8_t> m_answers; // per p * (negatives + 1) + n: 0 not yet, 1 no, 2 yes
};

} // namespace kova
