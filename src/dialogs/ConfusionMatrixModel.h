#pragma once

#include "rules/RuleSetEvaluation.h"

#include <QAbstractTableModel>

// A confusion matrix for a heat map: rows the given values, columns the predicted ones, each
// cell coloured by its share of its row, of its column or of the largest cell, and named for
// assistive tools ("given yes, predicted no: 2 objects").
class ConfusionMatrixModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum class Shown { Counts, RowPercentages, ColumnPercentages };

    explicit ConfusionMatrixModel(QObject *parent = nullptr);

    void setMatrix(rules::ConfusionMatrix matrix);
    const rules::ConfusionMatrix &matrix() const { return shownMatrix; }
    void setShown(Shown shown);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    std::size_t rowTotal(std::size_t row) const;
    std::size_t columnTotal(std::size_t column) const;
    double share(const QModelIndex &index) const;

    rules::ConfusionMatrix shownMatrix;
    Shown shownAs = Shown::Counts;
    std::size_t largest = 0;
};
