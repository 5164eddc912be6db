#include "World.h"

#include "NotationReader.h"
#include "StatementScanner.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace kova {

using tools::Condition;
using tools::DescriptorKind;

namespace {

// Lets a binary search compare a link with a bare subject number; the links searched must be in
// order of subject.
bool linkBefore(const Link &link, std::uint32_t subject)
{
    return link.first < subject;
}

// A word of up to seven characters as one number, its length in the lowest byte, so that the
// words met lately are compared without reading the word table; 0 for a longer word.
std::uint64_t shortKey(std::string_view word)
{
    // Seven characters and the length byte fill the 64 bits. "ab" gives 0x626102: length 2, then
    // 0x61 and 0x62. An empty word gives 0 as well and is compared as text, like a long one.
    if (word.size() > 7)
        return 0;
    std::uint64_t key = word.size();
    // Without the cast to unsigned char, a character above 127 could be sign-extended and
    // overwrite the bytes above it.
    for (std::size_t i = 0; i < word.size(); ++i)
        key |= std::uint64_t(static_cast<unsigned char>(word[i])) << (8 * (i + 1));
    return key;
}

// A column grows by one entity at a time while objects are added.
template <typename T> void growTo(std::vector<T> &column, std::size_t size, T absent)
{
    // New rows get the absent mark; a column that is long enough already is left alone.
    if (column.size() + 1 == size)
        column.push_back(absent);
    else if (column.size() < size)
        column.resize(size, absent);
}

} // namespace

const std::string &ObjectModel::id() const
{
    return m_world->m_objects[m_index].id;
}

int ObjectModel::line() const
{
    return m_world->m_objects[m_index].line;
}

int ObjectModel::entityCount() const
{
    return int(m_world->m_objects[m_index].entities);
}

AttributeValue ObjectModel::value(int descriptor, int entity) const
{
    return m_world->valueAt(descriptor,
                            m_world->m_objects[m_index].firstEntity + std::size_t(entity));
}

// Relies on the links being sorted by subject, which addObject restores after each object. The
// span points into the column, so it is valid until links are added or trimmed; it is empty when
// the entity has none.
std::span<const Link> ObjectModel::links(int descriptor, int entity) const
{
    const std::vector<Link> &links = m_world->m_columns[std::size_t(descriptor)].links;
    const std::uint32_t subject = m_world->m_objects[m_index].firstEntity + std::uint32_t(entity);
    const auto first = std::lower_bound(links.begin(), links.end(), subject, linkBefore);
    auto last = first;
    while (last != links.end() && last->first == subject)
        ++last;
    return {first, last};
}

World::World(const tools::DataFile &header, std::vector<Condition> background)
    : m_background(std::move(background))
{
    // The views are made from the member, since the parameter is empty after the move.
    for (const Condition &fact : m_background)
        m_backgroundFacts.push_back(tools::factView(fact));
    for (const tools::Descriptor &declared : header.descriptors) {
        // addDescriptor guesses the kind from the arity; the declared kind then replaces the
        // guess.
        const int index = addDescriptor(declared.literal.name, int(declared.literal.args.size()));
        DescriptorInfo &info = m_descriptors[std::size_t(index)];
        info.kind = declared.kind;
        info.declared = true;
        info.declaration = declared.literal.text();
        for (const std::string &type : declared.types)
            info.types.push_back(internType(type));
    }
    // A target that was declared above keeps its declared kind; an undeclared one becomes nominal,
    // having one argument.
    for (const Condition &target : header.concepts)
        m_conceptDescriptors.push_back(addDescriptor(target.literal.name, 1));
}

World World::read(const std::string &path, tools::DataFile &data)
{
    // The world needs the header's descriptors, so it is made when the first object arrives.
    std::optional<World> world;
    const std::vector<Condition> *background = nullptr; // all of the file's, when known
    const tools::ObjectSink sink = [&](const tools::DataFile &header,
                                       const tools::ObjectView &object) {
        if (!world)
            world.emplace(header, background ? *background : header.background);
        world->addObject(object);
    };
    data = tools::readDataFile(path, sink);
    // A bk statement among the objects holds in the objects before it too: read them again
    // with every bk fact known.
    if (!data.lateBackgroundLines.empty()) {
        // A copy, because the second read assigns data anew. Resetting the world drops the objects
        // of the first pass, which would otherwise be there twice.
        const std::vector<Condition> all = data.background;
        background = &all;
        world.reset();
        data = tools::readDataFile(path, sink);
    }
    // A file without objects still yields a world with its descriptors and background.
    if (!world)
        world.emplace(data, data.background);
    world->finish();
    return std::move(*world);
}

bool World::holdsNumbers(int descriptor) const
{
    return m_descriptors[std::size_t(descriptor)].kind == DescriptorKind::Numeric;
}

bool World::isConcept(int descriptor) const
{
    return std::find(m_conceptDescriptors.begin(), m_conceptDescriptors.end(), descriptor) !=
           m_conceptDescriptors.end();
}

// Facts come in the same order in most objects: the descriptor at each position is tried
// before any lookup by name.
int World::descriptorOf(std::string_view name, int arity, std::size_t position)
{
    // The guess is checked by name, so a wrong one costs a lookup and is then corrected for the
    // next object. The arity is not compared: one name is one descriptor.
    if (position < m_factDescriptors.size()) {
        const int guess = m_factDescriptors[position];
        if (tools::sameText(m_descriptors[std::size_t(guess)].name, name))
            return guess;
    } else {
        // The 0 is a placeholder that is overwritten below; positions are asked for in ascending
        // order, so none is skipped.
        m_factDescriptors.resize(position + 1, 0);
    }
    const int found = addDescriptor(name, arity);
    m_factDescriptors[position] = found;
    return found;
}

void World::addObject(const tools::ObjectView &statement)
{
    std::vector<std::string_view> &entities = m_entityNames;
    entities.assign(1, statement.id);
    auto entity = [&](std::string_view id) {
        const auto at = std::find_if(entities.begin(), entities.end(), [&](std::string_view known) {
            return tools::sameText(known, id);
        });
        if (at != entities.end())
            return std::uint32_t(at - entities.begin());
        entities.push_back(id);
        return std::uint32_t(entities.size() - 1);
    };
    // The object's own facts, then the bk facts that hold in every object.
    const std::size_t factCount = statement.facts.size() + m_backgroundFacts.size();
    auto factAt = [&](std::size_t i) -> const tools::FactView & {
        return i < statement.facts.size() ? statement.facts[i]
                                          : m_backgroundFacts[i - statement.facts.size()];
    };
    std::vector<int> &descriptors = m_objectDescriptors;
    descriptors.resize(factCount);
    m_factEntities.resize(factCount);
    for (std::size_t i = 0; i < factCount; ++i) {
        const tools::FactView &fact = factAt(i);
        descriptors[i] = descriptorOf(fact.name, int(fact.argCount), i);
        for (std::size_t a = 0; a < fact.argCount; ++a)
            m_factEntities[i][a] = entity(fact.args[a]);
    }
    const std::size_t first = m_entities;
    m_entities += entities.size();
    grow();
    for (std::size_t i = 0; i < factCount; ++i) {
        const tools::FactView &fact = factAt(i);
        const int d = descriptors[i];
        Column &column = m_columns[std::size_t(d)];
        const std::size_t subject = first + m_factEntities[i][0];
        if (m_descriptors[std::size_t(d)].kind == DescriptorKind::Relation) {
            if (fact.argCount == 2)
                column.links.push_back({std::uint32_t(subject), m_factEntities[i][1]});
            continue;
        }
        if (fact.argCount != 1)
            continue;
        if (holdsNumbers(d)) {
            column.numbers[subject] = tools::numberValue(fact.value);
            // The numbers of a numeric class are also its words, as the concept names them.
            if (!isConcept(d))
                continue;
        }
        column.symbols[subject] = symbolOf(column, fact.value);
    }
    for (Column &column : m_columns) {
        if (column.links.empty() || column.links.back().first < first)
            continue;
        const auto own =
            std::lower_bound(column.links.begin(), column.links.end(), first, linkBefore);
        std::stable_sort(own, column.links.end(),
                         [](const Link &a, const Link &b) { return a.first < b.first; });
    }
    m_objects.push_back({std::string(statement.id), std::uint32_t(first),
                         std::uint32_t(entities.size()), statement.line});
}

// Every attribute column as long as the entities, descriptors met late included.
void World::grow()
{
    m_columns.resize(m_descriptors.size());
    for (std::size_t d = 0; d < m_descriptors.size(); ++d) {
        if (m_descriptors[d].kind == DescriptorKind::Relation)
            continue;
        // Nominal descriptors get symbols, numeric ones numbers, and a numeric concept both. The
        // marks -1 and NaN stand for a missing value, and valueAt tests for exactly these.
        if (!holdsNumbers(int(d)) || isConcept(int(d)))
            growTo(m_columns[d].symbols, m_entities, -1);
        if (holdsNumbers(int(d)))
            growTo(m_columns[d].numbers, m_entities, std::numeric_limits<double>::quiet_NaN());
    }
}

void World::finish()
{
    // When no object was added, this is what creates the columns of the header's descriptors.
    grow();
    for (Column &column : m_columns) {
        column.symbols.shrink_to_fit();
        column.numbers.shrink_to_fit();
        column.links.shrink_to_fit();
    }
    m_objects.shrink_to_fit();
    // The object's own type: the declared type of the target's descriptor, else the first
    // argument type of a declared descriptor stated about an object itself.
    for (int d : m_conceptDescriptors) {
        const DescriptorInfo &info = m_descriptors[std::size_t(d)];
        if (info.declared && !info.types.empty()) {
            m_objectType = info.types[0];
            break;
        }
    }
    // The type test in the loop condition ends the outer loop, as the break leaves just the loop
    // over the objects. If no declared descriptor is stated about an object, the type stays
    // negative.
    for (std::size_t d = 0; m_objectType < 0 && d < m_descriptors.size(); ++d) {
        const DescriptorInfo &info = m_descriptors[d];
        if (!info.declared || info.types.empty())
            continue;
        for (std::size_t o = 0; o < m_objects.size(); ++o) {
            // Entity 0 is the object itself, so facts about its parts do not count here.
            const bool stated = info.kind == DescriptorKind::Relation
                                    ? !object(o).links(int(d), 0).empty()
                                    : ownValue(int(d), o).present;
            if (stated) {
                m_objectType = info.types[0];
                break;
            }
        }
    }
}

// A column the descriptor lacks is empty, so the size tests skip it. For a numeric concept both
// parts are filled, and either one makes the value present.
AttributeValue World::valueAt(int descriptor, std::size_t entity) const
{
    const Column &column = m_columns[std::size_t(descriptor)];
    AttributeValue value;
    if (entity < column.symbols.size()) {
        value.symbol = column.symbols[entity];
        value.present = value.symbol >= 0;
    }
    if (entity < column.numbers.size()) {
        value.number = column.numbers[entity];
        value.present = value.present || !std::isnan(value.number);
    }
    return value;
}

// A descriptor has few values in most files: the ones met lately are tried first.
int World::symbolOf(Column &column, std::string_view word)
{
    // A nonzero key identifies the word by itself; with key 0 the texts are compared.
    const std::uint64_t key = shortKey(word);
    for (const RecentWord &recent : column.recent) {
        if (key != 0 ? recent.key == key
                     : tools::sameText(m_words[std::size_t(recent.symbol)], word))
            return recent.symbol;
    }
    const int symbol = internSymbol(word);
    // Once the list is full, the symbol's number picks the slot to replace, so the same word
    // returns to the same slot.
    if (column.recent.size() < recentSymbols)
        column.recent.push_back({key, symbol});
    else
        column.recent[std::size_t(symbol) % recentSymbols] = {key, symbol};
    return symbol;
}

int World::addDescriptor(std::string_view name, int arity)
{
    // A known name returns its descriptor unchanged, whatever the arity passed in.
    if (auto it = m_descriptorIndex.find(name); it != m_descriptorIndex.end())
        return it->second;
    DescriptorInfo info;
    info.name = std::string(name);
    info.arity = arity;
    // An undeclared descriptor with two arguments is a relation, any other nominal, even if its
    // values look like numbers.
    info.kind = arity == 2 ? DescriptorKind::Relation : DescriptorKind::Nominal;
    m_descriptors.push_back(info);
    m_descriptorIndex.emplace(info.name, int(m_descriptors.size()) - 1);
    return int(m_descriptors.size()) - 1;
}

int World::descriptorIndex(const std::string &name) const
{
    auto it = m_descriptorIndex.find(name);
    return it == m_descriptorIndex.end() ? -1 : it->second;
}

// Looks up without adding. The -1 for an unknown word is also the mark of a missing value in a
// column, so check that a value is present before comparing symbols.
int World::symbol(std::string_view word) const
{
    auto it = m_symbols.find(word);
    return it == m_symbols.end() ? -1 : it->second;
}

int World::internSymbol(std::string_view word)
{
    if (const auto it = m_symbols.find(word); it != m_symbols.end())
        return it->second;
    // A word's symbol is its position in m_words, so words are numbered from 0 in the order met
    // and must not be removed or reordered.
    m_words.emplace_back(word);
    m_symbols.emplace(m_words.back(), int(m_words.size()) - 1);
    return int(m_words.size()) - 1;
}

int World::internType(const std::string &type)
{
    // For a known type emplace changes nothing and yields the old id; for a new one the current
    // size is the position it gets in m_types.
    auto [it, added] = m_typeIds.emplace(type, int(m_types.size()));
    if (added)
        m_types.push_back(type);
    return it->second;
}

// Returns -1 for a type that was not declared, without adding it.
int World::typeId(const std::string &type) const
{
    auto it = m_typeIds.find(type);
    return it == m_typeIds.end() ? -1 : it->second;
}

} // namespace kova
