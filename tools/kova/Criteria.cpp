#include "Criteria.h"

#include <algorithm>
#include <cmath>

namespace kova {

namespace {

constexpr const char *names[CriterionCount] = {"cost",   "domain", "negcov",  "numlet",
                                               "perneg", "poscov", "posiniz", "range"};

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
    // is taken and its bound moves: only then is the whole pool read again.
    const tools::Criterion &first = *used[0];
    const double *key = columns.data();
    std::vector<char> taken(size, 0);
    std::vector<std::size_t> pool(size);
    for (std::size_t i = 0; i < size; ++i)
        pool[i] = i;
    std::vector<std::size_t> within; // of the pool, by the first criterion, in pool order
    std::vector<std::size_t> survivors;
    double best = 0;
    double worst = 0;
    bool boundsMoved = true;
    while (chosen.size() < count) {
        if (boundsMoved) {
            std::erase_if(pool, [&](std::size_t p) { return taken[p] != 0; });
            if (pool.empty())
                break;
            best = worst = key[pool[0]];
            for (std::size_t p : pool) {
                best = first.maximise ? std::max(best, key[p]) : std::min(best, key[p]);
                worst = first.maximise ? std::min(worst, key[p]) : std::max(worst, key[p]);
            }
            const double slack = first.tolerance * std::fabs(best - worst) + 1e-9;
            within.clear();
            for (std::size_t p : pool) {
                if (first.maximise ? key[p] >= best - slack : key[p] <= best + slack)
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
            double low = column[survivors[0]];
            double high = low;
            for (std::size_t s : survivors) {
                low = std::min(low, column[s]);
                high = std::max(high, column[s]);
            }
            const double slack = criterion.tolerance * (high - low) + 1e-9;
            if (criterion.maximise)
                std::erase_if(survivors, [&](std::size_t s) { return column[s] < high - slack; });
            else
                std::erase_if(survivors, [&](std::size_t s) { return column[s] > low + slack; });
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
