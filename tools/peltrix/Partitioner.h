#pragma once

#include "Notation.h"

#include <cstdint>
#include <string>
#include <vector>

namespace peltrix {

// The fixed seed of every shuffle, so that a partition can be made again.
constexpr std::uint32_t partitionSeed = 2702;

// Object indexes grouped by the value of the first target's descriptor, in the order the
// values first occur; objects without that value form a last group. One group when the file
// has no target list.
struct Strata
{
    std::string descriptor; // e.g. play(X); empty without a target list
    std::vector<std::string> values;
    std::vector<std::vector<std::size_t>> groups;
};

Strata stratify(const tools::DataFile &data);

// The testing objects of each of k folds: every object in exactly one, the classes dealt out
// evenly after a seeded shuffle within each class.
std::vector<std::vector<std::size_t>> kFoldTestSets(const Strata &strata, int folds);
// The training objects of a split: round(rate x size) of each class, chosen by a seeded shuffle.
std::vector<std::size_t> splitTrainingSet(const Strata &strata, double rate);

} // namespace peltrix
