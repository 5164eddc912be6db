#include "RuleSetEvaluation.h"

#include "NotationReader.h"
#include "kova/CompiledRule.h"
#include "rules/RuleCoverage.h"

#include <algorithm>
#include <deque>
#include <limits>

namespace rules {

namespace {

double ratio(double part, double whole)
{
    return whole > 0 ? part / whole : 0;
}

std::string argumentsText(const tools::Literal &literal)
{
    std::string text = literal.name + "(";
    for (std::size_t i = 0; i < literal.args.size(); ++i)
        text += (i ? ", " : "") + literal.args[i];
    return text + ")";
}

std::string readableCondition(const tools::Condition &condition, const std::string &headVariable)
{
    const tools::Literal &literal = condition.literal;
    const bool own = literal.args.size() == 1 && literal.args[0] == headVariable;
    const std::string subject = own ? literal.name : argumentsText(literal);
    if (condition.op == tools::ConditionOp::InRange) {
        const tools::Bound &low = condition.low;
        const tools::Bound &high = condition.high;
        if (low.open && high.open)
            return subject + " has a value";
        if (low.open)
            return subject + " ≤ " + high.text();
        if (high.open)
            return subject + " ≥ " + low.text();
        return low.text() + " ≤ " + subject + " ≤ " + high.text();
    }
    if (literal.args.size() == 2 && condition.value == "true")
        return subject;
    return subject + " = " + condition.value;
}

// Rules with more variables than recognition binds are faults of the file, whatever the data.
std::optional<tools::ToolError> compileFault(const tools::Rule &rule, const std::string &path)
{
    static const kova::World empty(tools::DataFile{}, {});
    try {
        kova::compileRule(rule, empty, path);
    } catch (const tools::ToolError &error) {
        return error;
    }
    return std::nullopt;
}

std::string descriptorFault(const tools::Condition &condition, const kova::World &world)
{
    const std::string &name = condition.literal.name;
    const int d = world.descriptorIndex(name);
    if (d < 0)
        return "the descriptor \"" + name + "\" is not in the data file: the rule covers no object";
    const kova::DescriptorInfo &info = world.descriptors()[std::size_t(d)];
    if (info.declared && int(condition.literal.args.size()) != info.arity)
        return "the descriptor \"" + name + "\" takes " + std::to_string(info.arity) +
               (info.arity == 1 ? " argument" : " arguments") + ": the rule covers no object";
    if (condition.op == tools::ConditionOp::InRange && info.declared &&
        info.kind != tools::DescriptorKind::Numeric)
        return "a range on \"" + name + "\", which is not numeric: the rule covers no object";
    return {};
}

} // namespace

double RuleFigures::precision() const
{
    return ratio(positives, positives + negatives);
}

double RuleFigures::laplace() const
{
    return (positives + 1.0) / (positives + negatives + 2.0);
}

double RuleFigures::coverage() const
{
    return ratio(positives, conceptPositives);
}

double RuleFigures::lift() const
{
    return ratio(precision(), ratio(conceptPositives, examples));
}

std::string readableConditions(const tools::Rule &rule)
{
    if (rule.body.empty())
        return "always";
    std::string text;
    for (const tools::Condition &condition : rule.body) {
        if (!text.empty())
            text += " and ";
        text += readableCondition(condition, rule.head.literal.args[0]);
    }
    return text;
}

// The rules evaluated on one data file.
struct RuleSetEvaluation::Evaluated
{
    struct Place
    {
        std::size_t group = 0;
        std::size_t target = 0;
        const kova::CompiledRule *compiled = nullptr;
    };

    std::string path;
    tools::DataFile header;
    std::optional<kova::World> world;
    std::vector<kova::ConceptGroup> groups;
    std::vector<Place> places; // of each rule
    std::vector<RuleFigures> figures;
    // By group and object: the given value (nullptr: none) and the predicted one, as strings
    // that the world, the groups and `numbers` hold.
    std::vector<std::vector<const std::string *>> given;
    std::vector<std::vector<const std::string *>> predicted;
    std::deque<std::string> numbers;
    std::vector<RuleProblem> problems;
};

RuleSetEvaluation::RuleSetEvaluation(const std::string &ruleText, const std::string &rulePath)
{
    std::vector<tools::ToolError> faults;
    tools::RuleFile read = tools::parseRuleFile(ruleText, rulePath, faults);
    // Everything but the rules as read: the comments recognition uses come along.
    std::vector<tools::Rule> parsed = std::move(read.rules);
    m_rules = std::move(read);
    m_rules.rules.clear();
    for (const tools::ToolError &fault : faults)
        m_readProblems.push_back({fault.line(), fault.what(), false});
    for (tools::Rule &rule : parsed) {
        if (const auto fault = compileFault(rule, rulePath)) {
            m_readProblems.push_back({rule.line, fault->what(), false});
            continue;
        }
        m_rules.rules.push_back(std::move(rule));
    }
    std::sort(m_readProblems.begin(), m_readProblems.end(),
              [](const RuleProblem &a, const RuleProblem &b) { return a.line < b.line; });
    for (const tools::Rule &rule : m_rules.rules) {
        RuleEntry entry;
        entry.target = rule.head.text();
        for (const RuleEntry &earlier : m_entries)
            entry.number += earlier.target == entry.target ? 1 : 0;
        ++entry.number;
        entry.conditions = readableConditions(rule);
        entry.notation = rule.text();
        entry.notation.erase(entry.notation.find("\r\n"), 2);
        entry.literals = int(rule.body.size());
        entry.line = rule.line;
        entry.statedPositives = rule.positives;
        entry.statedNegatives = rule.negatives;
        m_entries.push_back(std::move(entry));
    }
}

RuleSetEvaluation RuleSetEvaluation::fromFile(const std::string &rulePath)
{
    return RuleSetEvaluation(tools::readWholeFile(rulePath), rulePath);
}

RuleSetEvaluation::RuleSetEvaluation(RuleSetEvaluation &&) noexcept = default;
RuleSetEvaluation &RuleSetEvaluation::operator=(RuleSetEvaluation &&) noexcept = default;
RuleSetEvaluation::~RuleSetEvaluation() = default;

namespace {

// Within a concept, recognition takes the covering rule with the best Laplace accuracy and,
// among equals, the most positives; the first of those in the file's order. In that order the
// best rule is met first and the rest are passed over without a test, and the decision is the
// same, since the ties that remain fall to the same concept.
void bestRulesFirst(kova::ConceptRules &conceptRules)
{
    std::stable_sort(
        conceptRules.rules.begin(), conceptRules.rules.end(), [](const auto &a, const auto &b) {
            const double first = kova::laplace(*a.second);
            const double second = kova::laplace(*b.second);
            return first > second || (first == second && a.second->positives > b.second->positives);
        });
}

} // namespace

void RuleSetEvaluation::evaluate(DataRole role, const std::string &dataPath)
{
    clear(role);
    auto data = std::make_unique<Evaluated>();
    data->path = dataPath;
    data->world.emplace(kova::World::read(dataPath, data->header));
    const kova::World &world = *data->world;
    data->groups = kova::groupConcepts(data->header, m_rules, world);
    const std::size_t objects = world.objectCount();

    // The given value of each object for each concept descriptor, and the examples and
    // positives of each concept as bits.
    std::vector<std::vector<ObjectBits>> positives;
    std::vector<ObjectBits> examples;
    for (kova::ConceptGroup &group : data->groups) {
        const int d = world.descriptorIndex(group.descriptor);
        std::vector<const std::string *> &given = data->given.emplace_back(objects, nullptr);
        ObjectBits &known = examples.emplace_back(noObjects(objects));
        for (std::size_t i = 0; d >= 0 && i < objects; ++i) {
            const kova::AttributeValue value = world.ownValue(d, i);
            if (!value.present)
                continue;
            given[i] = value.symbol >= 0
                           ? &world.word(value.symbol)
                           : &data->numbers.emplace_back(tools::formatNumber(value.number));
            addObject(known, i);
        }
        std::vector<ObjectBits> &ofGroup = positives.emplace_back();
        for (kova::ConceptRules &conceptRules : group.concepts) {
            ObjectBits &bits = ofGroup.emplace_back(noObjects(objects));
            for (std::size_t i = 0; i < objects; ++i) {
                if (given[i] && *given[i] == conceptRules.target.value)
                    addObject(bits, i);
            }
            bestRulesFirst(conceptRules);
        }
        data->predicted.emplace_back(objects, nullptr);
    }

    const std::size_t ruleCount = m_rules.rules.size();
    data->places.resize(ruleCount);
    std::vector<RuleToCount> toCount(ruleCount);
    for (std::size_t g = 0; g < data->groups.size(); ++g) {
        const kova::ConceptGroup &group = data->groups[g];
        for (std::size_t c = 0; c < group.concepts.size(); ++c) {
            for (const auto &[compiled, rule] : group.concepts[c].rules) {
                const auto r = std::size_t(rule - m_rules.rules.data());
                data->places[r] = {g, c, &compiled};
                toCount[r] = {&compiled, &positives[g][c], &examples[g]};
            }
        }
    }
    const std::vector<CoveredCount> covered = countCovered(world, toCount);
    data->figures.resize(ruleCount);
    for (std::size_t r = 0; r < ruleCount; ++r) {
        RuleFigures &figures = data->figures[r];
        figures.positives = covered[r].positives;
        figures.negatives = covered[r].negatives;
        figures.conceptPositives = int(objectsIn(*toCount[r].positives));
        figures.examples = int(objectsIn(*toCount[r].examples));
    }

    // Recognition's decision for every object, a block of objects at a time on each core.
    constexpr std::size_t block = 1024;
    forEachIndex((objects + block - 1) / block, [&](std::size_t part) {
        for (std::size_t i = part * block; i < std::min(objects, (part + 1) * block); ++i) {
            const kova::ObjectModel object = world.object(i);
            for (std::size_t g = 0; g < data->groups.size(); ++g)
                data->predicted[g][i] = &kova::predict(data->groups[g], object);
        }
    });

    for (const tools::Rule &rule : m_rules.rules) {
        for (const tools::Condition &condition : rule.body) {
            const std::string fault = descriptorFault(condition, world);
            if (!fault.empty()) {
                data->problems.push_back({rule.line, fault, true});
                break;
            }
        }
    }
    m_data[int(role)] = std::move(data);
}

void RuleSetEvaluation::clear(DataRole role)
{
    m_data[int(role)].reset();
}

bool RuleSetEvaluation::hasData(DataRole role) const
{
    return m_data[int(role)] != nullptr;
}

std::string RuleSetEvaluation::dataPath(DataRole role) const
{
    return hasData(role) ? evaluated(role).path : std::string();
}

const RuleSetEvaluation::Evaluated &RuleSetEvaluation::evaluated(DataRole role) const
{
    return *m_data[int(role)];
}

std::vector<RuleProblem> RuleSetEvaluation::problems() const
{
    std::vector<RuleProblem> all = m_readProblems;
    if (hasData(DataRole::Training)) {
        const std::vector<RuleProblem> &more = evaluated(DataRole::Training).problems;
        all.insert(all.end(), more.begin(), more.end());
        std::stable_sort(all.begin(), all.end(), [](const RuleProblem &a, const RuleProblem &b) {
            return a.line < b.line;
        });
    }
    return all;
}

const RuleFigures &RuleSetEvaluation::figures(DataRole role, std::size_t rule) const
{
    return evaluated(role).figures[rule];
}

std::size_t RuleSetEvaluation::objectCount(DataRole role) const
{
    return hasData(role) ? evaluated(role).world->objectCount() : 0;
}

ObjectDecision RuleSetEvaluation::decision(DataRole role, std::size_t matrix,
                                           std::size_t object) const
{
    const Evaluated &data = evaluated(role);
    const kova::ObjectModel model = data.world->object(object);
    const std::string *given = data.given[matrix][object];
    return {object, model.id(), model.line(), given ? *given : std::string("?"),
            *data.predicted[matrix][object]};
}

std::vector<CoveredObject> RuleSetEvaluation::coveredObjects(DataRole role, std::size_t rule) const
{
    const Evaluated &data = evaluated(role);
    const Evaluated::Place place = data.places[rule];
    const kova::ConceptRules &conceptRules = data.groups[place.group].concepts[place.target];
    const kova::CompiledRule *compiled = place.compiled;
    std::vector<CoveredObject> covered;
    for (std::size_t i = 0; compiled && i < data.world->objectCount(); ++i) {
        if (!compiled->covers(data.world->object(i)))
            continue;
        ObjectDecision decision = this->decision(role, place.group, i);
        const bool positive = decision.given == conceptRules.target.value;
        covered.push_back({std::move(decision), positive});
    }
    return covered;
}

std::size_t ConfusionMatrix::indexOf(const std::string &value)
{
    const auto at = std::find(values.begin(), values.end(), value);
    if (at != values.end())
        return std::size_t(at - values.begin());
    values.push_back(value);
    for (auto &row : cells)
        row.emplace_back();
    cells.emplace_back(values.size());
    return values.size() - 1;
}

std::vector<ConfusionMatrix> RuleSetEvaluation::confusionMatrices(DataRole role) const
{
    const Evaluated &data = evaluated(role);
    std::vector<ConfusionMatrix> matrices;
    for (std::size_t g = 0; g < data.groups.size(); ++g) {
        const kova::ConceptGroup &group = data.groups[g];
        ConfusionMatrix matrix;
        matrix.descriptor = group.literal;
        for (const kova::ConceptRules &conceptRules : group.concepts)
            matrix.indexOf(conceptRules.target.value);
        for (std::size_t i = 0; i < data.world->objectCount(); ++i) {
            const std::string *given = data.given[g][i];
            if (!given)
                continue; // recognition counts only the objects whose value is known
            const std::size_t row = matrix.indexOf(*given);
            const std::size_t column = matrix.indexOf(*data.predicted[g][i]);
            matrix.cells[row][column].push_back(i);
        }
        matrices.push_back(std::move(matrix));
    }
    return matrices;
}

} // namespace rules
