// arff2dat: converts an ARFF data file (the dense format) into a data file in the notation of
// tools/NOTATION.md, ready for learning.

#include "ArffReader.h"
#include "ConversionError.h"
#include "ConversionOptions.h"
#include "DatWriter.h"
#include "NotationNames.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

constexpr std::string_view version = "arff2dat 1.0";

// --help prints this text as it stands. Nothing ties it to parseCommandLine, so a new or changed
// option has to be entered in both places.
constexpr std::string_view usage =
    R"(Usage: arff2dat [options] INPUT.arff

Converts an ARFF file into a data file (.dat) with one object per data row, the class
attribute's values as the concepts and a complete set of learning parameters.

Options:
  -o, --output FILE        write FILE (default: INPUT with the extension .dat;
                           "-" writes to standard output)
  -c, --class ATTRIBUTE    the class attribute, by name or position from 1
                           (default: the last attribute not left out)
  -i, --ignore ATTRIBUTE   leave an attribute out (repeatable)
      --prefix NAME        object identifiers are NAME1, NAME2, ... (default: o)
      --maxstar N          beam width (default: 5)
      --consistent 0|1     1 accepts only rules that cover no negative (default: 1)
      --max-ps N           partial candidates kept per step (default: 15)
      --verbosity F,F,F,F,F  five on/off flags (default: on,on,on,on,on)
      --recursion on|off   (default: on)
      --best-lef NAME,GOAL,TOL  add a criterion for complete rules (repeatable)
      --ps-lef NAME,GOAL,TOL    add a criterion for partial rules (repeatable)
                           NAME: cost domain negcov numlet perneg poscov posiniz range;
                           GOAL: min or max; TOL: a decimal from 0 to 1
      --lf                 end lines in LF instead of CR LF
  -f, --force              replace an existing output file
  -q, --quiet              print nothing but errors
  -h, --help               show this text
      --version            show the version
)";

// A fault in the command line itself, as opposed to one in the data. It has no base class, so main
// needs a catch clause of its own for it, which points to --help and returns 2.
struct UsageError
{
    std::string message;
};

// What parseCommandLine makes of the arguments. Input and output are both filled in, unless help
// or the version was asked for, when they may be empty. A "-" in them stands for the standard
// stream.
struct CommandLine
{
    ConversionOptions options;
    std::string input;
    std::string output;
    bool force = false;
    bool quiet = false;
    bool help = false;
    bool showVersion = false;
};

// Accepts 1 to 999999999 without a sign or a leading zero. Nine digits at most keep the number
// within a 32-bit int.
bool isCount(const std::string &text)
{
    if (text.empty() || text.size() > 9 || text.front() == '0')
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

bool isOnOff(std::string_view text)
{
    return text == "on" || text == "off";
}

// Splits at the commas and wants five fields, each on or off, so "on,off,on,off,on" passes and
// "on,,on,on,on" fails at its empty field.
bool isVerbosity(const std::string &text)
{
    std::istringstream fields(text);
    std::string field;
    int count = 0;
    while (std::getline(fields, field, ',')) {
        if (!isOnOff(field))
            return false;
        ++count;
    }
    // std::getline yields no empty field after a final comma, so "on,on,on,on,on," also counts
    // five and has to be caught by its last character. The count comes first, which keeps back()
    // from being called on an empty text.
    return count == 5 && text.back() != ',';
}

// A tolerance as the criterion dialog writes it: digits with at most one point, from 0 to 1.
bool isTolerance(const std::string &text)
{
    // A lone point has no digit to read. The limit of 20 characters keeps the value well inside
    // the range of a double, so std::stod does not throw for overflow or underflow.
    if (text.empty() || text == "." || text.size() > 20)
        return false;
    int points = 0;
    for (const char c : text) {
        if (c == '.')
            ++points;
        else if (c < '0' || c > '9')
            return false;
    }
    if (points > 1)
        return false;
    const double value = std::stod(text.front() == '.' ? "0" + text : text);
    return value >= 0.0 && value <= 1.0;
}

// Takes NAME,GOAL,TOL apart at its first two commas. In "poscov,max,0.1" they stand at 6 and 10,
// so the goal is the 10 - 6 - 1 = 3 characters from 7 on. A third comma ends up in the tolerance,
// where isTolerance refuses it.
bool isCriterion(const std::string &text)
{
    static constexpr std::array<std::string_view, 8> names{"cost",   "domain", "negcov",  "numlet",
                                                           "perneg", "poscov", "posiniz", "range"};
    const auto first = text.find(',');
    const auto second = text.find(',', first == std::string::npos ? first : first + 1);
    if (first == std::string::npos || second == std::string::npos)
        return false;
    const auto name = text.substr(0, first);
    const auto goal = text.substr(first + 1, second - first - 1);
    const auto tolerance = text.substr(second + 1);
    return std::find(names.begin(), names.end(), name) != names.end() &&
           (goal == "min" || goal == "max") && isTolerance(tolerance);
}

// Hands the value back when it is valid, so that a check and an assignment fit in one statement.
// The expected text completes the sentence "OPTION needs ..." and is worded for that.
std::string checked(const std::string &option, const std::string &value, bool valid,
                    const char *expected)
{
    if (!valid)
        throw UsageError{option + " needs " + expected + ", not \"" + value + "\""};
    return value;
}

// Goes through the arguments once. A repeated option replaces its earlier value, except --ignore,
// --best-lef and --ps-lef, which add to their lists. Faults are thrown as they are met, so an
// unknown option is reported even when --help stands before it.
CommandLine parseCommandLine(const std::vector<std::string> &arguments)
{
    CommandLine line;
    auto &options = line.options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const auto &argument = arguments[i];
        // Steps i on to the word it returns, so the loop does not read that word as an option. The
        // reference argument was bound before the step and still names the option in messages. The
        // word is taken even when it starts with "-", which lets "-o -" name standard output.
        const auto value = [&]() -> std::string {
            if (i + 1 >= arguments.size())
                throw UsageError{argument + " needs a value"};
            return arguments[++i];
        };
        if (argument == "-h" || argument == "--help") {
            line.help = true;
        } else if (argument == "--version") {
            line.showVersion = true;
        } else if (argument == "-o" || argument == "--output") {
            line.output = value();
        } else if (argument == "-c" || argument == "--class") {
            options.classAttribute = value();
        } else if (argument == "-i" || argument == "--ignore") {
            options.ignoredAttributes.push_back(value());
        } else if (argument == "--prefix") {
            const auto prefix = value();
            options.objectPrefix =
                checked(argument, prefix,
                        NotationNames::isName(prefix) && prefix.find("starting_") == prefix.npos,
                        "a lower-case letter followed by letters, digits or \"_\"");
        } else if (argument == "--maxstar") {
            const auto n = value();
            options.maxstar = checked(argument, n, isCount(n), "a whole number from 1");
        } else if (argument == "--max-ps") {
            const auto n = value();
            options.maxPs = checked(argument, n, isCount(n), "a whole number from 1");
        } else if (argument == "--consistent") {
            const auto flag = value();
            options.consistent = checked(argument, flag, flag == "0" || flag == "1", "0 or 1");
        } else if (argument == "--verbosity") {
            const auto flags = value();
            options.verbosity = checked(argument, flags, isVerbosity(flags),
                                        "five on/off flags, such as on,off,on,off,off");
        } else if (argument == "--recursion") {
            const auto flag = value();
            options.recursion = checked(argument, flag, isOnOff(flag), "on or off");
        } else if (argument == "--best-lef" || argument == "--ps-lef") {
            const auto entry = value();
            checked(argument, entry, isCriterion(entry), "NAME,GOAL,TOL such as poscov,max,0.0");
            (argument == "--best-lef" ? options.bestLef : options.psLef).push_back(entry);
        } else if (argument == "--lf") {
            options.lfLineEnds = true;
        } else if (argument == "-f" || argument == "--force") {
            line.force = true;
        } else if (argument == "-q" || argument == "--quiet") {
            line.quiet = true;
        } else if (argument.size() > 1 && argument.front() == '-') {
            // A lone "-" does not come here: it is one character long and is taken as the input
            // below.
            throw UsageError{"unknown option " + argument};
        } else if (line.input.empty()) {
            line.input = argument;
        } else {
            throw UsageError{"more than one input file: " + line.input + ", " + argument};
        }
    }
    if (line.help || line.showVersion)
        return line;
    if (line.input.empty())
        throw UsageError{"no input file"};
    if (line.output.empty()) {
        if (line.input == "-")
            throw UsageError{"reading standard input needs --output"};
        line.output = std::filesystem::path(line.input).replace_extension(".dat").string();
    }
    return line;
}

std::string readAll(std::istream &stream)
{
    std::string text;
    std::array<char, 65536> block{};
    // The last read is usually short and puts the stream in a failed state, yet its bytes count.
    // For 70000 bytes the reads give 65536, then 4464 with the stream failed, then 0, which ends
    // the loop.
    while (stream.read(block.data(), block.size()) || stream.gcount() > 0)
        text.append(block.data(), static_cast<std::size_t>(stream.gcount()));
    return text;
}

std::string readInput(const std::string &input)
{
    if (input == "-")
        return readAll(std::cin);
    std::ifstream file(input, std::ios::binary);
    if (!file)
        throw ConversionError(input + ": cannot be opened for reading");
    auto text = readAll(file);
    // readAll stops at the end of the file and at an error alike; bad() tells a real read error
    // from the normal end.
    if (file.bad())
        throw ConversionError(input + ": cannot be read");
    return text;
}

// Writes the whole text beside the target first and then renames it over the target, so that
// a failed conversion never leaves a partial data file.
void writeOutput(const std::string &output, const std::string &text, bool force)
{
    if (output == "-") {
        std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
        std::cout.flush();
        // The flush above comes first because buffered text could otherwise fail after this check.
        if (!std::cout)
            throw ConversionError("standard output: cannot be written");
        return;
    }
    const std::filesystem::path target(output);
    std::error_code error;
    if (!force && std::filesystem::exists(target, error))
        throw ConversionError(output + ": exists already; use --force to replace it");
    auto temporary = target;
    // The suffix is added to the whole name, as in "iris.dat.arff2dat-part", so the file lies in
    // the target's directory and the rename needs no copying between file systems.
    temporary += ".arff2dat-part";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file)
            throw ConversionError(output + ": cannot be created");
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Closed by hand so that an error in writing the last buffered bytes shows in the stream
        // state; the destructor would drop it.
        file.close();
        if (!file) {
            std::filesystem::remove(temporary, error);
            throw ConversionError(output + ": cannot be written");
        }
    }
    std::filesystem::rename(temporary, target, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        throw ConversionError(output + ": cannot be written");
    }
}

int run(const std::vector<std::string> &arguments)
{
    const auto line = parseCommandLine(arguments);
    if (line.help) {
        std::cout << usage;
        return 0;
    }
    if (line.showVersion) {
        std::cout << version << '\n';
        return 0;
    }
    const auto text = readInput(line.input);
    const auto data = ArffReader(text, line.input).read();
    DatWriter writer(data, line.options, line.input);
    // The whole text is composed in memory before the output is touched, so a fault in the data
    // leaves an existing file alone even with --force.
    const auto dat = writer.compose();
    writeOutput(line.output, dat, line.force);
    // Notes and the summary go to standard error, which keeps them out of the data when the output
    // is "-".
    if (!line.quiet) {
        for (const auto &note : writer.notes())
            std::cerr << "arff2dat: note: " << note << '\n';
        std::cerr << "arff2dat: wrote " << (line.output == "-" ? "standard output" : line.output)
                  << ": " << writer.objectCount() << " objects, " << writer.descriptorCount()
                  << " descriptors, " << writer.conceptCount() << " concepts\n";
    }
    return 0;
}

} // namespace

// Returns 0 on success, 2 for a faulty command line and 1 for the other failures caught here.
int main(int argc, char **argv)
{
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError &error) {
        std::cerr << "arff2dat: " << error.message << "\n"
                  << "Try \"arff2dat --help\" for the options.\n";
        return 2;
    } catch (const ConversionError &error) {
        std::cerr << "arff2dat: " << error.what() << '\n';
        return 1;
    } catch (const std::exception &error) {
        std::cerr << "arff2dat: " << error.what() << '\n';
        return 1;
    }
}
