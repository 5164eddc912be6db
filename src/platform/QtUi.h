#pragma once

#include "platform/Ui.h"

// The Ui of the running program: real message boxes and file dialogs.
class QtUi : public Ui
{
public:
    Button message(QObject *owner, const QString &text, const QString &caption, Icon icon,
                   Buttons buttons) override;
    QString openFile(QObject *owner, const QString &filter) override;
    QString saveFile(QObject *owner, const QString &filter, const QString &suggestedPath) override;
    int runModal(QDialog *dialog) override;
};
