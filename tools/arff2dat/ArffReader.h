#pragma once

#include "ArffData.h"

#include <string>
#include <string_view>

// Reads the dense ARFF format: the header (@relation, @attribute) and the @data rows, with "%"
// comments, quoted names and values and "?" for a missing value. Sparse rows are refused.
// Throws ConversionError naming fileName and the line.
class ArffReader
{
public:
    ArffReader(std::string_view text, std::string fileName);

    ArffData read();

private:
    bool nextLine();
    [[noreturn]] void fail(const std::string &message) const;

    void readAttribute(std::string_view rest, ArffData &data);
    void readNominalValues(std::string_view list, ArffAttribute &attribute);
    void readInstance(std::string_view line, ArffData &data);
    std::string readField(std::string_view &text, std::string_view stops, bool &quoted);

    std::string_view m_text;
    std::string m_fileName;
    std::size_t m_pos = 0;
    int m_lineNumber = 0;
    std::string_view m_line;
};
