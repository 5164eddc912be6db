#pragma once

#include "rules/RuleSetEvaluation.h"

#include <map>
#include <string>
#include <vector>

// The rules of all folds of a cross-validation, each fold's rules evaluated on its testing
// file: the distinct rules (the same concept and the same set of conditions count as one),
// how many folds learned each, their testing figures pooled over those folds, and the pooled
// confusion matrix of the folds' decisions. Standard library only.
namespace rules {

struct FoldFiles
{
    int fold = 0;
    std::string ruleFile;
    std::string testFile;
};

struct FoldRule
{
    std::string target;
    std::string conditions;
    std::string notation;
    int literals = 0;
    std::vector<int> folds; // that learned it, ascending
    RuleFigures testing;    // added up over those folds' testing files
    // Where it stands in each of those folds: the fold's index in the set and the rule's.
    std::vector<std::pair<std::size_t, std::size_t>> places;
};

struct FoldProblem
{
    int fold = 0;
    int line = 0; // 0: about the fold's files as a whole
    std::string reason;
};

class FoldRuleSet
{
public:
    explicit FoldRuleSet(const std::vector<FoldFiles> &folds);

    int foldCount() const { return int(m_folds.size()); }
    // Most folds first, then in the order met.
    const std::vector<FoldRule> &rules() const { return m_rules; }
    const std::vector<FoldProblem> &problems() const { return m_problems; }
    // The objects the rule covers in the testing files of the folds that learned it.
    std::vector<CoveredObject> coveredObjects(std::size_t rule) const;
    // The folds' decisions for the first concept descriptor, pooled; its cells index
    // decisions().
    const ConfusionMatrix &matrix() const { return m_matrix; }
    const std::vector<ObjectDecision> &decisions() const { return m_decisions; }

private:
    struct Fold
    {
        int number = 0;
        RuleSetEvaluation evaluation;
    };

    void addRules(std::size_t fold);
    void addDecisions(std::size_t fold);

    std::vector<Fold> m_folds;
    std::vector<FoldRule> m_rules;
    std::map<std::string, std::size_t> m_known; // each rule's index by its identity
    std::vector<FoldProblem> m_problems;
    ConfusionMatrix m_matrix;
    std::vector<ObjectDecision> m_decisions;
};

} // namespace rules
