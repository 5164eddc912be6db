#include "dialogs/ResultsControls.h"

#include "platform/Controls.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QValueAxis>

void fillTable(QTableWidget *table, const CrossValidationTables::Table &rows)
{
    table->clear();
    table->setRowCount(rows.isEmpty() ? 0 : int(rows.size() - 1));
    table->setColumnCount(rows.isEmpty() ? 0 : int(rows.first().size()));
    if (rows.isEmpty())
        return;
    table->setHorizontalHeaderLabels(rows.first());
    for (qsizetype r = 1; r < rows.size(); ++r) {
        for (qsizetype c = 0; c < rows[r].size(); ++c) {
            const QString text = rows[r][c];
            // A failure's first line stands in the cell, the whole text in its tooltip.
            auto *item = new QTableWidgetItem(text.section(QLatin1Char('\n'), 0, 0));
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            if (text.contains(QLatin1Char('\n')))
                item->setToolTip(text);
            if (c > 0 && !text.isEmpty() && text.front().isDigit())
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(int(r - 1), int(c), item);
        }
    }
    table->resizeColumnsToContents();
}

QTableWidget *makeResultsTable(int id, QWidget *parent)
{
    QTableWidget *table = makeControl<QTableWidget>(id, parent);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

QValueAxis *makeAccuracyAxis()
{
    auto *axis = new QValueAxis;
    axis->setRange(0, 100);
    axis->setTickCount(6);
    axis->setLabelFormat(QStringLiteral("%d"));
    axis->setTitleText(QObject::tr("Accuracy (%)"));
    return axis;
}
