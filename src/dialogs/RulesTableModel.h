#pragma once

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

namespace rules {
class RuleSetEvaluation;
}

// One row per rule of an evaluation: the rule, then its figures on the training data and, when
// the evaluation has one, on the testing data. Qt::UserRole gives each cell's value for sorting.
class RulesTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column {
        Concept,
        Number,
        Conditions,
        Literals,
        FirstFigure, // positives, negatives, precision, Laplace, coverage, lift
    };
    static constexpr int figureColumns = 6;

    explicit RulesTableModel(QObject *parent = nullptr);

    // Shows the evaluation, which must outlive the model or be set again; null shows nothing.
    void setEvaluation(const rules::RuleSetEvaluation *evaluation);
    // After the evaluation's data changed.
    void refresh();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QVariant figure(int row, int column, int role) const;

    const rules::RuleSetEvaluation *evaluation = nullptr;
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
