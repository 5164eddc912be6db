#pragma once

#include "Notation.h"

#include <cmath>
#include <limits>
#include <map>
#include <string>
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
    int symbol = -1; // interned word, or the number's text
    double number = std::numeric_limits<double>::quiet_NaN();
};

// One object statement with its parts: entity 0 is the object itself.
struct ObjectModel
{
    std::string id;
    int line = 0;
    std::vector<std::string> entities;
    std::vector<std::vector<AttributeValue>> values;  // [descriptor][entity]
    std::vector<std::vector<std::vector<int>>> links; // [descriptor][entity] -> entities

    const AttributeValue &value(int descriptor, int entity) const
    {
        return values[descriptor][entity];
    }
};

// The objects of one data file, with the descriptors and words they use.
class World
{
public:
    explicit World(const tools::DataFile &data);

    const std::vector<DescriptorInfo> &descriptors() const { return m_descriptors; }
    const std::vector<ObjectModel> &objects() const { return m_objects; }
    int descriptorIndex(const std::string &name) const;
    int symbol(const std::string &word) const; // -1 when the word never occurs
    int internSymbol(const std::string &word);
    const std::string &word(int symbol) const { return m_words[symbol]; }
    int typeId(const std::string &type) const;
    const std::string &typeName(int type) const { return m_types[type]; }
    int objectType() const { return m_objectType; }

private:
    int addDescriptor(const std::string &name, int arity);
    int internType(const std::string &type);

    std::vector<DescriptorInfo> m_descriptors;
    std::map<std::string, int> m_descriptorIndex;
    std::vector<std::string> m_words;
    std::map<std::string, int> m_symbols;
    std::vector<std::string> m_types;
    std::map<std::string, int> m_typeIds;
    std::vector<ObjectModel> m_objects;
    int m_objectType = -1;
};

} // namespace kova
