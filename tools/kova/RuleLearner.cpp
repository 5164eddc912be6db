#include "RuleLearner.h"

#include "ReportWriter.h"
#include "StatementScanner.h"
#include "ToolError.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>

namespace kova {

using tools::Condition;
using tools::ConditionOp;
using tools::DescriptorKind;

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr std::size_t maxThresholds = 48;
constexpr std::size_t listedPerStep = 20;
// Likelihood-ratio statistic a rule that may cover negatives must reach (95 % significance).
constexpr double significance = 3.84;
// The share of the examples a rule's search with consistent(0) keeps aside, in thirds.
constexpr int heldOutThirds = 1;
constexpr std::uint64_t splitSeed = 0x6b6f7661u;
// A rule that fails on fewer held-out examples than this may fail by the luck of the split:
// a few more splits are tried before a concept's learning ends.
constexpr int thinEvidence = 4;
constexpr int splitsTried = 3;

std::uint64_t mixed(std::uint64_t x)
{
    x += 0x9e3779b97f4a7c15u;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9u;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebu;
    return x ^ (x >> 31);
}

// Rules with the same conditions in any order get the same key: the sum of the conditions'.
std::uint64_t conditionKey(const CompiledCondition &c)
{
    std::uint64_t h = mixed(std::uint64_t(c.descriptor + 1));
    h = mixed(h ^ (std::uint64_t(c.var + 1) << 8) ^ (std::uint64_t(c.var2 + 2) << 24));
    h = mixed(h ^ std::uint64_t(c.symbol + 1) ^ (c.range ? std::uint64_t(1) << 40 : 0));
    h = mixed(h ^ std::bit_cast<std::uint64_t>(c.number));
    h = mixed(h ^ std::bit_cast<std::uint64_t>(c.low));
    return mixed(h ^ std::bit_cast<std::uint64_t>(c.high));
}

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

std::uint64_t ruleKey(const CompiledRule &rule)
{
    std::uint64_t key = 0;
    for (const CompiledCondition &c : rule.conditions)
        key += conditionKey(c);
    return key;
}

double likelihoodRatio(double p, double n, double positives, double negatives)
{
    const double covered = p + n;
    const double total = positives + negatives;
    if (covered <= 0 || total <= 0)
        return 0;
    const double expectedP = covered * positives / total;
    const double expectedN = covered * negatives / total;
    double sum = 0;
    if (p > 0 && expectedP > 0)
        sum += p * std::log(p / expectedP);
    if (n > 0 && expectedN > 0)
        sum += n * std::log(n / expectedN);
    return 2 * sum;
}

tools::Criterion criterion(const char *name, bool maximise, double tolerance)
{
    return tools::Criterion{name, maximise, tolerance};
}

struct Counts
{
    int poscov = 0;
    int posiniz = 0;
    int negcov = 0;
};

// The sums the criteria are means of.
struct Shares
{
    double cost = 0;
    double domain = 0;
    double range = 0;
    int ranges = 0;
    int literals = 0;
};

std::uint64_t nextRandom(std::uint64_t &state)
{
    state += 0x9e3779b97f4a7c15u;
    return mixed(state);
}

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

} // namespace

// One search step's refinements, counted but not yet built.
struct RuleLearner::StepPool
{
    std::vector<Proposal> proposals;
    std::vector<Candidate> built;
    KeySet *seen = nullptr;
    std::size_t generated = 0;

    // Whether the rule is new to this search; counts it as generated either way.
    bool fresh(std::uint64_t key)
    {
        ++generated;
        return seen->insert(key);
    }
};

RuleLearner::RuleLearner(const World &world, const tools::DataFile &data, ReportWriter &out)
    : m_world(world)
    , m_data(data)
    , m_out(out)
{
    const tools::LearningSettings &settings = data.settings;
    m_bestLef = settings.bestLef.empty() ? defaultBestLef(settings.consistent) : settings.bestLef;
    m_psLef = settings.psLef.empty() ? defaultPsLef(settings.consistent) : settings.psLef;
    for (const Condition &target : data.concepts)
        m_conceptDescriptors.push_back(world.descriptorIndex(target.literal.name));
    int attributes = 0;
    for (const DescriptorInfo &info : world.descriptors())
        attributes += info.declared ? 1 : 0;
    m_maxDepth = std::clamp(attributes + 2, 4, 16);
    for (const auto *criteria : {&m_bestLef, &m_psLef}) {
        for (const tools::Criterion &c : *criteria)
            m_sharesRanked = m_sharesRanked || c.name == "domain" || c.name == "range";
    }
    prepareDomains();
}

std::vector<tools::Criterion> RuleLearner::defaultBestLef(bool consistent)
{
    if (consistent)
        return {criterion("poscov", true, 0), criterion("numlet", false, 0)};
    return {criterion("perneg", false, 0.1), criterion("poscov", true, 0),
            criterion("numlet", false, 0)};
}

std::vector<tools::Criterion> RuleLearner::defaultPsLef(bool consistent)
{
    (void)consistent;
    return {criterion("perneg", false, 0.1), criterion("poscov", true, 0)};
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

bool RuleLearner::typeMatches(int descriptorType, int varType) const
{
    return descriptorType < 0 || varType < 0 || descriptorType == varType;
}

bool RuleLearner::isConceptDescriptor(int descriptor) const
{
    return std::find(m_conceptDescriptors.begin(), m_conceptDescriptors.end(), descriptor) !=
           m_conceptDescriptors.end();
}

void RuleLearner::prepareExamples(const Condition &target)
{
    m_concept = target;
    m_examples.clear();
    m_random = splitSeed;
    const int head = m_world.descriptorIndex(target.literal.name);
    const int wanted = m_world.symbol(target.value);
    for (std::size_t i = 0; i < m_world.objectCount(); ++i) {
        if (head >= 0 && m_world.ownValue(head, i).present)
            m_examples.push_back(int(i));
    }
    const std::size_t count = m_examples.size();
    m_positive = Bitset(count);
    m_negative = Bitset(count);
    for (std::size_t e = 0; e < count; ++e) {
        if (wanted >= 0 && m_world.ownValue(head, std::size_t(m_examples[e])).symbol == wanted)
            m_positive.set(e);
        else
            m_negative.set(e);
    }
    const auto &descriptors = m_world.descriptors();
    for (std::size_t d = 0; d < descriptors.size(); ++d) {
        DescriptorDomain &domain = m_domains[d];
        domain.symbolBits.clear();
        domain.numbers.clear();
        domain.sortedByValue.clear();
        if (descriptors[d].kind == DescriptorKind::Relation)
            continue;
        domain.symbolBits.assign(domain.symbols.size(), Bitset(count));
        std::vector<std::pair<int, int>> local; // symbol, its index in the domain
        for (std::size_t s = 0; s < domain.symbols.size(); ++s)
            local.push_back({domain.symbols[s], int(s)});
        std::sort(local.begin(), local.end());
        const bool numeric = descriptors[d].kind == DescriptorKind::Numeric;
        if (numeric)
            domain.numbers.assign(count, std::numeric_limits<double>::quiet_NaN());
        for (std::size_t e = 0; e < count; ++e) {
            const AttributeValue value = m_world.ownValue(int(d), std::size_t(m_examples[e]));
            if (!value.present)
                continue;
            if (value.symbol >= 0) {
                const auto at = std::lower_bound(local.begin(), local.end(),
                                                 std::pair<int, int>(value.symbol, -1));
                domain.symbolBits[std::size_t(at->second)].set(e);
            }
            if (numeric && !std::isnan(value.number)) {
                domain.numbers[e] = value.number;
                domain.sortedByValue.push_back(int(e));
            }
        }
        std::stable_sort(domain.sortedByValue.begin(), domain.sortedByValue.end(),
                         [&](int a, int b) { return domain.numbers[a] < domain.numbers[b]; });
    }
    int mostFrequent = 0;
    if (head >= 0) {
        for (const Bitset &objectsOfValue : m_domains[std::size_t(head)].symbolBits)
            mostFrequent = std::max(mostFrequent, objectsOfValue.count());
    }
    m_guessShare = count > 0 ? std::min(0.5, double(mostFrequent) / double(count)) : 0.5;
}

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
        for (int e : domain.sortedByValue) {
            const double x = domain.numbers[std::size_t(e)];
            if (x >= condition.low && x <= condition.high)
                bits.set(std::size_t(e));
        }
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

RuleLearner::Candidate RuleLearner::extended(const Candidate &parent,
                                             const CompiledCondition &condition, int replaced) const
{
    Candidate child = parent;
    if (replaced >= 0) {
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
        if (child.cover.test(e) && !child.rule.covers(m_world.object(std::size_t(m_examples[e]))))
            child.cover.reset(e);
    }
    return child;
}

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
        c.high = infinity;
        c.low = t;
        out.push_back(extended(parent, c, -1));
    }
}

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
    const int part = withVar.rule.varCount();
    withVar.rule.varNames.push_back(newVarName(parent, descriptor));
    withVar.varTypes.push_back(partType);
    withVar.varDepth.push_back(parent.varDepth[std::size_t(var)] + 1);
    CompiledCondition link;
    link.descriptor = descriptor;
    link.var = var;
    link.var2 = part;
    const Candidate linked = extended(withVar, link, -1);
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
        addAttributeRefinements(linked, part, int(d), out);
    }
}

void RuleLearner::proposeNominal(const Candidate &parent, int parentIndex, int descriptor,
                                 const Search &search, StepPool &pool) const
{
    const DescriptorDomain &domain = m_domains[descriptor];
    const std::uint64_t *const sets[3] = {search.uncovered.words().data(),
                                          search.positives.words().data(),
                                          search.negatives.words().data()};
    for (std::size_t s = 0; s < domain.symbols.size(); ++s) {
        Proposal proposal;
        proposal.parent = parentIndex;
        proposal.condition.descriptor = descriptor;
        proposal.condition.symbol = domain.symbols[s];
        proposal.key = parent.key + conditionKey(proposal.condition);
        if (!pool.fresh(proposal.key))
            continue;
        const Bitset &bits = domain.symbolBits[s];
        if (search.seed >= 0 &&
            !(parent.cover.test(std::size_t(search.seed)) && bits.test(std::size_t(search.seed))))
            continue;
        int counts[3] = {0, 0, 0};
        popcountWithin(parent.cover.words().data(), bits.words().data(), sets, bits.words().size(),
                       counts);
        proposal.poscov = counts[0];
        proposal.posiniz = counts[1];
        proposal.negcov = counts[2];
        if (proposal.poscov == 0)
            continue;
        proposal.values = valuesOf(parent, &proposal.condition, -1, proposal.poscov,
                                   proposal.posiniz, proposal.negcov);
        pool.proposals.push_back(proposal);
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
    struct Point
    {
        double value;
        Counts counts;
    };
    std::vector<Point> points;
    Counts total;
    for (int e : domain.sortedByValue) {
        const std::size_t i = std::size_t(e);
        if (!parent.cover.test(i))
            continue;
        Point point{domain.numbers[i], {}};
        point.counts.poscov = search.uncovered.test(i);
        point.counts.posiniz = search.positives.test(i);
        point.counts.negcov = search.negatives.test(i);
        if (!point.counts.poscov && !point.counts.posiniz && !point.counts.negcov)
            continue; // held out
        total.poscov += point.counts.poscov;
        total.posiniz += point.counts.posiniz;
        total.negcov += point.counts.negcov;
        points.push_back(point);
    }
    const bool seeded = search.seed >= 0;
    const double seedValue = seeded && parent.cover.test(std::size_t(search.seed))
                                 ? domain.numbers[std::size_t(search.seed)]
                                 : std::numeric_limits<double>::quiet_NaN();
    Counts below;
    auto offer = [&](const CompiledCondition &condition, const Counts &counts) {
        Proposal proposal;
        proposal.parent = parentIndex;
        proposal.condition = condition;
        proposal.replaced = existing;
        proposal.key =
            parent.key + conditionKey(condition) - (existing >= 0 ? conditionKey(base) : 0);
        if (!pool.fresh(proposal.key) || counts.poscov == 0)
            return;
        if (seeded && !(seedValue >= condition.low && seedValue <= condition.high))
            return;
        proposal.poscov = counts.poscov;
        proposal.posiniz = counts.posiniz;
        proposal.negcov = counts.negcov;
        proposal.values = valuesOf(parent, &proposal.condition, existing, proposal.poscov,
                                   proposal.posiniz, proposal.negcov);
        pool.proposals.push_back(proposal);
    };
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        below.poscov += points[i].counts.poscov;
        below.posiniz += points[i].counts.posiniz;
        below.negcov += points[i].counts.negcov;
        if (!(points[i].value < points[i + 1].value))
            continue;
        const double cut = cutBetween(points[i].value, points[i + 1].value);
        CompiledCondition upper = base;
        upper.high = cut;
        offer(upper, below);
        CompiledCondition lower = base;
        lower.low = cut;
        offer(lower, {total.poscov - below.poscov, total.posiniz - below.posiniz,
                      total.negcov - below.negcov});
    }
}

void RuleLearner::refine(const Candidate &parent, int parentIndex, const Search &search,
                         StepPool &pool) const
{
    std::vector<Candidate> others; // conditions through related parts, built at once
    const auto &descriptors = m_world.descriptors();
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

void RuleLearner::offerBuilt(Candidate candidate, const Search &search, StepPool &pool) const
{
    if (!pool.fresh(candidate.key))
        return;
    score(candidate, search);
    if (candidate.poscov == 0 ||
        (search.seed >= 0 && !candidate.cover.test(std::size_t(search.seed))))
        return;
    Proposal proposal;
    proposal.built = int(pool.built.size());
    proposal.key = candidate.key;
    proposal.poscov = candidate.poscov;
    proposal.posiniz = candidate.posiniz;
    proposal.negcov = candidate.negcov;
    proposal.values = candidate.values;
    pool.proposals.push_back(proposal);
    pool.built.push_back(std::move(candidate));
}

RuleLearner::Candidate RuleLearner::build(const Proposal &proposal,
                                          const std::vector<Candidate> &parents,
                                          const std::vector<Candidate> &built) const
{
    if (proposal.built >= 0)
        return built[std::size_t(proposal.built)];
    Candidate child =
        extended(parents[std::size_t(proposal.parent)], proposal.condition, proposal.replaced);
    child.poscov = proposal.poscov;
    child.posiniz = proposal.posiniz;
    child.negcov = proposal.negcov;
    child.values = proposal.values;
    return child;
}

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
    CriterionValues values{};
    const double literals = shares.literals;
    const double covered = posiniz + negcov;
    values[Cost] = shares.cost;
    values[Domain] = literals > 0 ? shares.domain / literals : 1;
    values[Negcov] = negcov;
    values[Numlet] = literals;
    values[Perneg] = covered > 0 ? 100.0 * negcov / covered : 100;
    values[Poscov] = poscov;
    values[Posiniz] = posiniz;
    values[Range] = shares.ranges > 0 ? shares.range / shares.ranges : 1;
    return values;
}

bool RuleLearner::accepted(int conditions, int poscov, int negcov, const Search &search) const
{
    if (conditions == 0 || poscov == 0 || conditions < search.minLiterals)
        return false;
    if (m_data.settings.consistent)
        return negcov == 0;
    const double positives = search.uncoveredCount;
    const double negatives = search.negativeCount;
    const double p = poscov;
    const double n = negcov;
    return p / (p + n) > positives / (positives + negatives) &&
           likelihoodRatio(p, n, positives, negatives) >= significance;
}

bool RuleLearner::improvable(int conditions, int poscov, int negcov, const Search &search) const
{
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
    return text + ".  (" + std::to_string(c.posiniz) + " positive, " + std::to_string(c.negcov) +
           " negative)";
}

bool RuleLearner::findRule(const Search &search, std::vector<Candidate> &found)
{
    const auto &verbosity = m_data.settings.verbosity;
    const bool consistent = m_data.settings.consistent;
    const std::size_t maxstar = std::size_t(m_data.settings.maxstar);
    const std::size_t maxPs = std::size_t(m_data.settings.maxPs);
    KeySet seen;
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
        StepPool pool;
        pool.seen = &seen;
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

        std::vector<CriterionValues> values;
        for (const Candidate &c : star)
            values.push_back(c.values);
        for (std::size_t i : complete)
            values.push_back(pool.proposals[i].values);
        bool starChanged = false;
        std::vector<Candidate> nextStar;
        for (std::size_t chosen : bestByCriteria(values, m_bestLef, maxstar)) {
            if (chosen < star.size()) {
                nextStar.push_back(std::move(star[chosen]));
                continue;
            }
            starChanged = true;
            nextStar.push_back(
                build(pool.proposals[complete[chosen - star.size()]], beam, pool.built));
        }
        values.clear();
        for (std::size_t i : partial)
            values.push_back(pool.proposals[i].values);
        std::vector<Candidate> nextBeam;
        for (std::size_t chosen : bestByCriteria(values, m_psLef, maxPs))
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

RuleLearner::Candidate RuleLearner::fromStartingConditions(const std::vector<Condition> &conditions,
                                                           int line) const
{
    Candidate candidate = emptyCandidate();
    for (const Condition &condition : conditions) {
        const int d = m_world.descriptorIndex(condition.literal.name);
        if (d < 0 || !m_world.descriptors()[d].declared)
            throw tools::ToolError("the starting assertion uses " + condition.literal.name +
                                       ", which is not a declared descriptor",
                                   m_data.path, line);
        const DescriptorInfo &info = m_world.descriptors()[d];
        if (int(condition.literal.args.size()) != info.arity)
            throw tools::ToolError("the starting assertion's " + condition.literal.text() +
                                       " does not match " + info.declaration,
                                   m_data.path, line);
        std::vector<int> vars;
        for (std::size_t a = 0; a < condition.literal.args.size(); ++a) {
            const int type = a < info.types.size() ? info.types[a] : -1;
            if (condition.literal.args[a] == "new") {
                const int depth = a == 1 ? candidate.varDepth[std::size_t(vars[0])] + 1 : 1;
                vars.push_back(candidate.rule.varCount());
                candidate.rule.varNames.push_back(newVarName(candidate, d));
                candidate.varTypes.push_back(type);
                candidate.varDepth.push_back(depth);
                continue;
            }
            int found = -1;
            for (int v = candidate.rule.varCount() - 1; v >= 0 && found < 0; --v) {
                if (typeMatches(type, candidate.varTypes[std::size_t(v)]))
                    found = v;
            }
            if (found < 0)
                throw tools::ToolError("the starting assertion's " + condition.literal.text() +
                                           " has no earlier variable for \"old\"",
                                       m_data.path, line);
            vars.push_back(found);
        }
        CompiledCondition c;
        c.descriptor = d;
        c.var = vars[0];
        if (info.kind == DescriptorKind::Relation) {
            if (vars.size() == 2)
                c.var2 = vars[1];
        } else if (condition.op == ConditionOp::InRange) {
            if (info.kind != DescriptorKind::Numeric)
                throw tools::ToolError("\" in \" needs a numeric descriptor, and " + info.name +
                                           " is not one",
                                       m_data.path, line);
            c.range = true;
            c.low = condition.low.open ? -infinity : condition.low.value;
            c.high = condition.high.open ? infinity : condition.high.value;
        } else {
            c.symbol = m_world.symbol(condition.value);
            c.numeric =
                info.kind == DescriptorKind::Numeric && tools::isNumberText(condition.value);
            c.number = c.numeric ? std::strtod(condition.value.c_str(), nullptr) : 0;
        }
        candidate.rule.conditions.push_back(c);
    }
    candidate.key = ruleKey(candidate.rule);
    candidate.cover = coverOf(candidate.rule);
    return candidate;
}

std::vector<RuleLearner::Candidate>
RuleLearner::startingCandidates(const Condition &target, bool &isClause, int &minLiterals) const
{
    std::vector<Candidate> literals;
    std::vector<Candidate> clause;
    for (const tools::StartingAssertion &start : m_data.starts) {
        if (start.target.text() != target.text())
            continue;
        switch (start.kind) {
        case tools::StartKind::NumberOfLiterals:
            minLiterals = std::max(minLiterals, start.number);
            break;
        case tools::StartKind::Literals:
            for (const Condition &condition : start.conditions)
                literals.push_back(fromStartingConditions({condition}, start.line));
            break;
        case tools::StartKind::Clause:
            clause = {fromStartingConditions(start.conditions, start.line)};
            break;
        }
    }
    isClause = !clause.empty();
    return isClause ? clause : literals;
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

RuleLearner::Candidate RuleLearner::withoutCondition(const Candidate &rule, std::size_t index) const
{
    Candidate shorter = rule;
    shorter.rule.conditions.erase(shorter.rule.conditions.begin() + std::ptrdiff_t(index));
    int lastVar = 0;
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

// Drops the rule's last conditions as long as that gains at least as many held-out positives
// as negatives (the share of held-out examples the rule gets right does not fall); the rule
// is kept only if it then covers more held-out positives than negatives.
// Drops conditions one at a time, each time the one whose loss makes the rule best on the
// held-out examples, as long as the rule gets no worse there. Any condition on the head's own
// variable may go but the first `kept`; a condition through a related part only from the end,
// so that every variable is still brought in before it is used.
double RuleLearner::pruned(Candidate &rule, const Bitset &positives, const Bitset &negatives,
                           double base, int minLiterals, std::size_t kept, int &p, int &n) const
{
    const std::size_t least = std::size_t(std::max(1, minLiterals));
    auto worthOf = [&](const Candidate &c, int &covered, int &wrong) {
        covered = c.cover.countAnd(positives);
        wrong = c.cover.countAnd(negatives);
        return covered - base * (covered + wrong);
    };
    double worth = worthOf(rule, p, n);
    const auto &conditions = rule.rule.conditions;
    const bool onHead = std::all_of(conditions.begin(), conditions.end(),
                                    [](const auto &c) { return c.var == 0 && c.var2 < 0; });
    while (rule.rule.conditions.size() > least) {
        const std::size_t length = rule.rule.conditions.size();
        double bestWorth = -infinity;
        Candidate best;
        int bestP = 0;
        int bestN = 0;
        const std::size_t first = onHead ? kept : std::max(kept, length - 1);
        if (first >= length)
            break;
        for (std::size_t k = length; k-- > first;) {
            Candidate shorter = withoutCondition(rule, k);
            int covered = 0;
            int wrong = 0;
            const double w = worthOf(shorter, covered, wrong);
            if (w > bestWorth) {
                bestWorth = w;
                best = std::move(shorter);
                bestP = covered;
                bestN = wrong;
            }
        }
        if (bestWorth < worth)
            break;
        worth = bestWorth;
        rule = std::move(best);
        p = bestP;
        n = bestN;
    }
    return worth;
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
        const double worth = pruned(rule, positives, negatives, base, minLiterals, kept, p, n);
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
    if (bestP - bar * (bestP + bestN) > 0 && p / (p + n) > all / (all + others) &&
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

// A rule learned early can be a special case of a later, more general one: it adds nothing
// but conditions to read. The first `seeded` rules grew from a starting assertion and stay.
void RuleLearner::dropRulesWithinOthers(ConceptResult &result, std::size_t seeded) const
{
    std::vector<LearnedRule> kept(result.rules.begin(),
                                  result.rules.begin() +
                                      std::ptrdiff_t(std::min(seeded, result.rules.size())));
    for (std::size_t i = kept.size(); i < result.rules.size(); ++i) {
        std::size_t wider = result.rules.size();
        for (std::size_t j = 0; j < result.rules.size() && wider == result.rules.size(); ++j) {
            // Of two rules with the same reach, the first is kept.
            const bool same = result.rules[j].rule.isWithin(result.rules[i].rule);
            if (j != i && result.rules[i].rule.isWithin(result.rules[j].rule) && !(same && j > i))
                wider = j;
        }
        if (wider == result.rules.size()) {
            kept.push_back(result.rules[i]);
            continue;
        }
        m_out.both("Rule " + std::to_string(i + 1) + " is left out: rule " +
                   std::to_string(wider + 1) + " covers every object it covers");
    }
    result.rules = std::move(kept);
}

ConceptResult RuleLearner::learn(const Condition &target)
{
    prepareExamples(target);
    const auto &verbosity = m_data.settings.verbosity;
    const bool consistent = m_data.settings.consistent;
    ConceptResult result;
    result.target = target;
    result.positives = m_positive.count();
    result.negatives = m_negative.count();
    m_out.both("Concept " + target.text() + ": " + std::to_string(result.positives) +
               " positive and " + std::to_string(result.negatives) + " negative examples");
    if (verbosity[1]) {
        std::string positives = "  Positives:";
        std::string negatives = "  Negatives:";
        for (std::size_t e = 0; e < m_examples.size(); ++e)
            (m_positive.test(e) ? positives : negatives) +=
                " " + m_world.object(std::size_t(m_examples[e])).id();
        m_out.both(positives);
        m_out.both(negatives);
    }
    bool isClause = false;
    int minLiterals = 0;
    std::vector<Candidate> start = startingCandidates(target, isClause, minLiterals);
    Bitset uncovered = m_positive;
    int unreachable = 0;
    int thinSplits = 0; // in a row
    bool firstRuleSeeded = false;
    while (uncovered.any()) {
        const Split split = splitFor(uncovered);
        if (!consistent && !split.heldOut) {
            // Ondrel reads progress before every "positive ex" it is sent: say it otherwise.
            m_out.both("  one positive is left, too few to judge a rule by: no further rule is "
                       "learned");
            break;
        }
        Search search = searchOn(uncovered, split.grow);
        search.minLiterals = minLiterals;
        search.start = std::move(start);
        search.startIsClause = isClause;
        start.clear();
        std::vector<Candidate> star;
        bool found = findRule(search, star);
        if (!found && !search.start.empty()) {
            m_out.report("  the starting assertion leads to no acceptable rule; searching from "
                         "every condition");
            search.start.clear();
            found = findRule(search, star);
        }
        Candidate best;
        if (!consistent) {
            // A seeded rule keeps its seed: the starting clause's conditions, or the starting
            // literal it began from.
            const std::size_t seed = search.start.empty() ? 0
                                     : search.startIsClause
                                         ? search.start.front().rule.conditions.size()
                                         : 1;
            int evidence = 0;
            if (!(found &&
                  pruneAndJudge(star, uncovered, split, minLiterals, seed, best, evidence))) {
                // Too few held-out examples to tell a rule from noise: another split may.
                if (evidence < thinEvidence && ++thinSplits < splitsTried)
                    continue;
                m_out.both("  no rule that pays for itself on held-out examples covers the " +
                           std::to_string(uncovered.count()) +
                           " positives left: no further rule is learned");
                break;
            }
        } else {
            if (!found) {
                // Search once more around one uncovered positive; if even that fails, no rule
                // of the accepted kind covers it and it stays uncovered.
                for (std::size_t e = 0; e < m_examples.size(); ++e) {
                    if (uncovered.test(e)) {
                        search.seed = int(e);
                        break;
                    }
                }
                found = findRule(search, star);
            }
            if (!found) {
                uncovered.reset(std::size_t(search.seed));
                ++unreachable;
                m_out.both("  no acceptable rule covers " +
                           m_world.object(std::size_t(m_examples[std::size_t(search.seed)])).id() +
                           "; it stays uncovered");
                continue;
            }
            best = std::move(star.front());
            if (verbosity[2])
                m_out.both("  selected by best_lef: " + candidateLine(best));
        }
        thinSplits = 0;
        firstRuleSeeded = firstRuleSeeded || (result.rules.empty() && !search.start.empty());
        countOnAll(best, uncovered);
        uncovered = uncovered.without(best.cover);
        result.rules.push_back({best.rule, best.posiniz, best.negcov});
        m_out.both("Rule " + std::to_string(result.rules.size()) + ": " + candidateLine(best));
        result.covered = result.positives - uncovered.count() - unreachable;
        m_out.both(std::to_string(result.covered) + "/" + std::to_string(result.positives) +
                   " positive examples covered");
    }
    dropRulesWithinOthers(result, firstRuleSeeded ? 1 : 0);
    if (result.rules.empty() && result.positives > 0)
        m_out.both(std::to_string(result.covered) + "/" + std::to_string(result.positives) +
                   " positive examples covered");
    m_out.both("Learned concept: " + target.text() + " (" + std::to_string(result.rules.size()) +
               " rules)");
    return result;
}

} // namespace kova
