#include "SignificanceMemo.h"

#include "LearnerMath.h"

#include <cstddef>

namespace kova {

namespace {

constexpr std::size_t maxAnswers = std::size_t(1) << 22;

} // namespace

void SignificanceMemo::reset(int positives, int negatives)
{
    m_positives = positives;
    m_negatives = negatives;
    const std::size_t answers = (std::size_t(positives) + 1) * (std::size_t(negatives) + 1);
    m_answers.assign(positives >= 0 && negatives >= 0 && answers <= maxAnswers ? answers : 0, 0);
}

bool SignificanceMemo::significant(int p, int n)
{
    if (p < 0 || n < 0 || p > m_positives || n > m_negatives || m_answers.empty())
        return computed(p, n);
    std::uint8_t &answer =
        m_answers[std::size_t(p) * (std::size_t(m_negatives) + 1) + std::size_t(n)];
    if (answer == 0)
        answer = computed(p, n) ? 2 : 1;
    return answer == 2;
}

bool SignificanceMemo::computed(int poscov, int negcov) const
{
    const double positives = m_positives;
    const double negatives = m_negatives;
    const double p = poscov;
    const double n = negcov;
    return p / (p + n) > positives / (positives + negatives) &&
           likelihoodRatio(p, n, positives, negatives) >= significance;
}

} // namespace kova
