#pragma once

#include "rules/RuleSetEvaluation.h"

#include <QWidget>

class ConfusionMatrixModel;
class QComboBox;
class QTableView;

// The heat map with its choice of counts, row or column percentages. Clicking a cell (or
// Enter on it) chooses it.
class ConfusionHeatMap : public QWidget
{
    Q_OBJECT

public:
    explicit ConfusionHeatMap(QWidget *parent = nullptr);

    void setMatrix(rules::ConfusionMatrix matrix);
    const ConfusionMatrixModel &model() const { return *cells; }
    QTableView *view() const { return table; }
    QComboBox *shownChoice() const { return shown; }

signals:
    // The row (given value) and column (predicted value) of the cell chosen.
    void cellChosen(int given, int predicted);

private:
    ConfusionMatrixModel *cells = nullptr;
    QTableView *table = nullptr;
    QComboBox *shown = nullptr;
};
