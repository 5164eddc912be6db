#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The statements of a data file or a rule file, as the tools read them.
namespace tools {

struct Literal
{
    std::string name;
    std::vector<std::string> args;

    std::string text() const;
};

// One end of a " in " range; "*" (open) means no bound.
struct Bound
{
    bool open = true;
    double value = 0;
    std::string text() const;
};

enum class ConditionOp { Equals, InRange };

// LITERAL=.VALUE or LITERAL in LOW..HIGH
struct Condition
{
    Literal literal;
    ConditionOp op = ConditionOp::Equals;
    std::string value;
    Bound low;
    Bound high;

    std::string text() const;
};

enum class DescriptorKind { Nominal, Numeric, Relation };

struct Descriptor
{
    Literal literal;
    std::vector<std::string> types;
    DescriptorKind kind = DescriptorKind::Nominal;
    int line = 0;
};

struct Criterion
{
    std::string name;
    bool maximise = true;
    double tolerance = 0;

    std::string text() const;
};

enum class StartKind { NumberOfLiterals, Literals, Clause };

struct StartingAssertion
{
    StartKind kind = StartKind::NumberOfLiterals;
    Condition target;
    int number = 0;
    std::vector<Condition> conditions; // arguments are the modes "old" and "new"
    int line = 0;
};

struct DataObject
{
    std::string id;
    std::vector<Condition> facts; // always Equals, arguments are identifiers
    int line = 0;
    std::string text; // the statement as it stood, without its line end; empty for a sink
};

// A fact of an object statement as views into text that outlives it: the statement's line
// while it is read, or the strings of a Condition.
struct FactView
{
    std::string_view name;
    std::array<std::string_view, 2> args;
    std::size_t argCount = 0;
    std::string_view value;
};

// An object statement as the streaming reader hands it on, valid only during the call.
struct ObjectView
{
    std::string_view id;
    std::span<const FactView> facts;
    int line = 0;
};

FactView factView(const Condition &fact);

struct LearningSettings
{
    int maxstar = 5;
    bool consistent = true;
    int maxPs = 15;
    // Objects, Examples, Clause selection, Generated clauses, Clauses consistent and range
    // restricted.
    std::array<bool, 5> verbosity{true, true, true, true, true};
    bool recursion = true;
    std::vector<Criterion> bestLef;
    std::vector<Criterion> psLef;
};

struct DataFile
{
    std::string path;
    bool hasConceptList = false;
    std::vector<Condition> concepts;
    std::vector<Descriptor> descriptors;
    LearningSettings settings;
    std::vector<StartingAssertion> starts;
    std::vector<Condition> background;
    std::vector<int> backgroundLines; // the line of each bk fact
    std::vector<DataObject> objects;
    // Every line before the first object statement, as it stood, and the bk lines found among
    // the objects: what a copy of the file keeps besides its objects.
    std::vector<std::string> headerLines;
    std::vector<std::string> lateBackgroundLines;
};

struct Rule
{
    Condition head;
    std::vector<Condition> body;
    int line = 0;
    // Training counts written beside the rule; negative when the file does not give them.
    int positives = -1;
    int negatives = -1;

    std::string text() const; // the rule in the notation, over two lines joined by CR LF
};

// Training distribution of a target's descriptor, as recorded in a rule file.
struct ValueCount
{
    std::string value;
    int count = 0;
};

struct ClassDistribution
{
    std::string descriptor; // e.g. play(X)
    std::vector<ValueCount> counts;
};

// "% concept play(X)=.yes: 2 rules, 8 of 9 positives covered", as a rule file records it.
struct ConceptCoverage
{
    std::string target; // e.g. play(X)=.yes
    int covered = 0;
    int positives = 0;
};

struct RuleFile
{
    std::string path;
    std::vector<Rule> rules;
    std::vector<ClassDistribution> distributions;
    std::vector<ConceptCoverage> coverages;
};

const char *descriptorKindName(DescriptorKind kind);
std::string formatNumber(double value);
std::string criteriaText(const std::vector<Criterion> &criteria);

} // namespace tools
