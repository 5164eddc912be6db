#pragma once

#include <optional>
#include <string>
#include <vector>

// One attribute of an ARFF header. Types other than nominal and numeric are kept so that such an
// attribute can still be left out by the user instead of stopping the conversion.
struct ArffAttribute
{
    enum class Kind { Nominal, Numeric, Other };

    std::string name;
    Kind kind = Kind::Other;
    std::string typeText;            // the declared type as written, for messages
    std::vector<std::string> values; // the declared values of a nominal attribute
    int line = 0;                    // header line of the declaration
};

// One data row: a value per attribute, empty where the ARFF file had "?".
struct ArffInstance
{
    std::vector<std::optional<std::string>> values;
    int line = 0;
};

struct ArffData
{
    std::string relation;
    std::vector<ArffAttribute> attributes;
    std::vector<ArffInstance> instances;
};
