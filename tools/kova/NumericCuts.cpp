#include "RuleLearner.h"

#include "LearnerMath.h"
#include "NumericCuts.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <span>

namespace kova {

using tools::DescriptorKind;

namespace {

constexpr std::size_t maxThresholds = 48;

} // namespace

// The cut between two neighbouring values: their midpoint, with as few decimals as keep it
// within a thousandth of the gap, so that a rule reads 1.7 and not 1.7000000000000002. Every
// boundary of every refinement gets one: no text formatting here.
double cutBetween(double below, double above)
{
    const double middle = below + (above - below) / 2;
    const double slack = (above - below) / 1000;
    double scale = 1;
    for (int decimals = 0; decimals <= 22 && std::fabs(middle) * scale < 1e15; ++decimals) {
        // An integer divided by an exact power of ten is the double nearest that decimal.
        const double shorter = std::round(middle * scale) / scale;
        if (std::fabs(shorter - middle) <= slack && shorter > below && shorter < above)
            return shorter;
        scale *= 10;
    }
    return middle;
}

void RuleLearner::prepareDomains()
{
    const auto &descriptors = m_world.descriptors();
    m_domains.assign(descriptors.size(), {});
    for (std::size_t d = 0; d < descriptors.size(); ++d) {
        if (descriptors[d].kind == DescriptorKind::Relation)
            continue;
        DescriptorDomain &domain = m_domains[d];
        std::set<int> seen;
        for (std::size_t o = 0; o < m_world.objectCount(); ++o) {
            const ObjectModel object = m_world.object(o);
            for (int e = 0; e < object.entityCount(); ++e) {
                const AttributeValue value = object.value(int(d), e);
                if (!value.present)
                    continue;
                if (value.symbol >= 0 && seen.insert(value.symbol).second)
                    domain.symbols.push_back(value.symbol);
                if (!std::isnan(value.number))
                    domain.sortedValues.push_back(value.number);
            }
        }
        for (int symbol : domain.symbols) {
            CompiledCondition equal;
            equal.descriptor = int(d);
            equal.symbol = symbol;
            domain.symbolKeys.push_back(conditionKey(equal));
        }
        std::sort(domain.sortedValues.begin(), domain.sortedValues.end());
        domain.sortedValues.erase(
            std::unique(domain.sortedValues.begin(), domain.sortedValues.end()),
            domain.sortedValues.end());
        const auto &v = domain.sortedValues;
        if (v.empty())
            continue;
        domain.low = v.front();
        domain.high = v.back();
        std::vector<double> cuts;
        for (std::size_t i = 1; i < v.size(); ++i)
            cuts.push_back(cutBetween(v[i - 1], v[i]));
        if (cuts.size() > maxThresholds) {
            std::vector<double> sampled;
            for (std::size_t i = 0; i < maxThresholds; ++i)
                sampled.push_back(cuts[(i * cuts.size()) / maxThresholds]);
            cuts = sampled;
        }
        domain.thresholds = cuts;
    }
}

// Every cut between neighbouring values of the examples the parent covers, counted in one pass
// over the examples in the order of their values.
void RuleLearner::proposeNumeric(const Candidate &parent, int parentIndex, int descriptor,
                                 int existing, const Search &search, StepPool &pool) const
{
    const DescriptorDomain &domain = m_domains[descriptor];
    CompiledCondition base;
    base.descriptor = descriptor;
    base.range = true;
    if (existing >= 0) {
        base = parent.rule.conditions[std::size_t(existing)];
        if (!base.range)
            return;
    }
    // The points are written into the buffer's room, its size only ever grows: a pass writes
    // every example and counts only those it keeps, rather than branching on each.
    std::vector<ValuePoint> &buffer = pool.points;
    std::size_t kept = 0;
    Tally total;
    auto keep = [&](double value, unsigned tag) {
        const Tally counts{int(tag & 1), int((tag >> 1) & 1), int((tag >> 2) & 1)};
        total.poscov += counts.poscov;
        total.posiniz += counts.posiniz;
        total.negcov += counts.negcov;
        buffer[kept] = {value, counts};
        kept += tag != 0; // tag 0: not covered, or held out
    };
    if (pool.sparse) {
        // The few examples the parent covers, sorted here, rather than a pass over them all.
        if (buffer.size() < pool.rows.size())
            buffer.resize(pool.rows.size());
        for (std::size_t k = 0; k < pool.rows.size(); ++k) {
            const double value = domain.numbers[pool.rows[k]];
            keep(value, std::isnan(value) ? 0 : pool.tags[k] & 7);
        }
        std::stable_sort(
            buffer.begin(), buffer.begin() + std::ptrdiff_t(kept),
            [](const ValuePoint &a, const ValuePoint &b) { return a.value < b.value; });
    } else if (!domain.fewValues.empty()) {
        // One point for each value, counted over the value's examples a word at a time.
        if (buffer.size() < domain.fewValues.size())
            buffer.resize(domain.fewValues.size());
        const std::uint64_t *const sets[3] = {search.uncovered.words().data(),
                                              search.positives.words().data(),
                                              search.negatives.words().data()};
        for (std::size_t v = 0; v < domain.fewValues.size(); ++v) {
            int known[3] = {0, 0, 0};
            const Bitset &bits = domain.fewValueBits[v];
            popcountWithin(parent.cover.words().data(), bits.words().data(), sets,
                           bits.words().size(), known);
            const unsigned any = (known[0] | known[1] | known[2]) != 0 ? 1 : 0;
            total.poscov += known[0];
            total.posiniz += known[1];
            total.negcov += known[2];
            buffer[kept] = {domain.fewValues[v], {known[0], known[1], known[2]}};
            kept += any;
        }
    } else {
        // The examples with a number are in the order of their values already.
        if (buffer.size() < domain.sortedByValue.size())
            buffer.resize(domain.sortedByValue.size());
        const std::uint8_t *tags = pool.exampleTags.data();
        const double *numbers = domain.numbers.data();
        for (int e : domain.sortedByValue)
            keep(numbers[e], tags[e]);
    }
    const std::span<const ValuePoint> points(buffer.data(), kept);
    const bool seeded = search.seed >= 0;
    const double seedValue = seeded && parent.cover.test(std::size_t(search.seed))
                                 ? domain.numbers[std::size_t(search.seed)]
                                 : std::numeric_limits<double>::quiet_NaN();
    // The cuts differ only in one bound: the key of the rest is worked out once.
    const std::uint64_t beforeBounds = keyBeforeBounds(base);
    const std::uint64_t upperStage = keyWithLow(beforeBounds, base.low);
    const std::uint64_t ruleStage =
        parent.key - (existing >= 0 ? conditionKey(base) : std::uint64_t(0));
    std::vector<CutOffer> &cuts = pool.cuts;
    cuts.clear();
    auto queue = [&](double low, double high, std::uint64_t key, const Tally &counts) {
        // A rule met again is counted the same: one that is dropped here needs no place
        // among the rules met, which a search over many cuts fills fast.
        ++pool.generated;
        if (counts.poscov == 0 || (seeded && !(seedValue >= low && seedValue <= high)))
            return;
        cuts.push_back({low, high, ruleStage + key, counts});
    };
    Tally below;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        below.poscov += points[i].counts.poscov;
        below.posiniz += points[i].counts.posiniz;
        below.negcov += points[i].counts.negcov;
        if (!(points[i].value < points[i + 1].value))
            continue;
        const double cut = cutBetween(points[i].value, points[i + 1].value);
        queue(base.low, cut, keyWithHigh(upperStage, cut), below);
        queue(cut, base.high, keyWithHigh(keyWithLow(beforeBounds, cut), base.high),
              {total.poscov - below.poscov, total.posiniz - below.posiniz,
               total.negcov - below.negcov});
    }
    // Looked up in order, each slot asked for a few cuts ahead of its test.
    constexpr std::size_t ahead = 8;
    // Unless a criterion ranks by the shares of the domain or the range, the cuts differ in
    // their counts alone.
    const Shares shares = sharesOf(parent, &base, existing);
    // Copied whole into place: cheaper than a proposal cleared and then filled in.
    Proposal model;
    model.parent = parentIndex;
    model.condition = base;
    model.replaced = existing;
    if (!m_sharesRanked)
        model.values = valuesFrom(shares, 0, 0, 0); // the counts' values are set for each cut
    for (std::size_t k = 0; k < std::min(ahead, cuts.size()); ++k)
        pool.seen->prefetch(cuts[k].key);
    for (std::size_t k = 0; k < cuts.size(); ++k) {
        if (k + ahead < cuts.size())
            pool.seen->prefetch(cuts[k + ahead].key);
        const CutOffer &cut = cuts[k];
        if (!pool.seen->insert(cut.key))
            continue;
        Proposal &proposal = pool.proposals.emplace_back(model);
        proposal.condition.low = cut.low;
        proposal.condition.high = cut.high;
        proposal.key = cut.key;
        proposal.poscov = cut.counts.poscov;
        proposal.posiniz = cut.counts.posiniz;
        proposal.negcov = cut.counts.negcov;
        if (m_sharesRanked)
            proposal.values = valuesOf(parent, &proposal.condition, existing, proposal.poscov,
                                       proposal.posiniz, proposal.negcov);
        else
            setCountValues(proposal.values, proposal.poscov, proposal.posiniz, proposal.negcov);
    }
}

} // namespace kova
