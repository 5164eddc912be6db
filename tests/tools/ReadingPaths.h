// The two ways the tools read a data file, each summed up as one text: the whole file parsed
// statement by statement (what PELTRIX uses), and the file streamed a block at a time to a
// sink (what KOVA uses, with its quick reading of plain object statements). Both must give
// the same objects and, for a faulty file, the same first fault.
#pragma once

#include "common/NotationReader.h"
#include "common/ToolError.h"

#include <string>

namespace readingpaths {

inline std::string factText(const tools::FactView &fact)
{
    std::string text(fact.name);
    text += '(';
    for (std::size_t i = 0; i < fact.argCount; ++i) {
        if (i > 0)
            text += ',';
        text += fact.args[i];
    }
    text += ")=.";
    text += fact.value;
    return text;
}

inline std::string objectText(const tools::ObjectView &object)
{
    std::string text = std::to_string(object.line) + " " + std::string(object.id) + ":";
    for (const tools::FactView &fact : object.facts)
        text += " " + factText(fact);
    return text + "\n";
}

// What both readings keep of the statements before the objects.
inline std::string headerText(const tools::DataFile &data)
{
    std::string text;
    for (const tools::Condition &target : data.concepts)
        text += "concept " + target.text() + "\n";
    for (const tools::Condition &fact : data.background)
        text += "bk " + fact.text() + "\n";
    text += "header lines " + std::to_string(data.headerLines.size()) + ", late bk lines " +
            std::to_string(data.lateBackgroundLines.size()) + "\n";
    return text;
}

inline std::string faultText(const tools::ToolError &error)
{
    return "fault: " + error.describe() + "\n";
}

struct StreamedReading
{
    std::string text;
    std::vector<int> handedOn; // the lines of the objects the sink had, faulty file or not
};

// The file's text as the whole-file parser reads it.
inline std::string wholeFileReading(const std::string &text, const std::string &path)
{
    try {
        const tools::DataFile data = tools::parseDataFile(text, path);
        std::string summary = headerText(data);
        for (const tools::DataObject &object : data.objects) {
            std::vector<tools::FactView> facts;
            for (const tools::Condition &fact : object.facts)
                facts.push_back(tools::factView(fact));
            summary += objectText(tools::ObjectView{object.id, facts, object.line});
        }
        return summary;
    } catch (const tools::ToolError &error) {
        return faultText(error);
    }
}

// The file at path as the streaming reader hands it on. The text leaves out the objects a
// faulty file hands on before its fault: the whole-file parser keeps none.
inline StreamedReading streamedReading(const std::string &path)
{
    StreamedReading reading;
    std::string objects;
    try {
        const tools::DataFile data = tools::readDataFile(
            path, [&](const tools::DataFile &, const tools::ObjectView &object) {
                objects += objectText(object);
                reading.handedOn.push_back(object.line);
            });
        reading.text = headerText(data) + objects;
    } catch (const tools::ToolError &error) {
        reading.text = faultText(error);
    }
    return reading;
}

} // namespace readingpaths
