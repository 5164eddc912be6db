#pragma once

#include "platform/Ui.h"

// The Ui of the running program: real message boxes and file dialogs.
class QtUi : public Ui
{
public:
    // Room that a message box leaves beside its caption for the title bar's icon and buttons.
    static constexpr int titleBarAllowance = 140;

    Button message(QObject *owner, const QString &text, const QString &caption, Icon icon,
                   Buttons buttons) override;
    QString openFile(QObject *owner, const QString &filter) override;
    QString openFileIn(QObject *owner, const QString &filter, const QString &startFolder) override;
    QStringList openFiles(QObject *owner, const QString &filter,
                          const QString &startFolder) override;
    QString chooseFolder(QObject *owner, const QString &startFolder) override;
    QString saveFile(QObject *owner, const QString &filter, const QString &suggestedPath) override;
    int runModal(QDialog *dialog) override;
};
