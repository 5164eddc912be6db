#pragma once

#include <string>
#include <vector>

// What the user chose on the command line; the learning parameters are written into the data
// file as they stand here, already checked.
struct ConversionOptions
{
    std::string classAttribute;                 // name or 1-based position; empty: the last one
    std::vector<std::string> ignoredAttributes; // names or 1-based positions
    std::string objectPrefix = "o";
    std::string maxstar = "5";
    std::string consistent = "1";
    std::string maxPs = "15";
    std::string verbosity = "on,on,on,on,on";
    std::string recursion = "on";
    std::vector<std::string> bestLef; // entries "name,goal,tolerance"
    std::vector<std::string> psLef;
    bool lfLineEnds = false; // CR LF unless asked
};
