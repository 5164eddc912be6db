#include "RuleLearner.h"

#include "LearnerMath.h"
#include "ReportWriter.h"
#include "StatementScanner.h"
#include "ToolError.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kova {

using tools::Condition;
using tools::ConditionOp;
using tools::DescriptorKind;

namespace {

constexpr std::uint64_t splitSeed = 0x6b6f7661u;
// The thin splits tried in a row before a concept's learning ends: its last positives are
// few, so the third held out may leave a sound rule one or two to be judged by, and the
// objects the concept leaves go to its rivals' rules.
constexpr int splitsTried = 4;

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
    // A criteria list given in the data file replaces the default as a whole; the two are not
    // merged.
    const tools::LearningSettings &settings = data.settings;
    m_bestLef = settings.bestLef.empty() ? defaultBestLef(settings.consistent) : settings.bestLef;
    m_psLef = settings.psLef.empty() ? defaultPsLef(settings.consistent) : settings.psLef;
    for (const Condition &target : data.concepts)
        m_conceptDescriptors.push_back(world.descriptorIndex(target.literal.name));
    int attributes = 0;
    for (const DescriptorInfo &info : world.descriptors())
        attributes += info.declared ? 1 : 0;
    // Two more than the number of declared descriptors, kept between 4 and 16: one descriptor
    // gives 3, raised to 4, and twenty give 22, cut to 16.
    m_maxDepth = std::clamp(attributes + 2, 4, 16);
    // Both lists are checked, so one domain or range criterion in either is enough to set the
    // flag.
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

// The mode makes no difference here: the list is the one defaultBestLef() gives for false, without
// its numlet entry.
std::vector<tools::Criterion> RuleLearner::defaultPsLef(bool consistent)
{
    (void)consistent;
    return {criterion("perneg", false, 0.1), criterion("poscov", true, 0)};
}

bool RuleLearner::typeMatches(int descriptorType, int varType) const
{
    // A negative type on either side means untyped and matches everything, so only two known,
    // different types are refused.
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
    // Concepts of one descriptor have the same examples: their store is made once.
    if (head != m_indexedHead) {
        m_indexedHead = head;
        indexExamples();
        groupCodes();
    }
    int mostFrequent = 0;
    if (head >= 0) {
        for (const Bitset &objectsOfValue : m_domains[std::size_t(head)].symbolBits)
            mostFrequent = std::max(mostFrequent, objectsOfValue.count());
    }
    m_guessShare = count > 0 ? std::min(0.5, double(mostFrequent) / double(count)) : 0.5;
    m_majority = !m_data.settings.consistent && 2 * std::size_t(m_positive.count()) > count;
}

// The row store of the examples, and per descriptor the bits of each value and the examples
// in the order of their numbers.
void RuleLearner::indexExamples()
{
    const std::size_t count = m_examples.size();
    const auto &descriptors = m_world.descriptors();
    m_codedColumns = 0;
    m_tallySize = 0;
    for (std::size_t d = 0; d < descriptors.size(); ++d) {
        DescriptorDomain &domain = m_domains[d];
        domain.codeColumn = -1;
        if (descriptors[d].kind != DescriptorKind::Nominal || domain.symbols.size() >= 255)
            continue;
        domain.codeColumn = int(m_codedColumns++);
        domain.tallyOffset = m_tallySize;
        m_tallySize += domain.symbols.size() + 1;
    }
    m_rowCodes.assign(count * m_codedColumns, 0);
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
                if (domain.codeColumn >= 0)
                    m_rowCodes[e * m_codedColumns + std::size_t(domain.codeColumn)] =
                        std::uint8_t(at->second + 1);
            }
            if (numeric && !std::isnan(value.number)) {
                domain.numbers[e] = value.number;
                domain.sortedByValue.push_back(int(e));
            }
        }
        std::stable_sort(domain.sortedByValue.begin(), domain.sortedByValue.end(),
                         [&](int a, int b) { return domain.numbers[a] < domain.numbers[b]; });
        indexFewValues(domain);
    }
}

void RuleLearner::indexFewValues(DescriptorDomain &domain) const
{
    domain.fewValues.clear();
    domain.fewValueBits.clear();
    for (int e : domain.sortedByValue) {
        const double value = domain.numbers[std::size_t(e)];
        if (domain.fewValues.empty() || domain.fewValues.back() < value) {
            if (domain.fewValues.size() == maxFewValues) {
                domain.fewValues.clear();
                domain.fewValueBits.clear();
                return;
            }
            domain.fewValues.push_back(value);
            domain.fewValueBits.emplace_back(m_examples.size());
        }
        domain.fewValueBits.back().set(std::size_t(e));
    }
}

// Compiles conditions from the data file into one candidate, turning each "new" or "old" argument
// into a variable index. Conditions are taken in order, since an argument can only refer to
// variables that exist by then. Anything that does not fit the declarations throws a ToolError
// with the assertion's line. The cover is taken over the current examples, so prepareExamples()
// must have run.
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
                // A new second argument lies one step beyond the first argument's variable; a new
                // variable in any other place has depth 1. If both are new, the first gets depth 1
                // and the second 2.
                const int depth = a == 1 ? candidate.varDepth[std::size_t(vars[0])] + 1 : 1;
                // The index is the count before the variable is added. Names, types and depths
                // must grow together, as they are all read by this index.
                vars.push_back(candidate.rule.varCount());
                candidate.rule.varNames.push_back(newVarName(candidate, d));
                candidate.varTypes.push_back(type);
                candidate.varDepth.push_back(depth);
                continue;
            }
            int found = -1;
            // Goes from the newest variable back, so an argument other than "new" binds to the
            // most recently added variable of a fitting type.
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
            // An open end becomes an infinity, so the range always has two bounds to compare with.
            c.low = condition.low.open ? -infinity : condition.low.value;
            c.high = condition.high.open ? infinity : condition.high.value;
        } else {
            c.symbol = m_world.symbol(condition.value);
            // The number is used only if the descriptor is numeric and the text reads as a number;
            // the symbol is set in either case.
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

// Gathers what the starting assertions say about this target. Each condition of a literals
// assertion becomes a candidate of its own, while a clause becomes a single candidate with all its
// conditions. A clause takes precedence over all literals, and of several clauses the last one
// counts. minLiterals is only ever raised, so the largest number given wins.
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

// A rule learned early can be a special case of a later, more general one: it adds nothing
// but conditions to read. The first `seeded` rules grew from a starting assertion and stay.
void RuleLearner::dropRulesWithinOthers(ConceptResult &result, std::size_t seeded) const
{
    std::vector<LearnedRule> kept(result.rules.begin(),
                                  result.rules.begin() +
                                      std::ptrdiff_t(std::min(seeded, result.rules.size())));
    // Starts behind the seeded rules, so these are never tested themselves, though later rules can
    // still be dropped in their favour.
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
        // Positions here still equal the numbers announced by learn(), because result.rules is
        // replaced only after the loop. Dropping rules before this method runs would make the
        // message name the wrong ones.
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
        result.rules.push_back({best.rule, best.posiniz, best.negcov, result.rules.size() + 1});
        m_out.both("Rule " + std::to_string(result.rules.size()) + ": " + candidateLine(best));
        result.covered = result.positives - uncovered.count() - unreachable;
        m_out.both(std::to_string(result.covered) + "/" + std::to_string(result.positives) +
                   " positive examples covered");
        // Recognition gives the majority value to every object no rule covers: further rules
        // of it would claim only what it is given anyway.
        if (m_majority) {
            m_out.both("  objects no rule covers are given this value: no further rule is "
                       "learned");
            break;
        }
    }
    dropRulesWithinOthers(result, firstRuleSeeded ? 1 : 0);
    if (!consistent)
        dropCostlyRules(result, firstRuleSeeded ? 1 : 0);
    if (result.rules.empty() && result.positives > 0)
        m_out.both(std::to_string(result.covered) + "/" + std::to_string(result.positives) +
                   " positive examples covered");
    m_out.both("Learned concept: " + target.text() + " (" + std::to_string(result.rules.size()) +
               " rules)");
    return result;
}

} // namespace kova
