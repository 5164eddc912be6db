#include "platform/Controls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

QLineEdit *makeEdit(int id, QWidget *parent)
{
    return makeControl<QLineEdit>(id, parent);
}

QPushButton *makeButton(int id, const QString &text, QWidget *parent)
{
    return makeControl<QPushButton>(id, parent, text);
}

QLabel *makeRightAlignedLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

CancelSaveOkRow makeCancelSaveOkRow(int saveId, QWidget *parent)
{
    CancelSaveOkRow row{new QHBoxLayout, makeButton(2, QStringLiteral("Cancel"), parent),
                        makeButton(saveId, QStringLiteral("Save"), parent),
                        makeButton(1, QStringLiteral("OK"), parent)};
    row.save->setEnabled(false);
    row.ok->setDefault(true);
    row.layout->addStretch(1);
    row.layout->addWidget(row.cancel);
    row.layout->addWidget(row.save);
    row.layout->addWidget(row.ok);
    return row;
}
