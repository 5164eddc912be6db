#include "rules/FoldRuleSet.h"

#include "NotationReader.h"

#include <map>
#include <set>

namespace rules {

namespace {

// A rule's identity across folds: its concept and the set of its conditions.
std::string identity(const tools::Rule &rule)
{
    std::set<std::string> conditions;
    for (const tools::Condition &condition : rule.body)
        conditions.insert(condition.text());
    std::string key = rule.head.text();
    for (const std::string &condition : conditions)
        key += '\n' + condition;
    return key;
}

} // namespace

FoldRuleSet::FoldRuleSet(const std::vector<FoldFiles> &folds)
{
    for (const FoldFiles &files : folds) {
        try {
            Fold fold{files.fold, RuleSetEvaluation::fromFile(files.ruleFile)};
            fold.evaluation.evaluate(DataRole::Testing, files.testFile);
            for (const RuleProblem &problem : fold.evaluation.problems())
                m_problems.push_back({files.fold, problem.line, problem.reason});
            m_folds.push_back(std::move(fold));
        } catch (const tools::ToolError &error) {
            m_problems.push_back({files.fold, 0, error.describe()});
        }
    }
    for (std::size_t f = 0; f < m_folds.size(); ++f) {
        addRules(f);
        addDecisions(f);
    }
    std::stable_sort(m_rules.begin(), m_rules.end(), [](const FoldRule &a, const FoldRule &b) {
        return a.folds.size() > b.folds.size();
    });
}

void FoldRuleSet::addRules(std::size_t f)
{
    const RuleSetEvaluation &evaluation = m_folds[f].evaluation;
    for (std::size_t r = 0; r < evaluation.rules().size(); ++r) {
        const RuleEntry &entry = evaluation.rules()[r];
        const auto [at, added] =
            m_known.emplace(identity(evaluation.readRules()[r]), m_rules.size());
        if (added)
            m_rules.push_back(
                {entry.target, entry.conditions, entry.notation, entry.literals, {}, {}, {}});
        FoldRule &rule = m_rules[at->second];
        // A fold that learned the same rule twice counts once, its first.
        if (!rule.folds.empty() && rule.folds.back() == m_folds[f].number)
            continue;
        rule.folds.push_back(m_folds[f].number);
        rule.places.emplace_back(f, r);
        const RuleFigures &figures = evaluation.figures(DataRole::Testing, r);
        rule.testing.positives += figures.positives;
        rule.testing.negatives += figures.negatives;
        rule.testing.conceptPositives += figures.conceptPositives;
        rule.testing.examples += figures.examples;
    }
}

void FoldRuleSet::addDecisions(std::size_t f)
{
    const RuleSetEvaluation &evaluation = m_folds[f].evaluation;
    const std::vector<ConfusionMatrix> matrices = evaluation.confusionMatrices(DataRole::Testing);
    if (matrices.empty())
        return;
    const ConfusionMatrix &fold = matrices.front();
    if (m_matrix.descriptor.empty())
        m_matrix.descriptor = fold.descriptor;
    if (fold.descriptor != m_matrix.descriptor)
        return;
    for (const std::string &value : fold.values)
        m_matrix.indexOf(value);
    for (std::size_t g = 0; g < fold.values.size(); ++g) {
        for (std::size_t p = 0; p < fold.values.size(); ++p) {
            auto &cell =
                m_matrix.cells[m_matrix.indexOf(fold.values[g])][m_matrix.indexOf(fold.values[p])];
            for (std::size_t object : fold.cells[g][p]) {
                ObjectDecision decision = evaluation.decision(DataRole::Testing, 0, object);
                decision.fold = m_folds[f].number;
                cell.push_back(m_decisions.size());
                m_decisions.push_back(std::move(decision));
            }
        }
    }
}

std::vector<CoveredObject> FoldRuleSet::coveredObjects(std::size_t rule) const
{
    std::vector<CoveredObject> covered;
    for (const auto &[f, r] : m_rules[rule].places) {
        for (CoveredObject object : m_folds[f].evaluation.coveredObjects(DataRole::Testing, r)) {
            object.decision.fold = m_folds[f].number;
            covered.push_back(std::move(object));
        }
    }
    return covered;
}

} // namespace rules
