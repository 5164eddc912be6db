#pragma once

#include "ArffData.h"
#include "ConversionOptions.h"

#include <map>
#include <string>
#include <vector>

// Composes the data file text from parsed ARFF data: the parameter part in the order and form
// that the front end writes when it saves learning parameters (so that a save changes
// nothing), then one object statement per data row.
class DatWriter
{
public:
    DatWriter(const ArffData &data, ConversionOptions options, std::string fileName);

    std::string compose();

    // Notes about names that had to change more than the usual spelling, for the user.
    const std::vector<std::string> &notes() const { return m_notes; }
    int objectCount() const { return static_cast<int>(m_data.instances.size()); }
    int descriptorCount() const { return static_cast<int>(m_descriptors.size()) - 1; }
    int conceptCount() const { return static_cast<int>(m_concepts.size()); }

private:
    struct Descriptor
    {
        std::size_t attribute;
        std::string name;
        std::map<std::string, std::string> words; // nominal: ARFF value -> word value
    };

    std::size_t findAttribute(const std::string &reference, const char *what) const;
    void chooseAttributes();
    Descriptor makeDescriptor(std::size_t attribute);
    std::string uniqueDescriptorName(const ArffAttribute &attribute);
    std::string lineEnd() const;
    std::string parameterPart() const;
    std::string objectStatement(std::size_t row) const;
    std::string fact(const Descriptor &descriptor, const std::string &id, const std::string &value,
                     int line) const;

    const ArffData &m_data;
    ConversionOptions m_options;
    std::string m_fileName;
    std::vector<Descriptor> m_descriptors; // in attribute order, the class included
    std::size_t m_classIndex = 0;          // index into m_descriptors
    std::vector<std::string> m_concepts;
    std::vector<std::string> m_notes;
};
