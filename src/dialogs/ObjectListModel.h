#pragma once

#include "rules/RuleSetEvaluation.h"

#include <QAbstractTableModel>
#include <QList>

#include <vector>

// Objects of a data file with their line, the value given and the value recognition predicts;
// for the objects a rule covers, also whether each is a positive or a negative of the rule; in
// a cross-validation, also the fold whose testing file holds each.
class ObjectListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { Object, Line, Given, Predicted, ForRule, Fold };

    explicit ObjectListModel(QObject *parent = nullptr);

    void showCovered(std::vector<rules::CoveredObject> objects);
    void showDecisions(std::vector<rules::ObjectDecision> objects);
    void clear();

    // "1 object", "12 objects".
    static QString countText(std::size_t count);

    // The line of the object in the row; 0 when there is none.
    int lineOf(int row) const;
    int foldOf(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    void show(std::vector<rules::CoveredObject> shown, bool ofRule);
    QList<Column> shownColumns() const;

    std::vector<rules::CoveredObject> objects;
    bool forRule = false;
    bool withFolds = false;
};
