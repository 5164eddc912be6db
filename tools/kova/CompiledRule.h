#pragma once

#include "Notation.h"
#include "World.h"

#include <limits>
#include <string>
#include <vector>

namespace kova {

// A condition over numbered variables; variable 0 is the head's.
struct CompiledCondition
{
    int descriptor = -1;
    int var = 0;
    int var2 = -1; // relations: the related part
    bool range = false;
    int symbol = -1; // "=." value; -1 when the word does not occur in the data
    double number = 0;
    bool numeric = false;
    double low = -std::numeric_limits<double>::infinity();
    double high = std::numeric_limits<double>::infinity();

    bool holdsFor(const AttributeValue &value) const;
};

struct CompiledRule
{
    static constexpr std::size_t maxVariables = 16;

    std::vector<CompiledCondition> conditions;
    std::vector<std::string> varNames;

    int varCount() const { return int(varNames.size()); }
    // Whether some binding of the rule's variables to the object's parts makes every
    // condition hold, with variable 0 bound to the object itself.
    bool covers(const ObjectModel &object) const;
    // The share of the conditions that hold for the object: 1 when the rule covers it. Only a
    // number outside a range or a missing value may fail: a condition the object's own value
    // contradicts makes it 0, and so does a rule over related parts that does not cover it.
    double matchShare(const ObjectModel &object) const;
    // Whether every object this rule covers is covered by the other, as its conditions alone
    // show: each of the other's conditions is implied by one of this rule's. Only rules on
    // the object's own descriptors are compared; otherwise false.
    bool isWithin(const CompiledRule &other) const;
    tools::Condition conditionText(const CompiledCondition &condition, const World &world) const;
    std::vector<tools::Condition> bodyText(const World &world) const;
};

// Turns a rule read from the file at path into one over the world's descriptors and words.
CompiledRule compileRule(const tools::Rule &rule, const World &world, const std::string &path);

} // namespace kova
