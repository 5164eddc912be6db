#pragma once

#include "platform/Ui.h"

#include <QList>
#include <QQueue>
#include <functional>

class QWidget;

// A Ui for tests: records every message and answers from queues instead of asking anyone.
// Installed for its lifetime.
class ScriptedUi : public Ui
{
public:
    struct Message
    {
        QWidget *owner = nullptr;
        QString text;
        QString caption;
        Icon icon = Icon::None;
        Buttons buttons = Buttons::Ok;
    };

    ScriptedUi();
    ~ScriptedUi() override;
    ScriptedUi(const ScriptedUi &) = delete;
    ScriptedUi &operator=(const ScriptedUi &) = delete;

    Button message(QObject *owner, const QString &text, const QString &caption, Icon icon,
                   Buttons buttons) override;
    QString openFile(QObject *owner, const QString &filter) override;
    QString openFileIn(QObject *owner, const QString &filter, const QString &startFolder) override;
    // One answer of fileAnswers, its files separated by line breaks.
    QStringList openFiles(QObject *owner, const QString &filter,
                          const QString &startFolder) override;
    QString chooseFolder(QObject *owner, const QString &startFolder) override;
    QString saveFile(QObject *owner, const QString &filter, const QString &suggestedPath) override;
    int runModal(QDialog *dialog) override;

    QList<Message> messages;
    QStringList fileFilters;     // the filter of every file dialog shown
    QStringList openFolders;     // the start folder of every file-open dialog, empty for none
    QQueue<Button> answers;      // for questions; Ok boxes take none
    QQueue<QString> fileAnswers; // open and save dialogs; an empty one cancels, as does none left
    QStringList saveSuggestions; // the suggested path of every save dialog shown
    // Called with each modal dialog instead of blocking; rejects it when unset.
    std::function<int(QDialog *)> modalHandler;
    // Called when a message is shown, before it is answered.
    std::function<void(const Message &)> onMessage;

    QStringList texts() const;
    void clear();

private:
    Ui *previous;
};
