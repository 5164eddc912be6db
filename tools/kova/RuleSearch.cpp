#include "RuleLearner.h"

#include "KeySet.h"
#include "LearnerMath.h"
#include "ReportWriter.h"

#include <algorithm>

namespace kova {

namespace {

// The cap applies separately to the generated clauses and to the complete ones, so a step can list
// up to 40 clauses.
constexpr std::size_t listedPerStep = 20;

} // namespace

bool RuleLearner::findRule(const Search &search, std::vector<Candidate> &found)
{
    const auto &verbosity = m_data.settings.verbosity;
    const bool consistent = m_data.settings.consistent;
    const std::size_t maxstar = std::size_t(m_data.settings.maxstar);
    const std::size_t maxPs = std::size_t(m_data.settings.maxPs);
    m_seen.clear();
    m_significance.reset(search.uncoveredCount, search.negativeCount);
    const std::vector<KnownCriterion> bestKnown = knownCriteria(m_bestLef);
    const std::vector<KnownCriterion> partialKnown = knownCriteria(m_psLef);
    StepPool &pool = m_pool; // its buffers keep their room from one search to the next
    preparePool(pool, m_seen);
    if (pool.cache)
        pool.cache->beginSearch(search.uncovered, search.positives, search.negatives);
    std::vector<Candidate> star;
    std::vector<Candidate> beam;
    bool literalStart = false;
    if (search.start.empty()) {
        beam.push_back(emptyCandidate());
    } else if (search.startIsClause) {
        Candidate clause = search.start.front();
        score(clause, search);
        const int literals = int(clause.rule.conditions.size());
        if (accepted(literals, clause.poscov, clause.negcov, search))
            star.push_back(clause);
        if (improvable(literals, clause.poscov, clause.negcov, search))
            beam.push_back(clause);
    } else {
        literalStart = true;
    }
    for (int depth = 1; depth <= m_maxDepth && (literalStart || !beam.empty()); ++depth) {
        // One pool for every step: its buffers keep their room from one step to the next.
        pool.proposals.clear();
        pool.built.clear();
        pool.generated = 0;
        if (literalStart) {
            for (const Candidate &start : search.start)
                offerBuilt(start, search, pool);
            literalStart = false;
        } else {
            for (std::size_t b = 0; b < beam.size(); ++b)
                refine(beam[b], int(b), search, pool);
        }
        std::vector<std::size_t> complete;
        std::vector<std::size_t> partial;
        std::size_t listed = 0;
        std::size_t listedComplete = 0;
        std::vector<std::string> details; // listed after the step's summary
        for (std::size_t i = 0; i < pool.proposals.size(); ++i) {
            const Proposal &p = pool.proposals[i];
            const int literals = p.built >= 0
                                     ? int(pool.built[std::size_t(p.built)].rule.conditions.size())
                                     : int(beam[std::size_t(p.parent)].rule.conditions.size()) +
                                           (p.replaced < 0 ? 1 : 0);
            const bool wanted = verbosity[3] && listed < listedPerStep;
            const bool isComplete = accepted(literals, p.poscov, p.negcov, search);
            const bool wantedComplete =
                isComplete && verbosity[4] && listedComplete < listedPerStep;
            if (verbosity[3])
                ++listed;
            if (wanted || wantedComplete) {
                const std::string line = candidateLine(build(p, beam, pool.built));
                if (wanted)
                    details.push_back("    generated: " + line);
                if (wantedComplete) {
                    ++listedComplete;
                    details.push_back("    consistent and range restricted: " + line);
                }
            }
            if (improvable(literals, p.poscov, p.negcov, search) && !(isComplete && consistent))
                partial.push_back(i);
            if (isComplete)
                complete.push_back(i);
        }
        if (verbosity[3] && listed > listedPerStep)
            details.push_back("    ... and " + std::to_string(listed - listedPerStep) +
                              " more generated clauses");

        // Only the criteria ranked by are read, straight into the ranking's columns, in one
        // pass over the proposals.
        std::vector<double> &columns = pool.columns;
        const std::size_t ranked = star.size() + complete.size();
        columns.resize(bestKnown.size() * ranked);
        auto putValues = [&](const std::vector<KnownCriterion> &known, std::size_t size,
                             std::size_t at, const CriterionValues &values) {
            for (std::size_t k = 0; k < known.size(); ++k)
                columns[k * size + at] = values[std::size_t(known[k].id)];
        };
        for (std::size_t j = 0; j < star.size(); ++j)
            putValues(bestKnown, ranked, j, star[j].values);
        for (std::size_t j = 0; j < complete.size(); ++j)
            putValues(bestKnown, ranked, star.size() + j, pool.proposals[complete[j]].values);
        bool starChanged = false;
        std::vector<Candidate> nextStar;
        for (std::size_t chosen : bestByColumns(columns, ranked, bestKnown, maxstar)) {
            if (chosen < star.size()) {
                nextStar.push_back(std::move(star[chosen]));
                continue;
            }
            starChanged = true;
            nextStar.push_back(
                build(pool.proposals[complete[chosen - star.size()]], beam, pool.built));
        }
        columns.resize(partialKnown.size() * partial.size());
        for (std::size_t j = 0; j < partial.size(); ++j)
            putValues(partialKnown, partial.size(), j, pool.proposals[partial[j]].values);
        std::vector<Candidate> nextBeam;
        for (std::size_t chosen : bestByColumns(columns, partial.size(), partialKnown, maxPs))
            nextBeam.push_back(build(pool.proposals[partial[chosen]], beam, pool.built));
        star = std::move(nextStar);
        beam = std::move(nextBeam);
        if (verbosity[3] || verbosity[4])
            m_out.both("  step " + std::to_string(depth) + ": " + std::to_string(pool.generated) +
                       " clauses generated, " + std::to_string(complete.size()) +
                       " consistent and range restricted, " + std::to_string(beam.size()) +
                       " partial kept");
        for (const std::string &line : details)
            m_out.report(line);
        if (star.empty())
            continue;
        int bestPartial = 0;
        for (const Candidate &c : beam)
            bestPartial = std::max(bestPartial, c.poscov);
        int bestStar = 0;
        for (const Candidate &c : star)
            bestStar = std::max(bestStar, c.poscov);
        if (!starChanged || (consistent && star.size() >= maxstar && bestPartial <= bestStar))
            break;
    }
    if (star.empty())
        return false;
    if (verbosity[2]) {
        m_out.report("  star:");
        for (const Candidate &c : star)
            m_out.report("    " + candidateLine(c));
    }
    found = std::move(star);
    return true;
}

// Takes a rule that already has its conditions and cover. The key is checked first, so a rule that
// is not fresh costs no counting.
void RuleLearner::offerBuilt(Candidate candidate, const Search &search, StepPool &pool) const
{
    if (!pool.fresh(candidate.key))
        return;
    score(candidate, search);
    // A negative seed means that no particular example has to be covered.
    if (candidate.poscov == 0 ||
        (search.seed >= 0 && !candidate.cover.test(std::size_t(search.seed))))
        return;
    Proposal proposal;
    // This index must be taken before the candidate is appended below; the candidate is moved last
    // because its fields are read until then.
    proposal.built = int(pool.built.size());
    proposal.key = candidate.key;
    proposal.poscov = candidate.poscov;
    proposal.posiniz = candidate.posiniz;
    proposal.negcov = candidate.negcov;
    proposal.values = candidate.values;
    pool.proposals.push_back(proposal);
    pool.built.push_back(std::move(candidate));
}

// The parents must be the beam the proposal was refined from. A built candidate is returned as a
// copy, so one proposal can be printed, put in the star and put in the beam.
RuleLearner::Candidate RuleLearner::build(const Proposal &proposal,
                                          const std::vector<Candidate> &parents,
                                          const std::vector<Candidate> &built) const
{
    if (proposal.built >= 0)
        return built[std::size_t(proposal.built)];
    Candidate child =
        extended(parents[std::size_t(proposal.parent)], proposal.condition, proposal.replaced);
    // The counts come from the proposal, which spares intersecting the cover with the example sets
    // again.
    child.poscov = proposal.poscov;
    child.posiniz = proposal.posiniz;
    child.negcov = proposal.negcov;
    child.values = proposal.values;
    return child;
}

// The cover must be up to date. poscov counts the positives still uncovered, posiniz all
// positives, those covered by earlier rules included.
void RuleLearner::score(Candidate &c, const Search &search) const
{
    c.posiniz = c.cover.countAnd(search.positives);
    c.poscov = c.cover.countAnd(search.uncovered);
    c.negcov = c.cover.countAnd(search.negatives);
    c.values = valuesOf(c, nullptr, -1, c.poscov, c.posiniz, c.negcov);
}

CriterionValues RuleLearner::valuesOf(const Candidate &parent, const CompiledCondition *added,
                                      int replaced, int poscov, int posiniz, int negcov) const
{
    return valuesFrom(sharesOf(parent, added, replaced), poscov, posiniz, negcov);
}

RuleLearner::Shares RuleLearner::sharesOf(const Candidate &parent, const CompiledCondition *added,
                                          int replaced) const
{
    Shares shares;
    auto add = [&](const CompiledCondition &condition) {
        ++shares.literals;
        shares.cost += 1 + parent.varDepth[std::size_t(condition.var)];
        // Every numeric cut of every refinement comes here: the shares of the domain and of
        // the range, two searches each, are worked out only when a criterion ranks by them.
        if (condition.var2 >= 0 || !m_sharesRanked) {
            shares.domain += 1;
            return;
        }
        const DescriptorDomain &domain = m_domains[condition.descriptor];
        if (!condition.range) {
            const std::size_t values =
                condition.numeric ? domain.sortedValues.size() : domain.symbols.size();
            shares.domain += values == 0 ? 1 : 1.0 / double(values);
            return;
        }
        const auto &v = domain.sortedValues;
        const auto inside = std::upper_bound(v.begin(), v.end(), condition.high) -
                            std::lower_bound(v.begin(), v.end(), condition.low);
        shares.domain +=
            v.empty() ? 1 : double(std::max<std::ptrdiff_t>(inside, 0)) / double(v.size());
        const double span = domain.high - domain.low;
        const double low = std::max(condition.low, domain.low);
        const double high = std::min(condition.high, domain.high);
        shares.range += span > 0 ? std::max(0.0, high - low) / span : 1;
        ++shares.ranges;
    };
    for (std::size_t i = 0; i < parent.rule.conditions.size(); ++i)
        add(int(i) == replaced ? *added : parent.rule.conditions[i]);
    if (added && replaced < 0)
        add(*added);
    return shares;
}

CriterionValues RuleLearner::valuesFrom(const Shares &shares, int poscov, int posiniz, int negcov)
{
    CriterionValues values{};
    const double literals = shares.literals;
    values[Cost] = shares.cost;
    values[Domain] = literals > 0 ? shares.domain / literals : 1;
    values[Numlet] = literals;
    values[Range] = shares.ranges > 0 ? shares.range / shares.ranges : 1;
    setCountValues(values, poscov, posiniz, negcov);
    return values;
}

void RuleLearner::setCountValues(CriterionValues &values, int poscov, int posiniz, int negcov)
{
    const double covered = posiniz + negcov;
    values[Negcov] = negcov;
    values[Perneg] = covered > 0 ? 100.0 * negcov / covered : 100;
    values[Poscov] = poscov;
    values[Posiniz] = posiniz;
}

bool RuleLearner::accepted(int conditions, int poscov, int negcov, const Search &search)
{
    if (conditions == 0 || poscov == 0 || conditions < search.minLiterals)
        return false;
    if (m_data.settings.consistent)
        return negcov == 0;
    return m_significance.significant(poscov, negcov);
}

bool RuleLearner::improvable(int conditions, int poscov, int negcov, const Search &search) const
{
    // A rule without negatives has nothing left to exclude, so it is refined further just to reach
    // the minimum number of literals.
    return poscov > 0 && (negcov > 0 || conditions < search.minLiterals);
}

std::string RuleLearner::candidateLine(const Candidate &c) const
{
    tools::Rule rule;
    rule.head = m_concept;
    rule.body = c.rule.bodyText(m_world);
    std::string text = rule.head.text() + " :- ";
    for (std::size_t i = 0; i < rule.body.size(); ++i)
        text += (i ? ", " : "") + rule.body[i].text();
    if (rule.body.empty())
        text += "true";
    // The positives shown are all those covered, not just the uncovered ones that poscov counts.
    return text + ".  (" + std::to_string(c.posiniz) + " positive, " + std::to_string(c.negcov) +
           " negative)";
}

} // namespace kova
