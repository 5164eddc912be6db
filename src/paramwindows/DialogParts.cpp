/*
 * Builds the edits, step buttons and Cancel/OK row that parameter windows share, giving each
 * control the id its dialog finds it by. The buttons belong to the dialog, while the caller must
 * add the returned row to a layout.
 */
#include "paramwindows/DialogParts.h"

#include "platform/Controls.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int okId = 1;
constexpr int cancelId = 2;

} // namespace

QLineEdit *makeCentredEdit(int id, QWidget *parent, bool readOnly)
{
    QLineEdit *edit = makeEdit(id, parent);
    edit->setAlignment(Qt::AlignCenter);
    edit->setReadOnly(readOnly);
    return edit;
}

QPushButton *makeStepButton(int id, const QString &text, QWidget *parent)
{
    QPushButton *button = makeButton(id, text, parent);
    button->setFixedWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("<<")) + 24);
    return button;
}

QHBoxLayout *makeCancelOkRow(QWidget *dialog, QPushButton *&cancel, QPushButton *&ok)
{
    cancel = makeButton(cancelId, QStringLiteral("Cancel"), dialog);
    ok = makeButton(okId, QStringLiteral("OK"), dialog);
    ok->setDefault(true);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(cancel);
    row->addWidget(ok);
    return row;
}

void chainTabOrder(const QList<QWidget *> &controls)
{
    // For a, b, c this links a to b and b to c; an empty list or a single control links nothing.
    for (qsizetype i = 0; i + 1 < controls.size(); ++i)
        QWidget::setTabOrder(controls.at(i), controls.at(i + 1));
}
