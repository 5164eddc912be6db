/*
 * Turns parsed ARFF data into the text of a data file. compose() first runs chooseAttributes(),
 * which settles the class, drops the ignored attributes and fills the descriptors, concepts and
 * notes; the parameter part and the object statements then only read that state. Names are settled
 * once, in the descriptors, so declarations, concepts and facts spell them alike. These vectors
 * are appended to and not cleared, so compose() may run only once per writer. A fault throws
 * ConversionError, and no text is returned.
 */
#include "DatWriter.h"

#include "ConversionError.h"
#include "NotationNames.h"

#include <algorithm>
#include <set>

namespace {

bool isNumberText(const std::string &text)
{
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string quotedName(const std::string &name)
{
    return "\"" + name + "\"";
}

std::string joined(const std::vector<std::string> &items, const std::string &separator)
{
    std::string result;
    for (const auto &item : items) {
        if (!result.empty())
            result += separator;
        result += item;
    }
    return result;
}

// Puts each entry in its own brackets, and the caller adds the outer pair: the entries "x,max,0"
// and "y,min,0" become "[x,max,0],[y,min,0]".
std::string criterionList(const std::vector<std::string> &entries)
{
    std::string result;
    for (const auto &entry : entries)
        result += (result.empty() ? "[" : ",[") + entry + "]";
    return result;
}

} // namespace

// The data is held by reference and must outlive the writer; the options and the file name are the
// writer's own.
DatWriter::DatWriter(const ArffData &data, ConversionOptions options, std::string fileName)
    : m_data(data)
    , m_options(std::move(options))
    , m_fileName(std::move(fileName))
{}

std::string DatWriter::compose()
{
    chooseAttributes();
    std::string text = parameterPart();
    for (std::size_t row = 0; row < m_data.instances.size(); ++row)
        text += objectStatement(row) + lineEnd();
    return text;
}

std::string DatWriter::lineEnd() const
{
    return m_options.lfLineEnds ? "\n" : "\r\n";
}

std::size_t DatWriter::findAttribute(const std::string &reference, const char *what) const
{
    const auto &attributes = m_data.attributes;
    // Names are tried before positions, so a reference "2" means an attribute named "2" if there
    // is one, and the second attribute otherwise.
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        if (attributes[i].name == reference)
            return i;
    }
    // At most nine digits always fit an unsigned long, so stoul cannot throw. Longer numbers fall
    // through to the ordinary message, as does 0, since positions count from 1.
    if (isNumberText(reference) && reference.size() < 10) {
        const auto position = std::stoul(reference);
        if (position >= 1 && position <= attributes.size())
            return position - 1;
    }
    throw ConversionError(m_fileName + ": the " + what + " " + quotedName(reference) +
                          " is neither an attribute name nor a position from 1 to " +
                          std::to_string(attributes.size()));
}

void DatWriter::chooseAttributes()
{
    const auto &attributes = m_data.attributes;
    // A set of indexes lets the same attribute be named twice, or once by name and once by
    // position, without effect.
    std::set<std::size_t> ignored;
    for (const auto &reference : m_options.ignoredAttributes)
        ignored.insert(findAttribute(reference, "attribute to leave out"));

    // The size serves as "none found". Without an explicit choice the search runs backwards to the
    // last attribute that is not ignored: with a, b, c and c ignored, the class is b.
    std::size_t classAttribute = attributes.size();
    if (m_options.classAttribute.empty()) {
        for (std::size_t i = attributes.size(); i-- > 0;) {
            if (!ignored.contains(i)) {
                classAttribute = i;
                break;
            }
        }
        if (classAttribute == attributes.size())
            throw ConversionError(m_fileName + ": every attribute is left out");
    } else {
        classAttribute = findAttribute(m_options.classAttribute, "class attribute");
        if (ignored.contains(classAttribute))
            throw ConversionError(m_fileName + ": the class attribute " +
                                  quotedName(attributes[classAttribute].name) +
                                  " is also left out");
    }
    const auto &classInfo = attributes[classAttribute];
    // Each concept is one declared value of the class, so the class needs a value list.
    if (classInfo.kind != ArffAttribute::Kind::Nominal)
        throw ConversionError(m_fileName + ":" + std::to_string(classInfo.line) +
                              ": the class attribute " + quotedName(classInfo.name) +
                              " is not nominal; choose a nominal one with --class");

    for (std::size_t i = 0; i < attributes.size(); ++i) {
        if (ignored.contains(i))
            continue;
        // Ignored attributes were skipped above, so an unsupported type stops the conversion only
        // when the attribute would really be written.
        if (attributes[i].kind == ArffAttribute::Kind::Other)
            throw ConversionError(m_fileName + ":" + std::to_string(attributes[i].line) +
                                  ": attribute " + quotedName(attributes[i].name) +
                                  " has the type \"" + attributes[i].typeText +
                                  "\", which has no form in the data notation; leave it out "
                                  "with --ignore");
        // Taken before the push, so it is the place the class is about to get. It differs from the
        // ARFF index once an earlier attribute is ignored: with a, b, c, a ignored and c the
        // class, it is 1 and not 2.
        if (i == classAttribute)
            m_classIndex = m_descriptors.size();
        m_descriptors.push_back(makeDescriptor(i));
    }
    // The class is always among the descriptors, so fewer than two means that nothing else is
    // left.
    if (m_descriptors.size() < 2)
        throw ConversionError(m_fileName + ": no attribute is left to describe the objects");

    const auto &classDescriptor = m_descriptors[m_classIndex];
    // Concepts follow the declared order of the values, not the order of the rows, and a value
    // found in no row gives a note instead. Rows with a missing class value add nothing here but
    // are still written as objects.
    std::set<std::string> seen;
    for (const auto &instance : m_data.instances) {
        if (const auto &value = instance.values[classAttribute])
            seen.insert(*value);
    }
    for (const auto &value : classInfo.values) {
        if (seen.contains(value))
            m_concepts.push_back(classDescriptor.name + "(X)=." + classDescriptor.words.at(value));
        else
            m_notes.push_back("class value " + quotedName(value) +
                              " occurs in no row and is not made a concept");
    }
    // Reached when there are no rows or when the class value is missing in all of them.
    if (m_concepts.empty())
        throw ConversionError(m_fileName + ": no row has a value of the class attribute " +
                              quotedName(classInfo.name));
}

// Must run before the descriptor is added to m_descriptors, because the name is compared with
// those already there. A numeric attribute has no declared values and gets an empty word map.
DatWriter::Descriptor DatWriter::makeDescriptor(std::size_t attribute)
{
    const auto &info = m_data.attributes[attribute];
    Descriptor descriptor{attribute, uniqueDescriptorName(info), {}};
    std::set<std::string> used;
    for (const auto &value : info.values) {
        const auto base = NotationNames::valueWord(value);
        auto word = base;
        // Different ARFF values can shorten to the same word: "a b" and "a_b" both give "a_b", so
        // the second is written "a_b_2". The loop goes on counting if that word is taken too.
        for (int n = 2; used.contains(word); ++n)
            word = base + "_" + std::to_string(n);
        if (word != base)
            m_notes.push_back("value " + quotedName(value) + " of " + quotedName(info.name) +
                              " is written as " + word + ", since another value is also " + base);
        used.insert(word);
        descriptor.words.emplace(value, word);
    }
    return descriptor;
}

// Looks only at descriptors made so far, so the earlier attribute keeps the plain name: "Age"
// followed by "age" gives "age" and "age_2". Ignored attributes do not take up a name.
std::string DatWriter::uniqueDescriptorName(const ArffAttribute &attribute)
{
    const auto base = NotationNames::descriptorName(attribute.name);
    auto name = base;
    const auto taken = [this](const std::string &candidate) {
        return std::any_of(m_descriptors.begin(), m_descriptors.end(),
                           [&](const Descriptor &d) { return d.name == candidate; });
    };
    for (int n = 2; taken(name); ++n)
        name = base + "_" + std::to_string(n);
    if (name != base)
        m_notes.push_back("attribute " + quotedName(attribute.name) + " is written as " + name +
                          ", since another attribute is also " + base);
    return name;
}

std::string DatWriter::parameterPart() const
{
    const std::string end = lineEnd();
    std::string text = "concept_list([" + joined(m_concepts, ",") + "])." + end + end;
    for (std::size_t i = 0; i < m_descriptors.size(); ++i) {
        // The class appears through concept_list only and gets no descriptor line, though its
        // facts are still written for each object.
        if (i == m_classIndex)
            continue;
        const auto &descriptor = m_descriptors[i];
        const bool nominal =
            m_data.attributes[descriptor.attribute].kind == ArffAttribute::Kind::Nominal;
        text += "descriptor(" + descriptor.name + "(X), object, " +
                (nominal ? "nominal" : "numeric") + ")." + end;
    }
    text += end;
    // The two criterion lists are optional and are left out entirely when empty.
    if (!m_options.bestLef.empty())
        text += "best_lef([" + criterionList(m_options.bestLef) + "])." + end;
    if (!m_options.psLef.empty())
        text += "ps_lef([" + criterionList(m_options.psLef) + "])." + end + end;
    text += "maxstar(" + m_options.maxstar + ")." + end;
    text += "consistent(" + m_options.consistent + ")." + end;
    text += "max_ps(" + m_options.maxPs + ")." + end + end;
    text += "verbosity(" + m_options.verbosity + ")." + end + end;
    text += "recursion(" + m_options.recursion + ")." + end + end;
    return text;
}

std::string DatWriter::objectStatement(std::size_t row) const
{
    const auto &instance = m_data.instances[row];
    // Numbered by row from 1, so with the prefix "o" row index 0 becomes "o1".
    const auto id = m_options.objectPrefix + std::to_string(row + 1);
    std::vector<std::string> facts;
    for (const auto &descriptor : m_descriptors) {
        // A missing value is expressed by leaving the fact out, so objects may have fewer facts
        // than there are descriptors.
        if (const auto &value = instance.values[descriptor.attribute])
            facts.push_back(fact(descriptor, id, *value, instance.line));
    }
    return "object(" + id + ",[" + joined(facts, ",") + "]).";
}

std::string DatWriter::fact(const Descriptor &descriptor, const std::string &id,
                            const std::string &value, int line) const
{
    const auto &attribute = m_data.attributes[descriptor.attribute];
    std::string written;
    if (attribute.kind == ArffAttribute::Kind::Nominal) {
        // Cannot miss for data from ArffReader, which refuses undeclared values, since
        // makeDescriptor enters each declared one.
        written = descriptor.words.at(value);
    } else {
        // Numeric text is checked first here, so a bad number in an ignored attribute does not
        // stop the conversion. The row's own line is passed in for the message.
        const auto number = NotationNames::numberText(value);
        if (!number)
            throw ConversionError(m_fileName + ":" + std::to_string(line) + ": " +
                                  quotedName(value) + " is not a number (attribute " +
                                  quotedName(attribute.name) + ")");
        written = *number;
    }
    return descriptor.name + "(" + id + ")=." + written;
}
