#pragma once

#include "platform/DataExchange.h"

#include <QList>
#include <QString>
#include <utility>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// Makes a control that carries the control id by which its dialog exchanges its value, e.g.
// makeControl<QCheckBox>(1020, parent, QStringLiteral("Extended")); the arguments are those
// of the control's constructor before its parent.
template <class Control, class... Arguments>
Control *makeControl(int id, QWidget *parent, Arguments &&...arguments)
{
    auto *control = new Control(std::forward<Arguments>(arguments)..., parent);
    setControlId(control, id);
    return control;
}

QLineEdit *makeEdit(int id, QWidget *parent);
QPushButton *makeButton(int id, const QString &text, QWidget *parent);
// A label that stands right-aligned before the control it names.
QLabel *makeRightAlignedLabel(const QString &text, QWidget *parent);
// A one-line edit whose text stands centred.
QLineEdit *makeCentredEdit(int id, QWidget *parent, bool readOnly = false);
// A narrow "<" or ">" button beside a field it steps.
QPushButton *makeStepButton(int id, const QString &text, QWidget *parent);
// Makes the control as wide as `widest` in its font, plus room for its frame.
void fitWidthTo(QWidget *control, const QString &widest, int frameRoom = 16);

// Tab moves through the controls in the order given.
void chainTabOrder(const QList<QWidget *> &controls);

// A row of buttons: `trailing` at its right end and `leading` at its left, each in the order
// given.
QHBoxLayout *makeButtonRow(const QList<QPushButton *> &trailing,
                           const QList<QPushButton *> &leading = {});
// "Cancel" and "OK" at the right, OK the default button, with the usual ids 2 and 1.
QHBoxLayout *makeCancelOkRow(QWidget *parent, QPushButton *&cancel, QPushButton *&ok);

// Cancel, Save and OK from left to right at the right end of a row, with the ids 2, saveId
// and 1. OK is the default button; Save starts disabled, as nothing is changed yet.
struct CancelSaveOkRow
{
    QHBoxLayout *layout;
    QPushButton *cancel;
    QPushButton *save;
    QPushButton *ok;
};
CancelSaveOkRow makeCancelSaveOkRow(int saveId, QWidget *parent);
