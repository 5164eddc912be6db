#pragma once

#include "Notation.h"

#include <array>
#include <span>
#include <string>
#include <vector>

namespace kova {

// The eight criteria, in the order Ondrel offers them.
enum CriterionId { Cost, Domain, Negcov, Numlet, Perneg, Poscov, Posiniz, Range, CriterionCount };

using CriterionValues = std::array<double, CriterionCount>;

int criterionId(const std::string &name);
const char *criterionName(int id);
// The definitions, as the "info" text states them.
std::string criteriaDefinitions();

// The indexes of the best `count` candidates, best first. Each round applies the criteria
// lexicographically to the candidates not yet taken: a criterion keeps those within
// tolerance x (largest - smallest) of the best value; the survivors are taken in their
// original order.
std::vector<std::size_t> bestByCriteria(const std::vector<CriterionValues> &values,
                                        const std::vector<tools::Criterion> &criteria,
                                        std::size_t count);

// A criterion of a list that names one, with its id.
struct KnownCriterion
{
    int id = -1;
    const tools::Criterion *criterion = nullptr;
};

// The criteria of the list that name one, in its order.
std::vector<KnownCriterion> knownCriteria(const std::vector<tools::Criterion> &criteria);

// bestByCriteria for values laid out criterion by criterion: `columns` holds, for each of
// `known` in turn, the values of the `size` candidates.
std::vector<std::size_t> bestByColumns(std::span<const double> columns, std::size_t size,
                                       const std::vector<KnownCriterion> &known, std::size_t count);

} // namespace kova
