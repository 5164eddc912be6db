#pragma once

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

namespace rules {
class FoldRuleSet;
struct RuleFigures;
class RuleSetEvaluation;
} // namespace rules

// One row per rule of an evaluation: the rule, then its figures on the training data and, when
// the evaluation has one, on the testing data. Or one row per distinct rule of a
// cross-validation's folds: the number of folds that learned it in place of its number, and its
// testing figures pooled over those folds. Qt::UserRole gives each cell's value for sorting.
class RulesTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column {
        Concept,
        Number, // the folds that learned it, for a cross-validation's rules
        Conditions,
        Literals,
        FirstFigure, // positives, negatives, precision, Laplace, coverage, lift
    };
    static constexpr int figureColumns = 6;

    explicit RulesTableModel(QObject *parent = nullptr);

    // Shows the evaluation, which must outlive the model or be set again; null shows nothing.
    void setEvaluation(const rules::RuleSetEvaluation *evaluation);
    void setFoldRules(const rules::FoldRuleSet *foldRules);
    // After the evaluation's data changed.
    void refresh();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    int figureSets() const;
    bool isTestingSet(int set) const;
    const rules::RuleFigures &figuresOf(int row, int set) const;
    QVariant ruleData(int row, int column, int role) const;
    QVariant figure(int row, int column, int role) const;

    const rules::RuleSetEvaluation *evaluation = nullptr;
    const rules::FoldRuleSet *foldRules = nullptr;
};

// The rules of one concept (all when empty) whose concept or conditions hold a text, ignoring
// case, sorted by the model's values.
class RulesFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit RulesFilterModel(QObject *parent = nullptr);

    void setConcept(const QString &name);
    void setText(const QString &text);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QString conceptShown;
    QString textShown;
};
