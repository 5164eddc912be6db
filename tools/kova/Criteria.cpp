#include "Criteria.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kova {

namespace {

constexpr const char *names[CriterionCount] = {"cost",   "domain", "negcov",  "numlet",
                                               "perneg", "poscov", "posiniz", "range"};

// The smallest and the largest value of the column among the candidates (not empty). Kept out
// of line: inlined into the ranking's loop, the compiler keeps the bounds in memory, and each
// step of the loop waits for the last one's store.
[[gnu::noinline]] std::pair<double, double> boundsOf(const double *column,
                                                     const std::vector<std::size_t> &candidates)
{
    double low = column[candidates[0]];
    double high = low;
    for (std::size_t c : candidates) {
        const double value = column[c];
        low = value < low ? value : low;
        high = high < value ? value : high;
    }
    return {low, high};
}

struct BoundsLeft
{
    std::size_t left = 0;
    double low = 0;
    double high = 0;
};

// The same for the candidates not taken, read in place.
[[gnu::noinline]] BoundsLeft boundsLeft(const double *key, const char *taken, std::size_t size)
{
    BoundsLeft bounds;
    std::size_t p = 0;
    while (p < size && taken[p])
        ++p;
    if (p == size)
        return bounds;
    double low = key[p];
    double high = low;
    std::size_t left = 0;
    for (; p < size; ++p) {
        if (taken[p])
            continue;
        const double value = key[p];
        low = value < low ? value : low;
        high = high < value ? value : high;
        ++left;
    }
    return {left, low, high};
}

} // namespace

int criterionId(const std::string &name)
{
    for (int i = 0; i < CriterionCount; ++i) {
        if (name == names[i])
            return i;
    }
    return -1;
}

const char *criterionName(int id)
{
    return names[id];
}

std::string criteriaDefinitions()
{
    return "  cost     the rule's evaluation cost: each condition costs 1 plus the number of\r\n"
           "           relation steps from the head's variable to the variable it tests\r\n"
           "  domain   how much of the descriptors' value domains the conditions admit: the\r\n"
           "           mean over the conditions of the share of the descriptor's observed\r\n"
           "           values that the condition accepts (1 for a relation, 1 for no condition)\r\n"
           "  negcov   negative examples covered\r\n"
           "  numlet   number of conditions (literals) in the rule's body\r\n"
           "  perneg   negatives among the covered examples, in percent of all covered\r\n"
           "           examples (100 when the rule covers nothing)\r\n"
           "  poscov   positive examples covered among those no earlier rule covers\r\n"
           "  posiniz  positive examples covered among all (initial) positives of the concept\r\n"
           "  range    how wide the \" in \" ranges are: the mean over the range conditions of\r\n"
           "           the share of the descriptor's observed span inside the range (1 when\r\n"
           "           the rule has no range)\r\n";
}

std::vector<KnownCriterion> knownCriteria(const std::vector<tools::Criterion> &criteria)
{
    std::vector<KnownCriterion> known;
    for (const tools::Criterion &criterion : criteria) {
        const int id = criterionId(criterion.name);
        if (id >= 0)
            known.push_back({id, &criterion});
    }
    return known;
}

std::vector<std::size_t> bestByCriteria(const std::vector<CriterionValues> &values,
                                        const std::vector<tools::Criterion> &criteria,
                                        std::size_t count)
{
    // Each criterion's values side by side: every round reads one criterion of each candidate
    // left, and a search step ranks many thousands.
    const std::vector<KnownCriterion> known = knownCriteria(criteria);
    std::vector<double> columns;
    columns.reserve(known.size() * values.size());
    for (const KnownCriterion &criterion : known) {
        for (const CriterionValues &v : values)
            columns.push_back(v[std::size_t(criterion.id)]);
    }
    return bestByColumns(columns, values.size(), known, count);
}

std::vector<std::size_t> bestByColumns(std::span<const double> columns, std::size_t size,
                                       const std::vector<KnownCriterion> &known, std::size_t count)
{
    std::vector<const tools::Criterion *> used;
    for (const KnownCriterion &criterion : known)
        used.push_back(criterion.criterion);
    std::vector<std::size_t> chosen;
    if (used.empty()) {
        for (std::size_t i = 0; i < std::min(count, size); ++i)
            chosen.push_back(i);
        return chosen;
    }
    // The first criterion keeps those within its tolerance of the best left; from one round
    // to the next that set only loses what was taken, until the best or the worst value left
    // is taken and its bound moves: only then are all the candidates read again. Few are ever
    // taken, so those left are read in place; the bounds are kept in registers over the loops
    // rather than through references, and each loop does what two did.
    const tools::Criterion &first = *used[0];
    const double *key = columns.data();
    std::vector<char> taken(size, 0);
    std::vector<std::size_t> within; // by the first criterion, in the candidates' order
    std::vector<std::size_t> survivors;
    double best = 0;
    double worst = 0;
    bool boundsMoved = true;
    while (chosen.size() < count) {
        if (boundsMoved) {
            const auto [left, low, high] = boundsLeft(key, taken.data(), size);
            if (left == 0)
                break;
            const bool maximise = first.maximise;
            best = maximise ? high : low;
            worst = maximise ? low : high;
            const double slack = first.tolerance * std::fabs(best - worst) + 1e-9;
            const double bound = maximise ? best - slack : best + slack;
            within.clear();
            for (std::size_t p = 0; p < size; ++p) {
                if (!taken[p] && (maximise ? key[p] >= bound : key[p] <= bound))
                    within.push_back(p);
            }
            boundsMoved = false;
        } else {
            std::erase_if(within, [&](std::size_t p) { return taken[p] != 0; });
        }
        survivors = within;
        for (std::size_t k = 1; k < used.size(); ++k) {
            if (survivors.size() <= 1)
                continue;
            const tools::Criterion &criterion = *used[k];
            const double *column = columns.data() + k * size;
            const auto [low, high] = boundsOf(column, survivors);
            const double slack = criterion.tolerance * (high - low) + 1e-9;
            const bool maximise = criterion.maximise;
            const double bound = maximise ? high - slack : low + slack;
            std::size_t kept = 0;
            for (std::size_t s : survivors) {
                survivors[kept] = s;
                kept += maximise ? !(column[s] < bound) : !(column[s] > bound);
            }
            survivors.resize(kept);
        }
        for (std::size_t s : survivors) {
            taken[s] = 1;
            boundsMoved = boundsMoved || key[s] == best || key[s] == worst;
            if (chosen.size() < count)
                chosen.push_back(s);
        }
    }
    return chosen;
}

} // namespace kova
