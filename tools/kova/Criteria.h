#pragma once

#include "Notation.h"

#include <array>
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

} // namespace kova
