#include "RuleLearner.h"

#include "ReportWriter.h"
#include "StatementScanner.h"
#include "ToolError.h"

#include <algorithm>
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

// A compact byte image of a condition; rules with the same conditions in any order get the
// same key.
std::string conditionKey(const CompiledCondition &c)
{
    const int ints[] = {c.descriptor, c.var, c.var2, c.range ? 1 : 0, c.symbol};
    const double reals[] = {c.number, c.low, c.high};
    std::string key(sizeof ints + sizeof reals, '\0');
    std::memcpy(key.data(), ints, sizeof ints);
    std::memcpy(key.data() + sizeof ints, reals, sizeof reals);
    return key;
}

std::string ruleKey(const CompiledRule &rule)
{
    std::vector<std::string> keys;
    for (const CompiledCondition &c : rule.conditions)
        keys.push_back(conditionKey(c));
    std::sort(keys.begin(), keys.end());
    std::string result;
    for (const std::string &k : keys)
        result += k + ';';
    return result;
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

} // namespace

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
        for (const ObjectModel &object : m_world.objects()) {
            for (const AttributeValue &value : object.values[d]) {
                if (!value.present)
                    continue;
                if (seen.insert(value.symbol).second)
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
            cuts.push_back((v[i - 1] + v[i]) / 2);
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
    const int head = m_world.descriptorIndex(target.literal.name);
    const int wanted = m_world.symbol(target.value);
    const auto &objects = m_world.objects();
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (head >= 0 && objects[i].value(head, 0).present)
            m_examples.push_back(int(i));
    }
    const std::size_t count = m_examples.size();
    m_positive = Bitset(count);
    m_negative = Bitset(count);
    for (std::size_t e = 0; e < count; ++e) {
        const AttributeValue &value = objects[m_examples[e]].value(head, 0);
        if (wanted >= 0 && value.symbol == wanted)
            m_positive.set(e);
        else
            m_negative.set(e);
    }
    const auto &descriptors = m_world.descriptors();
    for (std::size_t d = 0; d < descriptors.size(); ++d) {
        DescriptorDomain &domain = m_domains[d];
        domain.symbolBits.clear();
        domain.presentBits = Bitset(count);
        if (descriptors[d].kind == DescriptorKind::Relation)
            continue;
        domain.symbolBits.assign(domain.symbols.size(), Bitset(count));
        for (std::size_t e = 0; e < count; ++e) {
            const AttributeValue &value = objects[m_examples[e]].value(int(d), 0);
            if (!value.present)
                continue;
            domain.presentBits.set(e);
            const auto at = std::find(domain.symbols.begin(), domain.symbols.end(), value.symbol);
            domain.symbolBits[std::size_t(at - domain.symbols.begin())].set(e);
        }
    }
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
    const auto &objects = m_world.objects();
    for (std::size_t e = 0; e < m_examples.size(); ++e) {
        if (condition.holdsFor(objects[m_examples[e]].value(condition.descriptor, 0)))
            bits.set(e);
    }
    return bits;
}

Bitset RuleLearner::coverOf(const Candidate &candidate, const Bitset &within,
                            bool onlyHeadCondition, const CompiledCondition &added) const
{
    if (onlyHeadCondition)
        return within & conditionBits(added);
    Bitset cover(m_examples.size());
    const auto &objects = m_world.objects();
    for (std::size_t e = 0; e < m_examples.size(); ++e) {
        if (within.test(e) && candidate.rule.covers(objects[m_examples[e]]))
            cover.set(e);
    }
    return cover;
}

RuleLearner::Candidate RuleLearner::extended(const Candidate &parent,
                                             const CompiledCondition &condition, int replaced) const
{
    Candidate child = parent;
    if (replaced >= 0)
        child.rule.conditions[std::size_t(replaced)] = condition;
    else
        child.rule.conditions.push_back(condition);
    const bool onHead = condition.var == 0 && condition.var2 < 0;
    child.cover = coverOf(child, parent.cover, onHead, condition);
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
    if (!linked.cover.countAnd(*search.uncovered))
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

std::vector<RuleLearner::Candidate> RuleLearner::refine(const Candidate &parent,
                                                        const Search &search) const
{
    std::vector<Candidate> out;
    const auto &descriptors = m_world.descriptors();
    for (int var = 0; var < parent.rule.varCount(); ++var) {
        const int varType = parent.varTypes[std::size_t(var)];
        for (std::size_t d = 0; d < descriptors.size(); ++d) {
            const DescriptorInfo &info = descriptors[d];
            if (!info.declared || info.types.empty() || !typeMatches(info.types[0], varType))
                continue;
            if (info.kind == DescriptorKind::Relation) {
                addRelationRefinements(parent, var, int(d), search, out);
                continue;
            }
            if (info.arity != 1)
                continue;
            if (isConceptDescriptor(int(d)) && (var == 0 || !m_data.settings.recursion))
                continue;
            addAttributeRefinements(parent, var, int(d), out);
        }
    }
    return out;
}

void RuleLearner::score(Candidate &c, const Search &search) const
{
    c.posiniz = c.cover.countAnd(m_positive);
    c.poscov = c.cover.countAnd(*search.uncovered);
    c.negcov = c.cover.countAnd(m_negative);
    double cost = 0;
    double domainShare = 0;
    double rangeShare = 0;
    int ranges = 0;
    for (const CompiledCondition &condition : c.rule.conditions) {
        cost += 1 + c.varDepth[std::size_t(condition.var)];
        if (condition.var2 >= 0) {
            domainShare += 1;
            continue;
        }
        const DescriptorDomain &domain = m_domains[condition.descriptor];
        if (condition.range) {
            const auto &v = domain.sortedValues;
            const auto inside = std::count_if(v.begin(), v.end(), [&](double x) {
                return x >= condition.low && x <= condition.high;
            });
            domainShare += v.empty() ? 1 : double(inside) / double(v.size());
            const double span = domain.high - domain.low;
            const double low = std::max(condition.low, domain.low);
            const double high = std::min(condition.high, domain.high);
            rangeShare += span > 0 ? std::max(0.0, high - low) / span : 1;
            ++ranges;
        } else {
            domainShare += domain.symbols.empty() ? 1 : 1.0 / double(domain.symbols.size());
        }
    }
    const double literals = double(c.rule.conditions.size());
    const double covered = c.posiniz + c.negcov;
    c.values[Cost] = cost;
    c.values[Domain] = literals > 0 ? domainShare / literals : 1;
    c.values[Negcov] = c.negcov;
    c.values[Numlet] = literals;
    c.values[Perneg] = covered > 0 ? 100.0 * c.negcov / covered : 100;
    c.values[Poscov] = c.poscov;
    c.values[Posiniz] = c.posiniz;
    c.values[Range] = ranges > 0 ? rangeShare / ranges : 1;
}

bool RuleLearner::accepted(const Candidate &c, const Search &search) const
{
    if (c.rule.conditions.empty() || c.poscov == 0 ||
        int(c.rule.conditions.size()) < search.minLiterals)
        return false;
    if (m_data.settings.consistent)
        return c.negcov == 0;
    const double positives = search.uncovered->count();
    const double negatives = m_negative.count();
    const double p = c.poscov;
    const double n = c.negcov;
    return p / (p + n) > positives / (positives + negatives) &&
           likelihoodRatio(p, n, positives, negatives) >= significance;
}

bool RuleLearner::improvable(const Candidate &c, const Search &search) const
{
    return c.poscov > 0 && (c.negcov > 0 || int(c.rule.conditions.size()) < search.minLiterals);
}

std::vector<RuleLearner::Candidate>
RuleLearner::select(std::vector<Candidate> pool, std::size_t count,
                    const std::vector<tools::Criterion> &criteria) const
{
    std::vector<CriterionValues> values;
    values.reserve(pool.size());
    for (const Candidate &c : pool)
        values.push_back(c.values);
    std::vector<Candidate> chosen;
    for (std::size_t index : bestByCriteria(values, criteria, count))
        chosen.push_back(std::move(pool[index]));
    return chosen;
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

bool RuleLearner::findRule(const Search &search, Candidate &best)
{
    const auto &verbosity = m_data.settings.verbosity;
    const std::size_t maxstar = std::size_t(m_data.settings.maxstar);
    const std::size_t maxPs = std::size_t(m_data.settings.maxPs);
    std::set<std::string> seen;
    std::vector<Candidate> star;
    std::vector<Candidate> beam;
    bool literalStart = false;
    if (search.start.empty()) {
        beam.push_back(emptyCandidate());
    } else if (search.startIsClause) {
        Candidate clause = search.start.front();
        score(clause, search);
        if (accepted(clause, search))
            star.push_back(clause);
        if (improvable(clause, search))
            beam.push_back(clause);
    } else {
        literalStart = true;
    }
    for (int depth = 1; depth <= m_maxDepth && (literalStart || !beam.empty()); ++depth) {
        std::vector<Candidate> generated;
        if (literalStart) {
            generated = search.start;
            literalStart = false;
        } else {
            for (const Candidate &parent : beam) {
                std::vector<Candidate> children = refine(parent, search);
                for (Candidate &child : children)
                    generated.push_back(std::move(child));
            }
        }
        std::vector<Candidate> complete;
        std::vector<Candidate> partial;
        std::size_t listed = 0;
        std::size_t listedComplete = 0;
        std::vector<std::string> details; // listed after the step's summary
        const std::size_t total = generated.size();
        for (Candidate &c : generated) {
            if (!seen.insert(ruleKey(c.rule)).second)
                continue;
            score(c, search);
            if (c.poscov == 0 || (search.seed >= 0 && !c.cover.test(std::size_t(search.seed))))
                continue;
            if (verbosity[3] && listed++ < listedPerStep)
                details.push_back("    generated: " + candidateLine(c));
            const bool isComplete = accepted(c, search);
            if (isComplete && verbosity[4] && listedComplete++ < listedPerStep)
                details.push_back("    consistent and range restricted: " + candidateLine(c));
            if (improvable(c, search) && !(isComplete && m_data.settings.consistent))
                partial.push_back(c);
            if (isComplete)
                complete.push_back(std::move(c));
        }
        if (verbosity[3] && listed > listedPerStep)
            details.push_back("    ... and " + std::to_string(listed - listedPerStep) +
                              " more generated clauses");
        const std::size_t completeCount = complete.size();
        std::vector<Candidate> pool = std::move(star);
        const std::size_t oldStar = pool.size();
        for (Candidate &c : complete)
            pool.push_back(std::move(c));
        std::vector<std::string> oldKeys;
        for (std::size_t i = 0; i < oldStar; ++i)
            oldKeys.push_back(ruleKey(pool[i].rule));
        star = select(std::move(pool), maxstar, m_bestLef);
        bool starChanged = false;
        for (const Candidate &c : star)
            starChanged = starChanged || std::find(oldKeys.begin(), oldKeys.end(),
                                                   ruleKey(c.rule)) == oldKeys.end();
        beam = select(std::move(partial), maxPs, m_psLef);
        if (verbosity[3] || verbosity[4])
            m_out.both("  step " + std::to_string(depth) + ": " + std::to_string(total) +
                       " clauses generated, " + std::to_string(completeCount) +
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
        if (!starChanged ||
            (m_data.settings.consistent && star.size() >= maxstar && bestPartial <= bestStar))
            break;
    }
    if (star.empty())
        return false;
    if (verbosity[2]) {
        m_out.report("  star:");
        for (const Candidate &c : star)
            m_out.report("    " + candidateLine(c));
        m_out.both("  selected by best_lef: " + candidateLine(star.front()));
    }
    best = std::move(star.front());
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
    Bitset cover(m_examples.size());
    for (std::size_t e = 0; e < m_examples.size(); ++e) {
        if (candidate.rule.covers(m_world.objects()[m_examples[e]]))
            cover.set(e);
    }
    candidate.cover = cover;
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

ConceptResult RuleLearner::learn(const Condition &target)
{
    prepareExamples(target);
    const auto &verbosity = m_data.settings.verbosity;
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
                " " + m_world.objects()[m_examples[e]].id;
        m_out.both(positives);
        m_out.both(negatives);
    }
    bool isClause = false;
    int minLiterals = 0;
    std::vector<Candidate> start = startingCandidates(target, isClause, minLiterals);
    Bitset uncovered = m_positive;
    int unreachable = 0;
    while (uncovered.any()) {
        Search search;
        search.uncovered = &uncovered;
        search.minLiterals = minLiterals;
        search.start = std::move(start);
        search.startIsClause = isClause;
        start.clear();
        Candidate best;
        bool found = findRule(search, best);
        if (!found && !search.start.empty()) {
            m_out.report("  the starting assertion leads to no acceptable rule; searching from "
                         "every condition");
            search.start.clear();
            found = findRule(search, best);
        }
        if (!found) {
            // Search once more around one uncovered positive; if even that fails, no rule of
            // the accepted kind covers it and it stays uncovered.
            for (std::size_t e = 0; e < m_examples.size(); ++e) {
                if (uncovered.test(e)) {
                    search.seed = int(e);
                    break;
                }
            }
            found = findRule(search, best);
            if (!found) {
                uncovered.reset(std::size_t(search.seed));
                ++unreachable;
                m_out.both("  no acceptable rule covers " +
                           m_world.objects()[m_examples[std::size_t(search.seed)]].id +
                           "; it stays uncovered");
                continue;
            }
        }
        uncovered = uncovered.without(best.cover);
        result.rules.push_back({best.rule, best.posiniz, best.negcov});
        m_out.both("Rule " + std::to_string(result.rules.size()) + ": " + candidateLine(best));
        result.covered = result.positives - uncovered.count() - unreachable;
        m_out.both(std::to_string(result.covered) + "/" + std::to_string(result.positives) +
                   " positive examples covered");
    }
    if (result.rules.empty() && result.positives > 0)
        m_out.both(std::to_string(result.covered) + "/" + std::to_string(result.positives) +
                   " positive examples covered");
    m_out.both("Learned concept: " + target.text() + " (" + std::to_string(result.rules.size()) +
               " rules)");
    return result;
}

} // namespace kova
