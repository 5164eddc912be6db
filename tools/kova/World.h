#pragma once

#include "Notation.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kova {

// A descriptor as the learner uses it: declared ones may appear in rules, undeclared ones
// (typically the class) only in facts and heads.
struct DescriptorInfo
{
    std::string name;
    int arity = 1;
    tools::DescriptorKind kind = tools::DescriptorKind::Nominal;
    std::vector<int> types; // type ids, one per argument; -1 when unknown
    bool declared = false;
    std::string declaration; // e.g. outlook(X)
};

struct AttributeValue
{
    bool present = false;
    int symbol = -1; // interned word; -1 for the numbers of numeric descriptors
    double number = std::numeric_limits<double>::quiet_NaN();
};

// A relation fact: the part it starts from (an index over all the world's parts) and the
// related part (an index within the object).
using Link = std::pair<std::uint32_t, std::uint32_t>;

class World;

// One object statement with its parts, as the world holds it: entity 0 is the object itself.
class ObjectModel
{
public:
    ObjectModel(const World &world, std::size_t index)
        : m_world(&world)
        , m_index(index)
    {}

    const std::string &id() const;
    int line() const; // of its statement in the data file
    int entityCount() const;
    AttributeValue value(int descriptor, int entity) const;
    std::span<const Link> links(int descriptor, int entity) const;

private:
    const World *m_world;
    std::size_t m_index;
};

// The objects of one data file, with the descriptors and words they use. Values are held by
// descriptor, one column over every part of every object, so that a large file costs a few
// bytes per value.
class World
{
public:
    World(const tools::DataFile &header, std::vector<tools::Condition> background);

    // Reads the data file into a world without keeping its statements.
    static World read(const std::string &path, tools::DataFile &data);

    void addObject(const tools::ObjectView &statement);
    void finish();

    const std::vector<DescriptorInfo> &descriptors() const { return m_descriptors; }
    std::size_t objectCount() const { return m_objects.size(); }
    ObjectModel object(std::size_t index) const { return ObjectModel(*this, index); }
    int descriptorIndex(const std::string &name) const;
    int symbol(std::string_view word) const; // -1 when the word never occurs
    int internSymbol(std::string_view word);
    const std::string &word(int symbol) const { return m_words[symbol]; }
    int typeId(const std::string &type) const;
    const std::string &typeName(int type) const { return m_types[type]; }
    int objectType() const { return m_objectType; }

    // The object's own values of an attribute descriptor (its entity 0), by object.
    AttributeValue ownValue(int descriptor, std::size_t object) const
    {
        return valueAt(descriptor, m_objects[object].firstEntity);
    }

private:
    friend class ObjectModel;

    struct ObjectRecord
    {
        std::string id;
        std::uint32_t firstEntity = 0;
        std::uint32_t entities = 0;
        int line = 0;
    };

    struct RecentWord
    {
        std::uint64_t key = 0; // of a short word; 0 for a longer one
        int symbol = -1;
    };

    // Symbols of a nominal descriptor, or numbers of a numeric one, per entity.
    struct Column
    {
        std::vector<std::int32_t> symbols; // -1 when absent
        std::vector<double> numbers;       // NaN when absent
        std::vector<Link> links;           // relations, in the order of their first part
        std::vector<RecentWord> recent;    // symbols met lately
    };
    static constexpr std::size_t recentSymbols = 8;

    int addDescriptor(std::string_view name, int arity);
    int internType(const std::string &type);
    int descriptorOf(std::string_view name, int arity, std::size_t position);
    AttributeValue valueAt(int descriptor, std::size_t entity) const;
    bool holdsNumbers(int descriptor) const;
    bool isConcept(int descriptor) const;
    int symbolOf(Column &column, std::string_view word);
    void grow();

    std::vector<DescriptorInfo> m_descriptors;
    // Looked up by the views of the statement being read, without a string made for it.
    struct WordHash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view word) const
        {
            return std::hash<std::string_view>()(word);
        }
    };

    std::map<std::string, int, std::less<>> m_descriptorIndex;
    std::vector<std::string> m_words;
    std::unordered_map<std::string, int, WordHash, std::equal_to<>> m_symbols;
    std::vector<std::string> m_types;
    std::map<std::string, int> m_typeIds;
    std::vector<int> m_conceptDescriptors;
    std::vector<tools::Condition> m_background;
    std::vector<tools::FactView> m_backgroundFacts; // views into m_background
    // Of the object being added: the entities of each fact's arguments.
    std::vector<std::array<std::uint32_t, 2>> m_factEntities;
    std::vector<ObjectRecord> m_objects;
    std::vector<Column> m_columns;
    std::size_t m_entities = 0;
    std::vector<int> m_factDescriptors; // the descriptor of the fact at each position, last seen
    std::vector<std::string_view> m_entityNames; // of the object being added
    std::vector<int> m_objectDescriptors;        // of its facts
    int m_objectType = -1;
};

} // namespace kova
