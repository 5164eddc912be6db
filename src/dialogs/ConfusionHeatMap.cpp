#include "dialogs/ConfusionHeatMap.h"

#include "dialogs/ConfusionMatrixModel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

ConfusionHeatMap::ConfusionHeatMap(QWidget *parent)
    : QWidget(parent)
{
    cells = new ConfusionMatrixModel(this);
    table = new QTableView(this);
    table->setModel(cells);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->setAccessibleName(tr("Confusion matrix: given values by row, predicted by column"));
    table->setToolTip(tr("Given values by row, predicted values by column; click a cell to "
                         "list its objects"));
    connect(table, &QTableView::activated, this,
            [this](const QModelIndex &index) { emit cellChosen(index.row(), index.column()); });
    connect(table, &QTableView::clicked, this,
            [this](const QModelIndex &index) { emit cellChosen(index.row(), index.column()); });

    shown = new QComboBox(this);
    shown->addItems({tr("Counts"), tr("Row percentages"), tr("Column percentages")});
    shown->setAccessibleName(tr("Confusion matrix shows"));
    connect(shown, &QComboBox::currentIndexChanged, this,
            [this](int choice) { cells->setShown(ConfusionMatrixModel::Shown(choice)); });

    auto *choiceRow = new QHBoxLayout;
    auto *label = new QLabel(tr("&Show:"), this);
    label->setBuddy(shown);
    choiceRow->addWidget(label);
    choiceRow->addWidget(shown);
    choiceRow->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(choiceRow);
    layout->addWidget(table);
}

void ConfusionHeatMap::setMatrix(rules::ConfusionMatrix matrix)
{
    cells->setMatrix(std::move(matrix));
}
