#pragma once

#include <stdexcept>
#include <string>

// A fault in the input or the options that stops the conversion; the text is shown to the user
// as it stands, so it names the file and line where there is one.
class ConversionError : public std::runtime_error
{
public:
    explicit ConversionError(const std::string &message)
        : std::runtime_error(message)
    {}
};
