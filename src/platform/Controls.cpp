#include "platform/Controls.h"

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
