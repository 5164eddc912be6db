#include "CompiledRule.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>

#include "StatementScanner.h"
#include "ToolError.h"

namespace kova {

using tools::Condition;
using tools::ConditionOp;
using tools::DescriptorKind;

bool CompiledCondition::holdsFor(const AttributeValue &value) const
{
    if (!value.present)
        return false;
    if (range)
        return !std::isnan(value.number) && value.number >= low && value.number <= high;
    if (numeric && !std::isnan(value.number))
        return value.number == number;
    return symbol >= 0 && value.symbol == symbol;
}

namespace {

using Binding = std::array<int, CompiledRule::maxVariables>;

bool matchFrom(const CompiledRule &rule, const ObjectModel &object, std::size_t next,
               Binding &binding)
{
    if (next == rule.conditions.size())
        return true;
    const CompiledCondition &condition = rule.conditions[next];
    const int entities = object.entityCount();
    // An unbound variable ranges over every part of the object.
    if (binding[condition.var] < 0) {
        for (int e = 0; e < entities; ++e) {
            binding[condition.var] = e;
            if (matchFrom(rule, object, next, binding))
                return true;
        }
        binding[condition.var] = -1;
        return false;
    }
    const int subject = binding[condition.var];
    if (condition.var2 < 0)
        return condition.holdsFor(object.value(condition.descriptor, subject)) &&
               matchFrom(rule, object, next + 1, binding);
    const std::span<const Link> targets = object.links(condition.descriptor, subject);
    if (binding[condition.var2] >= 0) {
        for (const Link &link : targets) {
            if (int(link.second) == binding[condition.var2])
                return matchFrom(rule, object, next + 1, binding);
        }
        return false;
    }
    for (const Link &link : targets) {
        binding[condition.var2] = int(link.second);
        if (matchFrom(rule, object, next + 1, binding))
            return true;
    }
    binding[condition.var2] = -1;
    return false;
}

} // namespace

bool CompiledRule::covers(const ObjectModel &object) const
{
    for (const CompiledCondition &condition : conditions) {
        if (condition.descriptor < 0)
            return false;
    }
    if (varNames.empty())
        return false;
    if (varNames.size() > maxVariables)
        return false;
    Binding binding;
    binding.fill(-1);
    binding[0] = 0;
    return matchFrom(*this, object, 0, binding);
}

double CompiledRule::matchShare(const ObjectModel &object) const
{
    if (covers(object))
        return 1;
    if (varNames.size() != 1 || conditions.empty())
        return 0;
    int holding = 0;
    for (const CompiledCondition &condition : conditions) {
        if (condition.descriptor < 0 || condition.var2 >= 0)
            continue;
        const AttributeValue value = object.value(condition.descriptor, 0);
        if (condition.holdsFor(value))
            ++holding;
        else if (!condition.range && value.present)
            return 0; // another word, or another number, speaks against the rule
    }
    return double(holding) / double(conditions.size());
}

namespace {

bool onOwnDescriptors(const CompiledRule &rule)
{
    return std::all_of(rule.conditions.begin(), rule.conditions.end(),
                       [](const CompiledCondition &c) { return c.var == 0 && c.var2 < 0; });
}

bool implies(const CompiledCondition &narrow, const CompiledCondition &wide)
{
    if (narrow.descriptor != wide.descriptor || narrow.range != wide.range)
        return false;
    if (wide.range)
        return wide.low <= narrow.low && narrow.high <= wide.high;
    return narrow.symbol == wide.symbol && narrow.numeric == wide.numeric &&
           (!wide.numeric || narrow.number == wide.number);
}

} // namespace

bool CompiledRule::isWithin(const CompiledRule &other) const
{
    if (!onOwnDescriptors(*this) || !onOwnDescriptors(other))
        return false;
    return std::all_of(other.conditions.begin(), other.conditions.end(),
                       [&](const CompiledCondition &wide) {
                           return std::any_of(conditions.begin(), conditions.end(),
                                              [&](const CompiledCondition &narrow) {
                                                  return implies(narrow, wide);
                                              });
                       });
}

Condition CompiledRule::conditionText(const CompiledCondition &condition, const World &world) const
{
    Condition text;
    text.literal.name = world.descriptors()[condition.descriptor].name;
    text.literal.args.push_back(varNames[condition.var]);
    if (condition.var2 >= 0) {
        text.literal.args.push_back(varNames[condition.var2]);
        text.value = "true";
        return text;
    }
    if (condition.range) {
        text.op = ConditionOp::InRange;
        text.low.open = std::isinf(condition.low);
        text.low.value = condition.low;
        text.high.open = std::isinf(condition.high);
        text.high.value = condition.high;
        return text;
    }
    text.value =
        condition.numeric ? tools::formatNumber(condition.number) : world.word(condition.symbol);
    return text;
}

std::vector<Condition> CompiledRule::bodyText(const World &world) const
{
    std::vector<Condition> body;
    for (const CompiledCondition &condition : conditions)
        body.push_back(conditionText(condition, world));
    return body;
}

CompiledRule compileRule(const tools::Rule &rule, const World &world, const std::string &path)
{
    CompiledRule compiled;
    std::map<std::string, int> vars;
    auto var = [&](const std::string &name) {
        auto [it, added] = vars.emplace(name, int(compiled.varNames.size()));
        if (added)
            compiled.varNames.push_back(name);
        return it->second;
    };
    var(rule.head.literal.args[0]);
    for (const Condition &condition : rule.body) {
        CompiledCondition c;
        c.descriptor = world.descriptorIndex(condition.literal.name);
        c.var = var(condition.literal.args[0]);
        if (condition.literal.args.size() == 2)
            c.var2 = var(condition.literal.args[1]);
        if (c.descriptor < 0) {
            // A descriptor the data never mentions holds for no object.
            c.symbol = -1;
            c.descriptor = -1;
        }
        if (condition.op == ConditionOp::InRange) {
            c.range = true;
            c.low =
                condition.low.open ? -std::numeric_limits<double>::infinity() : condition.low.value;
            c.high = condition.high.open ? std::numeric_limits<double>::infinity()
                                         : condition.high.value;
        } else {
            c.symbol = world.symbol(condition.value);
            c.numeric = tools::isNumberText(condition.value);
            if (c.numeric)
                c.number = std::strtod(condition.value.c_str(), nullptr);
        }
        compiled.conditions.push_back(c);
    }
    if (compiled.varNames.size() > CompiledRule::maxVariables)
        throw tools::ToolError("the rule has more than " +
                                   std::to_string(CompiledRule::maxVariables) + " variables",
                               path, rule.line);
    return compiled;
}

} // namespace kova
