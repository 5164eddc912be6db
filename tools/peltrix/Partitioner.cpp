#include "Partitioner.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace peltrix {

namespace {

// Fisher-Yates with std::mt19937, whose sequence the standard fixes, so that every platform
// shuffles alike (std::shuffle and the distributions are left to each library).
void shuffle(std::vector<std::size_t> &items, std::mt19937 &random)
{
    for (std::size_t i = items.size(); i > 1; --i) {
        const std::uint32_t bound = std::uint32_t(i);
        const std::uint32_t limit = std::uint32_t(0xffffffffu - (0xffffffffu % bound + 1) % bound);
        std::uint32_t draw;
        do {
            draw = std::uint32_t(random());
        } while (draw > limit);
        std::swap(items[i - 1], items[draw % bound]);
    }
}

} // namespace

Strata stratify(const tools::DataFile &data)
{
    Strata strata;
    std::vector<std::size_t> unknown;
    if (data.concepts.empty()) {
        strata.groups.emplace_back();
        for (std::size_t i = 0; i < data.objects.size(); ++i)
            strata.groups.back().push_back(i);
        return strata;
    }
    const tools::Literal &literal = data.concepts.front().literal;
    strata.descriptor = literal.text();
    for (std::size_t i = 0; i < data.objects.size(); ++i) {
        const tools::DataObject &object = data.objects[i];
        const tools::Condition *fact = nullptr;
        for (const tools::Condition &f : object.facts) {
            if (f.literal.name == literal.name && f.literal.args.size() == 1 &&
                f.literal.args[0] == object.id)
                fact = &f;
        }
        if (!fact) {
            unknown.push_back(i);
            continue;
        }
        auto at = std::find(strata.values.begin(), strata.values.end(), fact->value);
        if (at == strata.values.end()) {
            strata.values.push_back(fact->value);
            strata.groups.emplace_back();
            at = strata.values.end() - 1;
        }
        strata.groups[std::size_t(at - strata.values.begin())].push_back(i);
    }
    if (!unknown.empty()) {
        strata.values.push_back("?");
        strata.groups.push_back(unknown);
    }
    return strata;
}

std::vector<std::vector<std::size_t>> kFoldTestSets(const Strata &strata, int folds)
{
    std::mt19937 random(partitionSeed);
    std::vector<std::vector<std::size_t>> sets(std::size_t(std::max(folds, 1)));
    std::size_t position = 0;
    for (std::vector<std::size_t> group : strata.groups) {
        shuffle(group, random);
        for (std::size_t object : group)
            sets[position++ % sets.size()].push_back(object);
    }
    for (auto &set : sets)
        std::sort(set.begin(), set.end());
    return sets;
}

std::vector<std::size_t> splitTrainingSet(const Strata &strata, double rate)
{
    std::mt19937 random(partitionSeed);
    std::vector<std::size_t> training;
    for (std::vector<std::size_t> group : strata.groups) {
        shuffle(group, random);
        const std::size_t take =
            std::min(group.size(), std::size_t(std::floor(rate * double(group.size()) + 0.5)));
        training.insert(training.end(), group.begin(), group.begin() + std::ptrdiff_t(take));
    }
    std::sort(training.begin(), training.end());
    return training;
}

} // namespace peltrix
