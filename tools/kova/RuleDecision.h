#pragma once

#include "CompiledRule.h"
#include "Notation.h"
#include "World.h"

#include <string>
#include <utility>
#include <vector>

namespace kova {

// The rules of one concept, compiled over a world, each beside the rule as read.
struct ConceptRules
{
    tools::Condition target;
    std::vector<std::pair<CompiledRule, const tools::Rule *>> rules;
};

// The concepts that share one descriptor, e.g. play(X)=.yes and play(X)=.no.
struct ConceptGroup
{
    std::string descriptor;
    std::string literal; // play(X)
    std::vector<ConceptRules> concepts;
    std::string fallback;      // prediction for objects no rule covers; "?" when unknown
    double fallbackShare = 0;  // how often the fallback is right on objects no rule covers
    std::vector<double> spans; // per descriptor, from the lowest to the highest bound of a range
};

// (p + 1) / (p + n + 2) of the training counts written beside the rule; 1/2 without them.
double laplace(const tools::Rule &rule);

// The concepts of the data file's list and of the rules' heads, by descriptor, with the rules
// of each. The groups point into rules, which must outlive them.
std::vector<ConceptGroup> groupConcepts(const tools::DataFile &data, const tools::RuleFile &rules,
                                        const World &world);

// The value recognition gives the object: one of the group's own strings, a concept's value
// or the fallback.
const std::string &predict(const ConceptGroup &group, const ObjectModel &object);

} // namespace kova
