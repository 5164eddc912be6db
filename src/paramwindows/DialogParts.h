#pragma once

#include <QList>
#include <QString>

class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QWidget;

// Pieces that the parameter windows build alike.

// A one-line edit whose text stands centred.
QLineEdit *makeCentredEdit(int id, QWidget *parent, bool readOnly = false);
// A narrow "<" or ">" button beside a field it steps.
QPushButton *makeStepButton(int id, const QString &text, QWidget *parent);
// "Cancel" and "OK" at the right, OK the default button, with the usual ids 2 and 1.
QHBoxLayout *makeCancelOkRow(QWidget *dialog, QPushButton *&cancel, QPushButton *&ok);
// Tab moves through the controls in the order given.
void chainTabOrder(const QList<QWidget *> &controls);
