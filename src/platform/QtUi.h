#pragma once

#include "Ui.h"

// The Ui of the running program: real message boxes and file dialogs.
class QtUi : public Ui
{
public:
    Button message(QWidget *owner, const QString &text, const QString &caption, Icon icon,
                   Buttons buttons) override;
    QString openFile(QWidget *owner, const QString &filter) override;
    int runModal(QDialog *dialog) override;
};
