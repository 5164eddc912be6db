#pragma once

#include "Notation.h"
#include "ToolError.h"
#include "kova/RuleDecision.h"
#include "kova/World.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A rule file evaluated on data files with the code of KOVA's recognition: what the rules
// window, its export and ondrel-rules show. Standard library only.
namespace rules {

// One rule's counts on one data file. The examples of a concept are the objects that have a
// value of its descriptor; its positives those whose value is the concept's.
struct RuleFigures
{
    int positives = 0; // covered
    int negatives = 0; // covered
    int conceptPositives = 0;
    int examples = 0;

    double precision() const; // p / (p + n); 0 when the rule covers no example
    double laplace() const;   // (p + 1) / (p + n + 2)
    double coverage() const;  // p over the concept's positives; 0 when there are none
    double lift() const;      // precision over the concept's share of the examples
};

struct RuleEntry
{
    std::string target;     // play(X)=.yes
    int number = 0;         // from 1, within its concept
    std::string conditions; // written readably
    std::string notation;   // the rule on one line, as the notation writes it
    int literals = 0;
    int line = 0;
    // The training counts the file gives beside the rule; -1 when it gives none.
    int statedPositives = -1;
    int statedNegatives = -1;
};

// A statement of the rule file that could not be read, or a rule that holds for no object for
// a reason the file alone shows.
struct RuleProblem
{
    int line = 0;
    std::string reason;
    bool ruleRead = false; // the rule is in the table all the same
};

enum class DataRole { Training, Testing };

// An object as recognition decides it for one concept descriptor.
struct ObjectDecision
{
    std::size_t object = 0; // its index in the data file
    std::string id;
    int line = 0;
    std::string given; // "?" when the object has no value of the descriptor
    std::string predicted;
    int fold = 0; // the fold whose testing file holds it, in a cross-validation; 0 otherwise
};

// An object a rule covers: positive when its given value is the rule's concept's.
struct CoveredObject
{
    ObjectDecision decision;
    bool positive = false;
};

// One concept descriptor's objects by the value given and the value predicted.
struct ConfusionMatrix
{
    std::string descriptor;          // play(X)
    std::vector<std::string> values; // the rows and columns, in the same order
    // cells[given][predicted]: the objects' indices in the data file.
    std::vector<std::vector<std::vector<std::size_t>>> cells;

    std::size_t count(std::size_t given, std::size_t predicted) const
    {
        return cells[given][predicted].size();
    }
    // The value's row and column, added empty when the value is new.
    std::size_t indexOf(const std::string &value);
};

// Readable conditions: "outlook = sunny and humidity ≥ 77.5"; "always" for a rule without one.
std::string readableConditions(const tools::Rule &rule);

class RuleSetEvaluation
{
public:
    // Reads every rule the text holds; the statements it cannot read become problems.
    RuleSetEvaluation(const std::string &ruleText, const std::string &rulePath);
    static RuleSetEvaluation fromFile(const std::string &rulePath);

    RuleSetEvaluation(RuleSetEvaluation &&) noexcept;
    RuleSetEvaluation &operator=(RuleSetEvaluation &&) noexcept;
    ~RuleSetEvaluation();

    // Evaluates the rules on a data file, in place of the one the role had. Throws ToolError
    // when the data file cannot be read; the role then has no data.
    void evaluate(DataRole role, const std::string &dataPath);
    void clear(DataRole role);
    bool hasData(DataRole role) const;
    std::string dataPath(DataRole role) const;

    const std::string &rulePath() const { return m_rules.path; }
    // The rules read, in the order of rules().
    const std::vector<tools::Rule> &readRules() const { return m_rules.rules; }
    const std::vector<RuleEntry> &rules() const { return m_entries; }
    // The problems of the rule file and, once it is evaluated, of the rules on the training data.
    std::vector<RuleProblem> problems() const;
    const RuleFigures &figures(DataRole role, std::size_t rule) const;

    std::size_t objectCount(DataRole role) const;
    // The objects the rule covers, in the order of the file.
    std::vector<CoveredObject> coveredObjects(DataRole role, std::size_t rule) const;
    // One matrix per concept descriptor, in the order recognition reports them; the decisions
    // of a matrix's objects by its index.
    std::vector<ConfusionMatrix> confusionMatrices(DataRole role) const;
    ObjectDecision decision(DataRole role, std::size_t matrix, std::size_t object) const;

private:
    struct Evaluated;

    const Evaluated &evaluated(DataRole role) const;

    tools::RuleFile m_rules;
    std::vector<RuleEntry> m_entries;
    std::vector<RuleProblem> m_readProblems;
    std::unique_ptr<Evaluated> m_data[2];
};

} // namespace rules
