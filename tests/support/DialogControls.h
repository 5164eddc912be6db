#pragma once

#include "platform/DataExchange.h"

#include <QPushButton>
#include <QTableWidget>
#include <QTest>

// The text of a cell of the dialog's table control, empty where there is none.
inline QString cell(const QWidget &dialog, int table, int row, int column)
{
    const QTableWidgetItem *item = findControl<QTableWidget>(&dialog, table)->item(row, column);
    return item ? item->text() : QString();
}

// Clicks the dialog's button control, which must be enabled.
inline void click(const QWidget &dialog, int button)
{
    QPushButton *control = findControl<QPushButton>(&dialog, button);
    QVERIFY(control->isEnabled());
    QTest::mouseClick(control, Qt::LeftButton);
}
