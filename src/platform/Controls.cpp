/*
 * Makes the small controls and button rows that dialogs have in common. Edits and buttons come
 * from makeControl(), which attaches the id that the data exchange looks up, and the button rows
 * are assembled by makeButtonRow(). Rows are returned without a parent, so the caller has to add
 * them to a layout.
 */
#include "platform/Controls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int okId = 1;
constexpr int cancelId = 2;

} // namespace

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
    // Measured on "<<" and not on the button's own text, so that "<" and ">" come out equally
    // wide.
    fitWidthTo(button, QStringLiteral("<<"), 24);
    return button;
}

void fitWidthTo(QWidget *control, const QString &widest, int frameRoom)
{
    control->setFixedWidth(control->fontMetrics().horizontalAdvance(widest) + frameRoom);
}

void chainTabOrder(const QList<QWidget *> &controls)
{
    for (qsizetype i = 0; i + 1 < controls.size(); ++i)
        QWidget::setTabOrder(controls.at(i), controls.at(i + 1));
}

QHBoxLayout *makeButtonRow(const QList<QPushButton *> &trailing,
                           const QList<QPushButton *> &leading)
{
    auto *row = new QHBoxLayout;
    for (QPushButton *button : leading)
        row->addWidget(button);
    // The stretch takes up the spare width, which pushes the trailing buttons to the right even
    // when there are no leading ones.
    row->addStretch(1);
    for (QPushButton *button : trailing)
        row->addWidget(button);
    return row;
}

QHBoxLayout *makeCancelOkRow(QWidget *parent, QPushButton *&cancel, QPushButton *&ok)
{
    cancel = makeButton(cancelId, QStringLiteral("Cancel"), parent);
    ok = makeButton(okId, QStringLiteral("OK"), parent);
    ok->setDefault(true);
    return makeButtonRow({cancel, ok});
}

CancelSaveOkRow makeCancelSaveOkRow(int saveId, QWidget *parent)
{
    // The layout stays null until the buttons exist. Braced initialisers run from left to right,
    // so the buttons are created as Cancel, Save, OK, which is also Qt's default tab order.
    CancelSaveOkRow row{nullptr, makeButton(cancelId, QStringLiteral("Cancel"), parent),
                        makeButton(saveId, QStringLiteral("Save"), parent),
                        makeButton(okId, QStringLiteral("OK"), parent)};
    row.save->setEnabled(false);
    row.ok->setDefault(true);
    row.layout = makeButtonRow({row.cancel, row.save, row.ok});
    return row;
}
