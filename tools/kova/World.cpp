#include "World.h"

#include <cstdlib>

namespace kova {

using tools::Condition;
using tools::DescriptorKind;

World::World(const tools::DataFile &data)
{
    for (const tools::Descriptor &declared : data.descriptors) {
        const int index = addDescriptor(declared.literal.name, int(declared.literal.args.size()));
        DescriptorInfo &info = m_descriptors[index];
        info.kind = declared.kind;
        info.declared = true;
        info.declaration = declared.literal.text();
        for (const std::string &type : declared.types)
            info.types.push_back(internType(type));
    }
    for (const Condition &target : data.concepts)
        addDescriptor(target.literal.name, 1);

    std::vector<Condition> background = data.background;
    for (const tools::DataObject &statement : data.objects) {
        ObjectModel object;
        object.id = statement.id;
        object.line = statement.line;
        std::map<std::string, int> entityIndex;
        auto entity = [&](const std::string &id) {
            auto [it, added] = entityIndex.emplace(id, int(object.entities.size()));
            if (added)
                object.entities.push_back(id);
            return it->second;
        };
        entity(statement.id);
        std::vector<Condition> facts = statement.facts;
        facts.insert(facts.end(), background.begin(), background.end());
        for (const Condition &fact : facts) {
            addDescriptor(fact.literal.name, int(fact.literal.args.size()));
            for (const std::string &arg : fact.literal.args)
                entity(arg);
        }
        object.values.assign(m_descriptors.size(), {});
        object.links.assign(m_descriptors.size(), {});
        for (auto &perEntity : object.values)
            perEntity.assign(object.entities.size(), {});
        for (auto &perEntity : object.links)
            perEntity.assign(object.entities.size(), {});
        for (const Condition &fact : facts) {
            const int d = descriptorIndex(fact.literal.name);
            const DescriptorInfo &info = m_descriptors[d];
            const int subject = entityIndex[fact.literal.args[0]];
            if (info.kind == DescriptorKind::Relation) {
                object.links[d][subject].push_back(entityIndex[fact.literal.args[1]]);
                continue;
            }
            if (fact.literal.args.size() != 1)
                continue;
            AttributeValue &value = object.values[d][subject];
            value.present = true;
            value.symbol = internSymbol(fact.value);
            if (info.kind == DescriptorKind::Numeric)
                value.number = std::strtod(fact.value.c_str(), nullptr);
        }
        m_objects.push_back(std::move(object));
    }
    // Objects created before a later object added descriptors get the missing rows.
    for (ObjectModel &object : m_objects) {
        object.values.resize(m_descriptors.size(),
                             std::vector<AttributeValue>(object.entities.size()));
        object.links.resize(m_descriptors.size(),
                            std::vector<std::vector<int>>(object.entities.size()));
    }

    // The object's own type: the declared type of the target's descriptor, else the first
    // argument type of a declared descriptor stated about an object itself.
    for (const Condition &target : data.concepts) {
        const DescriptorInfo &info = m_descriptors[descriptorIndex(target.literal.name)];
        if (info.declared && !info.types.empty()) {
            m_objectType = info.types[0];
            break;
        }
    }
    for (std::size_t d = 0; m_objectType < 0 && d < m_descriptors.size(); ++d) {
        const DescriptorInfo &info = m_descriptors[d];
        if (!info.declared || info.types.empty())
            continue;
        for (const ObjectModel &object : m_objects) {
            const bool stated = info.kind == DescriptorKind::Relation ? !object.links[d][0].empty()
                                                                      : object.values[d][0].present;
            if (stated) {
                m_objectType = info.types[0];
                break;
            }
        }
    }
}

int World::addDescriptor(const std::string &name, int arity)
{
    if (auto it = m_descriptorIndex.find(name); it != m_descriptorIndex.end())
        return it->second;
    DescriptorInfo info;
    info.name = name;
    info.arity = arity;
    info.kind = arity == 2 ? DescriptorKind::Relation : DescriptorKind::Nominal;
    m_descriptors.push_back(info);
    m_descriptorIndex[name] = int(m_descriptors.size()) - 1;
    return int(m_descriptors.size()) - 1;
}

int World::descriptorIndex(const std::string &name) const
{
    auto it = m_descriptorIndex.find(name);
    return it == m_descriptorIndex.end() ? -1 : it->second;
}

int World::symbol(const std::string &word) const
{
    auto it = m_symbols.find(word);
    return it == m_symbols.end() ? -1 : it->second;
}

int World::internSymbol(const std::string &word)
{
    auto [it, added] = m_symbols.emplace(word, int(m_words.size()));
    if (added)
        m_words.push_back(word);
    return it->second;
}

int World::internType(const std::string &type)
{
    auto [it, added] = m_typeIds.emplace(type, int(m_types.size()));
    if (added)
        m_types.push_back(type);
    return it->second;
}

int World::typeId(const std::string &type) const
{
    auto it = m_typeIds.find(type);
    return it == m_typeIds.end() ? -1 : it->second;
}

} // namespace kova
