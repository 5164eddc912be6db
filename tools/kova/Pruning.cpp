#include "RuleLearner.h"

#include "LearnerMath.h"
#include "ReportWriter.h"

#include <algorithm>
#include <cmath>

namespace kova {

using tools::DescriptorKind;

namespace {

// The share of the examples a rule's search with consistent(0) keeps aside, in thirds.
constexpr int heldOutThirds = 1;

// log2 of n choose k: the bits to tell which k of n things are meant.
double log2Choose(double n, double k)
{
    if (k <= 0 || k >= n)
        return 0;
    return (std::lgamma(n + 1) - std::lgamma(k + 1) - std::lgamma(n - k + 1)) / std::log(2.0);
}

// The bits a rule saves in pointing out mistakes: before it, which of the `rest` examples are
// the `positives` left; with it, which of the rest it leaves are positives and which of those
// it covers are negatives.
double bitsSaved(double p, double n, double positives, double rest)
{
    return log2Choose(rest, positives) -
           (log2Choose(rest - p - n, positives - p) + log2Choose(p + n, n));
}

} // namespace

RuleLearner::Candidate RuleLearner::withRangeOpened(const Candidate &rule, std::size_t index,
                                                    bool openLow) const
{
    Candidate wider = rule;
    CompiledCondition &c = wider.rule.conditions[index];
    wider.key -= conditionKey(c);
    (openLow ? c.low : c.high) = openLow ? -infinity : infinity;
    wider.key += conditionKey(c);
    wider.cover = coverOf(wider.rule);
    return wider;
}

RuleLearner::Split RuleLearner::splitFor(const Bitset &uncovered)
{
    Split split;
    split.grow = Bitset(m_examples.size(), true);
    if (m_data.settings.consistent)
        return split;
    // Each class of example is shuffled on its own, so that both parts keep its share.
    auto holdOut = [&](const Bitset &members) {
        std::vector<std::size_t> indexes;
        for (std::size_t e = 0; e < members.size(); ++e) {
            if (members.test(e))
                indexes.push_back(e);
        }
        for (std::size_t i = indexes.size(); i > 1; --i)
            std::swap(indexes[i - 1], indexes[nextRandom(m_random) % i]);
        std::size_t held = indexes.size() * heldOutThirds / 3;
        if (held == 0 && indexes.size() >= 2)
            held = 1;
        for (std::size_t i = 0; i < held; ++i)
            split.grow.reset(indexes[i]);
        return held;
    };
    split.heldOut = holdOut(uncovered) > 0;
    holdOut(m_negative);
    return split;
}

RuleLearner::Search RuleLearner::searchOn(const Bitset &uncovered, const Bitset &within) const
{
    Search search;
    search.uncovered = uncovered & within;
    search.positives = m_positive & within;
    search.negatives = m_negative & within;
    search.uncoveredCount = search.uncovered.count();
    search.negativeCount = search.negatives.count();
    return search;
}

// Widens the rule one step at a time, each time by the step that makes it best on the
// held-out examples: dropping a condition, as long as the rule gets no worse there, or opening
// one side of a range closed on both sides, only when the rule gets better there. Any
// condition on the head's own variable may go but the first `kept`; a condition through a
// related part only from the end, so that every variable is still brought in before it is
// used. Then every bound that keeps out no negative example at all is opened.
double RuleLearner::pruned(Candidate &rule, const Bitset &positives, const Bitset &negatives,
                           const Bitset &uncovered, double base, int minLiterals, std::size_t kept,
                           int &p, int &n) const
{
    const std::size_t least = std::size_t(std::max(1, minLiterals));
    // The majority's rules decide only against other values' rules: there a rule's precision
    // counts, not its reach.
    auto worthFrom = [&](int covered, int wrong) {
        if (m_majority)
            return (covered + 1.0) / (covered + wrong + 2.0);
        return covered - base * (covered + wrong);
    };
    auto worthOf = [&](const Candidate &c, int &covered, int &wrong) {
        covered = c.cover.countAnd(positives);
        wrong = c.cover.countAnd(negatives);
        return worthFrom(covered, wrong);
    };
    // The same worth over every example the search had, the ones it grew on too.
    auto worthOnAll = [&](const Candidate &c) {
        return worthFrom(c.cover.countAnd(uncovered), c.cover.countAnd(m_negative));
    };
    double worth = worthOf(rule, p, n);
    const auto &conditions = rule.rule.conditions;
    const bool onHead = std::all_of(conditions.begin(), conditions.end(),
                                    [](const auto &c) { return c.var == 0 && c.var2 < 0; });
    for (;;) {
        const std::size_t length = rule.rule.conditions.size();
        double bestWorth = -infinity;
        Candidate best;
        int bestP = 0;
        int bestN = 0;
        bool bestIsWider = false;
        auto consider = [&](Candidate &&other, bool wider) {
            int covered = 0;
            int wrong = 0;
            const double w = worthOf(other, covered, wrong);
            if (w > bestWorth) {
                bestWorth = w;
                best = std::move(other);
                bestP = covered;
                bestN = wrong;
                bestIsWider = wider;
            }
        };
        const std::size_t first = onHead ? kept : std::max(kept, length - 1);
        if (length > least) {
            for (std::size_t k = length; k-- > first;)
                consider(withoutCondition(rule, k), false);
        }
        // A range closed on both sides was cut to fit the examples it grew on. Opening a side
        // keeps the condition's count, so unlike a drop it must earn its place: at a tie the
        // held-out examples cannot tell the wider range from the fitted one, and what it
        // gains there must outweigh what it loses on the examples it grew on.
        for (std::size_t k = kept; k < length; ++k) {
            const CompiledCondition &c = rule.rule.conditions[k];
            if (!c.range || !std::isfinite(c.low) || !std::isfinite(c.high))
                continue;
            for (const bool openLow : {true, false}) {
                Candidate wider = withRangeOpened(rule, k, openLow);
                if (worthOnAll(wider) >= worthOnAll(rule))
                    consider(std::move(wider), true);
            }
        }
        if (bestWorth == -infinity || bestWorth < worth || (bestIsWider && bestWorth == worth))
            break;
        worth = bestWorth;
        rule = std::move(best);
        p = bestP;
        n = bestN;
    }
    openIdleBounds(rule, kept);
    return worthOf(rule, p, n);
}

// A bound that keeps out only positives (often ones earlier rules cover, which the search
// does not count) narrows the rule for nothing; it is opened, except in the first `kept`
// conditions.
void RuleLearner::openIdleBounds(Candidate &rule, std::size_t kept) const
{
    for (std::size_t k = kept; k < rule.rule.conditions.size(); ++k) {
        for (const bool openLow : {true, false}) {
            const CompiledCondition &c = rule.rule.conditions[k];
            if (!c.range || !std::isfinite(c.low) || !std::isfinite(c.high))
                continue;
            Candidate wider = withRangeOpened(rule, k, openLow);
            if (wider.cover.countAnd(m_negative) == rule.cover.countAnd(m_negative))
                rule = std::move(wider);
        }
    }
}

bool RuleLearner::pruneAndJudge(std::vector<Candidate> &star, const Bitset &uncovered,
                                const Split &split, int minLiterals, std::size_t kept,
                                Candidate &chosen, int &evidence)
{
    const Bitset positives = uncovered.without(split.grow);
    const Bitset negatives = m_negative.without(split.grow);
    // Conditions are dropped while the rule stays right on at least half of the held-out
    // examples it covers, and on no smaller share than that of the positives among them.
    const double heldOut = positives.count() + negatives.count();
    const double share = heldOut > 0 ? positives.count() / heldOut : 0;
    const double base = std::max(0.5, share);
    // The rule pays for itself when it is right there more often than a guess would be. An
    // object no rule covers is given about the most frequent value, so where no value is
    // frequent (19 diseases) a rule right on a third of its objects still beats leaving them
    // uncovered; with two values, it must be right on more than half.
    const double bar = std::max(m_guessShare, share);
    double bestWorth = -infinity;
    int bestP = 0;
    int bestN = 0;
    for (Candidate &rule : star) {
        int p = 0;
        int n = 0;
        const double worth =
            pruned(rule, positives, negatives, uncovered, base, minLiterals, kept, p, n);
        if (worth > bestWorth) {
            bestWorth = worth;
            bestP = p;
            bestN = n;
            chosen = std::move(rule);
        }
    }
    countOnAll(chosen, uncovered);
    if (m_data.settings.verbosity[2])
        m_out.both("  selected on held-out examples (" + std::to_string(bestP) + " positive, " +
                   std::to_string(bestN) + " negative): " + candidateLine(chosen));
    // On all the examples, too, the rule must stand out from chance.
    const double all = uncovered.count();
    const double others = m_negative.count();
    const double p = chosen.poscov;
    const double n = chosen.negcov;
    const double margin = bestP - bar * (bestP + bestN);
    // Where so few positives are held out that a single one decides, a rule as good there as
    // a guess stands when all the examples bear it out.
    const bool thinTie = positives.count() < thinEvidence && bestP > 0 && margin >= 0;
    // A rule right on a single held-out example, where the held-out part has positives enough
    // to show more, proves little: searched long enough, noise fits that too. It stands only
    // when the mistakes it saves pay for its conditions twice over.
    const bool oneExample =
        bestP + bestN == 1 && positives.count() >= 2 * thinEvidence &&
        bitsSaved(p, n, all, all + others) <= 2 * ruleBits(chosen.rule.conditions.size());
    if (!oneExample && (margin > 0 || thinTie) && p / (p + n) > all / (all + others) &&
        likelihoodRatio(p, n, all, others) >= significance)
        return true;
    evidence = bestP + bestN;
    m_out.report("  on held-out examples the rule covers " + std::to_string(bestP) +
                 " positive and " + std::to_string(bestN) +
                 " negative examples: it does not pay for itself");
    return false;
}

void RuleLearner::countOnAll(Candidate &candidate, const Bitset &uncovered) const
{
    candidate.poscov = candidate.cover.countAnd(uncovered);
    candidate.posiniz = candidate.cover.countAnd(m_positive);
    candidate.negcov = candidate.cover.countAnd(m_negative);
}

// The bits to state a rule of this many conditions: which of the conditions there are to
// choose from it has, half counted, since the rules of a concept often share conditions.
double RuleLearner::ruleBits(std::size_t conditions) const
{
    double choices = 0;
    const auto &descriptors = m_world.descriptors();
    for (std::size_t d = 0; d < descriptors.size(); ++d) {
        if (int(d) == m_indexedHead || !descriptors[d].declared)
            continue;
        if (descriptors[d].kind == DescriptorKind::Relation)
            choices += 1;
        else if (descriptors[d].kind == DescriptorKind::Numeric)
            choices += 2.0 * double(std::max<std::size_t>(1, m_domains[d].sortedValues.size()));
        else
            choices += double(m_domains[d].symbols.size());
    }
    const double k = double(conditions);
    const double n = std::max(choices, k + 1);
    return 0.5 * (2 * std::log2(k + 1) + k * std::log2(n / k) + (n - k) * std::log2(n / (n - k)));
}

// The bits to point out the mistakes of a concept's rules, all but `leftOut` of `covers`: the
// negatives among the examples they cover and the positives among those they leave.
double RuleLearner::exceptionBits(const std::vector<Bitset> &covers, std::size_t leftOut) const
{
    Bitset covered(m_examples.size());
    for (std::size_t i = 0; i < covers.size(); ++i) {
        if (i != leftOut)
            covered |= covers[i];
    }
    const double inside = covered.count();
    const double wrongInside = covered.countAnd(m_negative);
    const double missed = m_positive.count() - covered.countAnd(m_positive);
    return log2Choose(inside, wrongInside) + log2Choose(double(m_examples.size()) - inside, missed);
}

// Beside the concept's other rules a late rule may add too little: one that takes more bits
// to state than it saves in mistakes to point out is left out, the last learned first, and the
// rules are weighed again until none is left out, since each rule left out changes what the
// others save. The first rule, learned from every positive, stays, and so do rules grown from
// a starting assertion.
void RuleLearner::dropCostlyRules(ConceptResult &result, std::size_t seeded) const
{
    std::vector<Bitset> covers;
    for (const LearnedRule &learned : result.rules)
        covers.push_back(coverOf(learned.rule));
    const std::size_t kept = std::max<std::size_t>(seeded, 1);
    bool dropped = false;
    for (bool again = true; again;) {
        again = false;
        for (std::size_t i = result.rules.size(); i-- > kept;) {
            const double with = exceptionBits(covers, covers.size()) +
                                ruleBits(result.rules[i].rule.conditions.size());
            if (exceptionBits(covers, i) > with)
                continue;
            m_out.both("Rule " + std::to_string(result.rules[i].number) +
                       " is left out: it takes more to state than the mistakes it saves");
            result.rules.erase(result.rules.begin() + std::ptrdiff_t(i));
            covers.erase(covers.begin() + std::ptrdiff_t(i));
            dropped = again = true;
        }
    }
    if (!dropped)
        return;
    Bitset covered(m_examples.size());
    for (const Bitset &cover : covers)
        covered |= cover;
    result.covered = covered.countAnd(m_positive);
    m_out.both(std::to_string(result.covered) + "/" + std::to_string(result.positives) +
               " positive examples covered");
}

} // namespace kova
