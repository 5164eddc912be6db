#include "RuleLearner.h"

#include "LearnerMath.h"

#include <algorithm>
#include <bit>

namespace kova {

namespace {

// A parent covering fewer than one example in this many has its refinements counted over the
// examples it covers.
constexpr std::size_t sparseShare = 16;

} // namespace

using tools::DescriptorKind;

// The rule without conditions, from which a search can start: it covers all examples, as nothing
// excludes any. Variable 0 is the head's variable, at depth 0; names, types and depths are
// parallel arrays indexed by variable.
RuleLearner::Candidate RuleLearner::emptyCandidate() const
{
    Candidate candidate;
    candidate.rule.varNames.push_back(m_concept.literal.args[0]);
    candidate.varTypes.push_back(m_world.objectType());
    candidate.varDepth.push_back(0);
    candidate.cover = Bitset(m_examples.size(), true);
    return candidate;
}

Bitset RuleLearner::conditionBits(const CompiledCondition &condition) const
{
    const DescriptorDomain &domain = m_domains[condition.descriptor];
    if (!condition.range && !condition.numeric) {
        const auto at = std::find(domain.symbols.begin(), domain.symbols.end(), condition.symbol);
        if (at == domain.symbols.end())
            return Bitset(m_examples.size());
        return domain.symbolBits[std::size_t(at - domain.symbols.begin())];
    }
    Bitset bits(m_examples.size());
    if (condition.range) {
        // The examples in the range are a run of those in the order of their values.
        const auto &order = domain.sortedByValue;
        const auto first = std::partition_point(order.begin(), order.end(), [&](int e) {
            return domain.numbers[std::size_t(e)] < condition.low;
        });
        const auto last = std::partition_point(first, order.end(), [&](int e) {
            return domain.numbers[std::size_t(e)] <= condition.high;
        });
        for (auto e = first; e != last; ++e)
            bits.set(std::size_t(*e));
        return bits;
    }
    for (std::size_t e = 0; e < m_examples.size(); ++e) {
        if (condition.holdsFor(m_world.ownValue(condition.descriptor, std::size_t(m_examples[e]))))
            bits.set(e);
    }
    return bits;
}

Bitset RuleLearner::coverOf(const CompiledRule &rule) const
{
    Bitset cover(m_examples.size(), true);
    const bool onHead =
        std::all_of(rule.conditions.begin(), rule.conditions.end(),
                    [](const CompiledCondition &c) { return c.var == 0 && c.var2 < 0; });
    // Conditions on the head's variable are independent of each other, so their sets can simply be
    // intersected. As soon as one involves another variable, the rule must be matched as a whole.
    // A rule without conditions takes this path and covers everything.
    if (onHead) {
        for (const CompiledCondition &c : rule.conditions)
            cover &= conditionBits(c);
        return cover;
    }
    for (std::size_t e = 0; e < m_examples.size(); ++e) {
        if (!rule.covers(m_world.object(std::size_t(m_examples[e]))))
            cover.reset(e);
    }
    return cover;
}

// Adds a condition, or puts it in place of the one at index `replaced` when that is not negative.
// The child starts from the parent's cover and only loses examples, so a replacement must be
// narrower than the condition it replaces; a wider one would miss examples the old condition had
// excluded. The counts copied from the parent are not updated here.
RuleLearner::Candidate RuleLearner::extended(const Candidate &parent,
                                             const CompiledCondition &condition, int replaced) const
{
    Candidate child = parent;
    if (replaced >= 0) {
        // The key is a sum over the conditions, so the same conditions added in another order give
        // the same key. The old condition's part must be subtracted before it is overwritten.
        child.key -= conditionKey(child.rule.conditions[std::size_t(replaced)]);
        child.rule.conditions[std::size_t(replaced)] = condition;
    } else {
        child.rule.conditions.push_back(condition);
    }
    child.key += conditionKey(condition);
    if (condition.var == 0 && condition.var2 < 0) {
        child.cover &= conditionBits(condition);
        return child;
    }
    for (std::size_t e = 0; e < m_examples.size(); ++e) {
        // The whole rule is tested, not just the new condition, since one part must satisfy all
        // conditions on its variable. An object with a small red part and a large blue one has a
        // red part and a large part, but none that is both. Examples the parent did not cover are
        // skipped.
        if (child.cover.test(e) && !child.rule.covers(m_world.object(std::size_t(m_examples[e]))))
            child.cover.reset(e);
    }
    return child;
}

// Unlike extended, this can widen the cover, so the cover is computed afresh from the conditions
// that remain.
RuleLearner::Candidate RuleLearner::withoutCondition(const Candidate &rule, std::size_t index) const
{
    Candidate shorter = rule;
    shorter.rule.conditions.erase(shorter.rule.conditions.begin() + std::ptrdiff_t(index));
    int lastVar = 0;
    // Variables above the highest one still mentioned are dropped with their types and depths.
    // Only the tail can be cut, because conditions refer to variables by index. If the last
    // condition linked variable 0 to variable 1, removing it leaves one variable. The head's
    // variable stays even when no condition is left.
    for (const CompiledCondition &c : shorter.rule.conditions)
        lastVar = std::max({lastVar, c.var, c.var2});
    const std::size_t vars = std::size_t(lastVar + 1);
    shorter.rule.varNames.resize(vars);
    shorter.varTypes.resize(vars);
    shorter.varDepth.resize(vars);
    shorter.key = ruleKey(shorter.rule);
    shorter.cover = coverOf(shorter.rule);
    return shorter;
}

void RuleLearner::refine(const Candidate &parent, int parentIndex, const Search &search,
                         StepPool &pool) const
{
    std::vector<Candidate> others; // conditions through related parts, built at once
    const auto &descriptors = m_world.descriptors();
    gatherCovered(parent, search, pool);
    if (!pool.sparse && pool.numericRows)
        tagExamples(parent, search, pool);
    for (int var = 0; var < parent.rule.varCount(); ++var) {
        const int varType = parent.varTypes[std::size_t(var)];
        for (std::size_t d = 0; d < descriptors.size(); ++d) {
            const DescriptorInfo &info = descriptors[d];
            if (!info.declared || info.types.empty() || !typeMatches(info.types[0], varType))
                continue;
            if (info.kind == DescriptorKind::Relation) {
                addRelationRefinements(parent, var, int(d), search, others);
                continue;
            }
            if (info.arity != 1)
                continue;
            if (isConceptDescriptor(int(d)) && (var == 0 || !m_data.settings.recursion))
                continue;
            if (var != 0) {
                addAttributeRefinements(parent, var, int(d), others);
                continue;
            }
            int existing = -1;
            for (std::size_t i = 0; i < parent.rule.conditions.size(); ++i) {
                const CompiledCondition &c = parent.rule.conditions[i];
                if (c.descriptor == int(d) && c.var == 0 && c.var2 < 0)
                    existing = int(i);
            }
            if (info.kind == DescriptorKind::Nominal) {
                if (existing < 0)
                    proposeNominal(parent, parentIndex, int(d), search, pool);
            } else {
                proposeNumeric(parent, parentIndex, int(d), existing, search, pool);
            }
        }
    }
    for (Candidate &candidate : others)
        offerBuilt(std::move(candidate), search, pool);
}

// Counting a refinement over all the examples costs a pass over bitsets as long as the
// examples, for every value of every descriptor; once a parent covers few of them, one pass
// over the examples it covers counts every value of a descriptor at once.
void RuleLearner::gatherCovered(const Candidate &parent, const Search &search, StepPool &pool) const
{
    pool.rows.clear();
    pool.tags.clear();
    pool.tallied = false;
    const int covered = parent.cover.count();
    // Strictly fewer than one in sixteen: among 1000 examples a parent covering 62 is sparse (992
    // < 1000), one covering 63 is not (1008).
    pool.sparse = std::size_t(covered) * sparseShare < m_examples.size();
    if (pool.cache && !pool.offsets.empty()) {
        const RowCodes rows{m_rowCodes.data(), m_codedColumns, pool.offsets.data()};
        if (const Tallies *kept = pool.cache->find(parent.key, parent.cover, covered, rows)) {
            pool.tallies = *kept;
            pool.tallied = true;
            if (pool.sparse && pool.numericRows)
                gatherRows(parent, search, false, pool);
            return;
        }
    }
    if (pool.sparse)
        gatherRows(parent, search, true, pool);
    else if (pool.cache && !pool.offsets.empty())
        tallyByBits(parent, search, pool);
    if (pool.cache && pool.tallied)
        pool.cache->store(parent.key, covered, pool.tallies);
}

// The sets of every example a parent covering many examples covers (0 for the others), read
// by each numeric descriptor's pass over its examples in the order of their values.
void RuleLearner::tagExamples(const Candidate &parent, const Search &search, StepPool &pool) const
{
    const auto &cover = parent.cover.words();
    const auto &uncovered = search.uncovered.words();
    const auto &positives = search.positives.words();
    const auto &negatives = search.negatives.words();
    pool.exampleTags.resize(m_examples.size());
    std::uint8_t *tags = pool.exampleTags.data();
    for (std::size_t w = 0; w < cover.size(); ++w) {
        const std::uint64_t in = cover[w];
        const std::uint64_t u = uncovered[w] & in;
        const std::uint64_t p = positives[w] & in;
        const std::uint64_t n = negatives[w] & in;
        const std::size_t end = std::min<std::size_t>(64, m_examples.size() - w * 64);
        for (std::size_t b = 0; b < end; ++b)
            tags[w * 64 + b] =
                std::uint8_t(((u >> b) & 1) | (((p >> b) & 1) << 1) | (((n >> b) & 1) << 2));
    }
}

// Groups the coded descriptors so that each group's value combinations number at most 64
// (its tallies stay in the fastest cache), and codes every example by group.
void RuleLearner::groupCodes()
{
    m_codeGroups.clear();
    m_groupCodes.clear();
    m_groupValues.clear();
    m_groupTallySize = 0;
    std::vector<std::size_t> codes; // per column: its values and "none"
    for (const DescriptorDomain &domain : m_domains) {
        if (domain.codeColumn >= 0)
            codes.push_back(domain.symbols.size() + 1);
    }
    std::vector<CodeGroup> groups;
    std::size_t total = 0;
    for (std::size_t c = 0; c < codes.size(); ++c) {
        if (groups.empty() || groups.back().columns == maxGroupColumns ||
            groups.back().size * codes[c] > 64) {
            // A new group starts at size 1 and one slot. A column with k codes multiplies the size
            // by k, and total grows by the difference: columns with 4 and 5 codes bring it from 1
            // to 4 to 20. A column with more than 64 codes still gets a group, of its own.
            groups.push_back({c, 0, total, 1});
            ++total;
        }
        CodeGroup &group = groups.back();
        total += group.size * (codes[c] - 1);
        group.size *= codes[c];
        ++group.columns;
    }
    // Fewer groups than descriptors, and codes that fit: otherwise each is counted alone.
    if (groups.size() * 3 > codes.size() * 2 || total > 0xffff)
        return;
    m_codeGroups = groups;
    m_groupTallySize = total;
    m_groupValues.assign(total * maxGroupColumns, 0);
    for (const CodeGroup &group : m_codeGroups) {
        for (std::size_t combined = 0; combined < group.size; ++combined) {
            std::size_t rest = combined;
            for (std::size_t j = 0; j < group.columns; ++j) {
                const std::size_t k = codes[group.firstColumn + j];
                // Splits a combined code back into its columns, the first being the lowest digit.
                // With 4 and 5 codes, 11 gives 11 % 4 = 3 and then 11 / 4 = 2. This must stay the
                // inverse of the packing below.
                m_groupValues[(group.offset + combined) * maxGroupColumns + j] =
                    std::uint8_t(rest % k);
                rest /= k;
            }
        }
    }
    const std::size_t examples = m_examples.size();
    m_groupCodes.resize(examples * m_codeGroups.size());
    for (std::size_t e = 0; e < examples; ++e) {
        const std::uint8_t *row = m_rowCodes.data() + e * m_codedColumns;
        for (std::size_t g = 0; g < m_codeGroups.size(); ++g) {
            const CodeGroup &group = m_codeGroups[g];
            std::size_t combined = 0;
            // Packs from the last column down, so that the first ends as the lowest digit: codes 3
            // and 2 in columns of 4 and 5 give 2 * 4 + 3 = 11. The group's offset is added at
            // once, so the stored code indexes the group tallies directly.
            for (std::size_t j = group.columns; j-- > 0;)
                combined = combined * codes[group.firstColumn + j] + row[group.firstColumn + j];
            m_groupCodes[e * m_codeGroups.size() + g] = std::uint16_t(group.offset + combined);
        }
    }
}

// Each descriptor's tallies from its group's: every combination met adds to each of its values.
void RuleLearner::tallyGroups(const StepPool &pool, const Tallies &groupTallies,
                              Tallies &tallies) const
{
    for (const CodeGroup &group : m_codeGroups) {
        for (std::size_t combined = 0; combined < group.size; ++combined) {
            const std::array<int, 3> &met = groupTallies[group.offset + combined];
            // Combinations that no gathered example has are passed over. Tallies are added to, so
            // the caller must have zeroed them.
            if (!(met[0] | met[1] | met[2]))
                continue;
            const std::uint8_t *values =
                m_groupValues.data() + (group.offset + combined) * maxGroupColumns;
            for (std::size_t j = 0; j < group.columns; ++j) {
                std::array<int, 3> &tally =
                    tallies[pool.offsets[group.firstColumn + j] + values[j]];
                tally[0] += met[0];
                tally[1] += met[1];
                tally[2] += met[2];
            }
        }
    }
}

// The examples the parent covers with their sets, and with `tally` their values counted.
void RuleLearner::gatherRows(const Candidate &parent, const Search &search, bool tally,
                             StepPool &pool) const
{
    const auto &cover = parent.cover.words();
    const auto &uncovered = search.uncovered.words();
    const auto &positives = search.positives.words();
    const auto &negatives = search.negatives.words();
    if (tally)
        pool.tallies.assign(m_tallySize, {0, 0, 0});
    pool.tallied = tally;
    // Counting by groups saves an increment per example and descriptor beyond the groups, and
    // costs a pass over the groups' combinations.
    const std::size_t groups = m_codeGroups.size();
    // The left side is the increments saved, the right side twice the slots to go through
    // afterwards. With 400 covered examples, 30 columns in 10 groups and 600 slots, 400 * 20 =
    // 8000 exceeds 1200 and grouping pays. The counts of the parent must be up to date for this
    // choice.
    const bool grouped =
        tally && groups > 0 &&
        std::size_t(parent.posiniz + parent.negcov) * (pool.offsets.size() - groups) >
            2 * m_groupTallySize;
    if (grouped)
        pool.groupTallies.assign(m_groupTallySize, {0, 0, 0});
    const std::size_t columns = tally && !grouped ? pool.offsets.size() : 0;
    for (std::size_t w = 0; w < cover.size(); ++w) {
        std::uint64_t bits = cover[w] & (positives[w] | negatives[w]);
        while (bits) {
            const int bit = std::countr_zero(bits);
            // Clears the lowest set bit, so the loop runs once per covered example and not once
            // per bit of the word.
            bits &= bits - 1;
            const std::uint64_t mask = std::uint64_t(1) << bit;
            const std::size_t row = w * 64 + std::size_t(bit);
            const std::uint8_t tag =
                std::uint8_t((uncovered[w] & mask ? 1 : 0) | (positives[w] & mask ? 2 : 0) |
                             (negatives[w] & mask ? 4 : 0));
            pool.rows.push_back(std::uint32_t(row));
            pool.tags.push_back(tag);
            // The example's codes lie side by side: one pass over them tallies every
            // descriptor.
            const std::size_t set = tag & 1 ? 0 : tag & 2 ? 1 : 2;
            const std::uint8_t *codes = m_rowCodes.data() + row * m_codedColumns;
            for (std::size_t c = 0; c < columns; ++c)
                ++pool.tallies[pool.offsets[c] + codes[c]][set];
            if (grouped) {
                const std::uint16_t *combined = m_groupCodes.data() + row * groups;
                for (std::size_t g = 0; g < groups; ++g)
                    ++pool.groupTallies[combined[g]][set];
            }
        }
    }
    if (grouped)
        tallyGroups(pool, pool.groupTallies, pool.tallies);
}

// The tallies of a parent covering many examples, from the values' bitsets.
void RuleLearner::tallyByBits(const Candidate &parent, const Search &search, StepPool &pool) const
{
    const std::uint64_t *const sets[3] = {search.uncovered.words().data(),
                                          search.positives.words().data(),
                                          search.negatives.words().data()};
    pool.tallies.assign(m_tallySize, {0, 0, 0});
    for (const DescriptorDomain &domain : m_domains) {
        if (domain.codeColumn < 0)
            continue;
        for (std::size_t s = 0; s < domain.symbols.size(); ++s) {
            int known[3] = {0, 0, 0};
            const Bitset &bits = domain.symbolBits[s];
            popcountWithin(parent.cover.words().data(), bits.words().data(), sets,
                           bits.words().size(), known);
            // The bitset counts overlap, as the uncovered examples are among the positives, so
            // they are subtracted to give the same split as gatherRows: 3 uncovered of 10
            // positives and 2 negatives become {3, 7, 2}. Slot 0 of a descriptor, for examples
            // without a value, stays zero here and is not read by proposeNominal.
            pool.tallies[domain.tallyOffset + s + 1] = {known[0], known[1] - known[0], known[2]};
        }
    }
    pool.tallied = true;
}

// Sets a search's pool up: its rules met, and where its tallies may be kept.
void RuleLearner::preparePool(StepPool &pool, KeySet &seen)
{
    pool.seen = &seen;
    pool.offsets.clear();
    pool.numericRows = false;
    // As many refinements as a step of the whole beam can make on the head's variable: room
    // taken once, rather than grown and copied over and over in the first steps.
    std::size_t refinements = 0;
    for (const DescriptorDomain &domain : m_domains) {
        if (domain.codeColumn >= 0)
            pool.offsets.push_back(domain.tallyOffset);
        pool.numericRows = pool.numericRows || !domain.numbers.empty();
        refinements += domain.symbols.size() + 2 * domain.sortedValues.size();
    }
    pool.cache = m_data.settings.consistent ? &m_tallyCache : nullptr;
    constexpr std::size_t mostReserved = std::size_t(1) << 18;
    const std::size_t stepRefinements =
        std::min(mostReserved, refinements * std::size_t(std::max(1, m_data.settings.maxPs)));
    pool.proposals.reserve(stepRefinements);
    seen.reserve(stepRefinements);
}

void RuleLearner::proposeNominal(const Candidate &parent, int parentIndex, int descriptor,
                                 const Search &search, StepPool &pool) const
{
    const DescriptorDomain &domain = m_domains[descriptor];
    const std::uint64_t *const sets[3] = {search.uncovered.words().data(),
                                          search.positives.words().data(),
                                          search.negatives.words().data()};
    const bool tallied = pool.tallied && domain.codeColumn >= 0;
    // All keys are announced before the first is looked up, to give memory time to deliver them.
    for (std::uint64_t key : domain.symbolKeys)
        pool.seen->prefetch(parent.key + key);
    for (std::size_t s = 0; s < domain.symbols.size(); ++s) {
        const std::uint64_t key = parent.key + domain.symbolKeys[s];
        // Keys do not depend on order, so a rule that another parent has already led to is
        // recognised here before anything is counted.
        if (!pool.fresh(key))
            continue;
        const Bitset &bits = domain.symbolBits[s];
        // When the search has a seed example, a refinement that loses it is of no use, so both the
        // parent and the value must cover it.
        if (search.seed >= 0 &&
            !(parent.cover.test(std::size_t(search.seed)) && bits.test(std::size_t(search.seed))))
            continue;
        int known[3] = {0, 0, 0};
        if (tallied) {
            // Uncovered positives, the other positives and the negatives with the value.
            const std::array<int, 3> &tally = pool.tallies[domain.tallyOffset + s + 1];
            known[0] = tally[0];
            known[1] = tally[0] + tally[1];
            known[2] = tally[2];
        } else {
            popcountWithin(parent.cover.words().data(), bits.words().data(), sets,
                           bits.words().size(), known);
        }
        // A refinement without an uncovered positive adds nothing to the concept, and further
        // conditions can only narrow it.
        if (known[0] == 0)
            continue;
        // Most values are dropped above: a proposal is made only for those kept.
        Proposal &proposal = pool.proposals.emplace_back();
        proposal.parent = parentIndex;
        proposal.condition.descriptor = descriptor;
        proposal.condition.symbol = domain.symbols[s];
        proposal.key = key;
        proposal.poscov = known[0];
        proposal.posiniz = known[1];
        proposal.negcov = known[2];
        proposal.values = valuesOf(parent, &proposal.condition, -1, proposal.poscov,
                                   proposal.posiniz, proposal.negcov);
    }
}

// Does for the variable of a related part what the proposals do for the head's variable, but
// builds each candidate in full. On variables other than 0 the cover has to be found by matching
// objects.
void RuleLearner::addAttributeRefinements(const Candidate &parent, int var, int descriptor,
                                          std::vector<Candidate> &out) const
{
    const DescriptorInfo &info = m_world.descriptors()[descriptor];
    const DescriptorDomain &domain = m_domains[descriptor];
    int existing = -1;
    for (std::size_t i = 0; i < parent.rule.conditions.size(); ++i) {
        const CompiledCondition &c = parent.rule.conditions[i];
        if (c.descriptor == descriptor && c.var == var && c.var2 < 0)
            existing = int(i);
    }
    if (info.kind == DescriptorKind::Nominal) {
        if (existing >= 0)
            return;
        for (int symbol : domain.symbols) {
            CompiledCondition c;
            c.descriptor = descriptor;
            c.var = var;
            c.symbol = symbol;
            out.push_back(extended(parent, c, -1));
        }
        return;
    }
    if (existing >= 0) {
        const CompiledCondition &old = parent.rule.conditions[std::size_t(existing)];
        if (!old.range)
            return;
        for (double t : domain.thresholds) {
            // Only thresholds strictly inside the old range narrow it on both sides. For a range
            // from 1.7 to 4.2 the thresholds 1.7 and 4.2 are skipped, while 3 gives 1.7 to 3 and 3
            // to 4.2. Both replace the old condition, so the rule gets no longer and extended's
            // demand for a narrower one is met.
            if (t <= old.low || t >= old.high)
                continue;
            CompiledCondition upper = old;
            upper.high = t;
            out.push_back(extended(parent, upper, existing));
            CompiledCondition lower = old;
            lower.low = t;
            out.push_back(extended(parent, lower, existing));
        }
        return;
    }
    for (double t : domain.thresholds) {
        CompiledCondition c;
        c.descriptor = descriptor;
        c.var = var;
        c.range = true;
        c.high = t;
        out.push_back(extended(parent, c, -1));
        // The same condition is used for both halves, so the upper end must be opened again before
        // the lower one is set; otherwise the range would shrink to the single value t.
        c.high = infinity;
        c.low = t;
        out.push_back(extended(parent, c, -1));
    }
}

// Takes the name of the relation's second argument from its declaration, or Y without one. If the
// rule uses it already, a number from 2 is added: Y, Y2, Y3. The search ends because a rule has
// finitely many names.
std::string RuleLearner::newVarName(const Candidate &parent, int relation) const
{
    const auto &declaration = m_data.descriptors;
    std::string base = "Y";
    for (const tools::Descriptor &d : declaration) {
        if (d.literal.name == m_world.descriptors()[relation].name && d.literal.args.size() == 2)
            base = d.literal.args[1];
    }
    auto taken = [&](const std::string &name) {
        return std::find(parent.rule.varNames.begin(), parent.rule.varNames.end(), name) !=
               parent.rule.varNames.end();
    };
    if (!taken(base))
        return base;
    for (int i = 2;; ++i) {
        const std::string name = base + std::to_string(i);
        if (!taken(name))
            return name;
    }
}

// First links `var` to variables the rule already has, then, if the limit allows, to a new one.
// The links between existing variables come first because they are possible even in a rule with
// its full number of variables.
void RuleLearner::addRelationRefinements(const Candidate &parent, int var, int descriptor,
                                         const Search &search, std::vector<Candidate> &out) const
{
    const DescriptorInfo &info = m_world.descriptors()[descriptor];
    const int partType = info.types.size() == 2 ? info.types[1] : -1;
    for (int other = 0; other < parent.rule.varCount(); ++other) {
        if (other == var || !typeMatches(partType, parent.varTypes[std::size_t(other)]))
            continue;
        bool present = false;
        for (const CompiledCondition &c : parent.rule.conditions)
            present = present || (c.descriptor == descriptor && c.var == var && c.var2 == other);
        if (present)
            continue;
        CompiledCondition c;
        c.descriptor = descriptor;
        c.var = var;
        c.var2 = other;
        out.push_back(extended(parent, c, -1));
    }
    if (parent.rule.varCount() >= m_maxVars)
        return;
    Candidate withVar = parent;
    // The count before the name is added is the index of the new variable. Name, type and depth
    // must be added together, and before extended matches the rule with the new link.
    const int part = withVar.rule.varCount();
    withVar.rule.varNames.push_back(newVarName(parent, descriptor));
    withVar.varTypes.push_back(partType);
    withVar.varDepth.push_back(parent.varDepth[std::size_t(var)] + 1);
    CompiledCondition link;
    link.descriptor = descriptor;
    link.var = var;
    link.var2 = part;
    const Candidate linked = extended(withVar, link, -1);
    // If no uncovered positive has such a part, no condition on the part can bring one back, so
    // the pairs below are not tried.
    if (!linked.cover.countAnd(search.uncovered))
        return;
    out.push_back(linked);
    // A related part alone rarely tells the classes apart: offer it with one condition on the
    // part as a single step.
    const auto &descriptors = m_world.descriptors();
    for (std::size_t d = 0; d < descriptors.size(); ++d) {
        const DescriptorInfo &attribute = descriptors[d];
        if (!attribute.declared || attribute.kind == DescriptorKind::Relation ||
            attribute.arity != 1 ||
            !typeMatches(attribute.types.empty() ? -1 : attribute.types[0], partType))
            continue;
        if (isConceptDescriptor(int(d)) && !m_data.settings.recursion)
            continue;
        // The linked rule is the parent here, so each result is two conditions longer than the
        // original rule and its cover starts from the linked one's.
        addAttributeRefinements(linked, part, int(d), out);
    }
}

} // namespace kova
