#pragma once

#include <optional>
#include <string>
#include <string_view>

// Turning ARFF names and values into the tokens the data notation allows (see
// tools/NOTATION.md).
namespace NotationNames {

// A descriptor name: lower case, letters, digits and "_", starting with a letter, never ending
// in a statement keyword nor holding "starting_", since the front end finds those anywhere.
std::string descriptorName(std::string_view arffName);

// A word value: letters, digits, "_" and "-"; other characters are spelt out or become "_".
std::string valueWord(std::string_view arffValue);

// The notation's form of a decimal number ("+5" -> "5", ".5" -> "0.5", "5." -> "5"), or nothing
// when the text is not a number.
std::optional<std::string> numberText(std::string_view arffNumber);

// True when text is a name of the notation: a lower-case letter, then letters, digits and "_".
bool isName(std::string_view text);

} // namespace NotationNames
