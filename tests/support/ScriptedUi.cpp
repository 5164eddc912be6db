#include "support/ScriptedUi.h"

#include <QDialog>
#include <QWidget>

ScriptedUi::ScriptedUi()
    : previous(Ui::install(this))
{}

ScriptedUi::~ScriptedUi()
{
    Ui::install(previous);
}

Ui::Button ScriptedUi::message(QObject *owner, const QString &text, const QString &caption,
                               Icon icon, Buttons buttons)
{
    const Message shown{qobject_cast<QWidget *>(owner), text, caption, icon, buttons};
    messages << shown;
    if (onMessage)
        onMessage(shown);
    if (buttons == Buttons::Ok)
        return Button::Ok;
    if (answers.isEmpty()) {
        qWarning("ScriptedUi: no answer queued for \"%s\"", qPrintable(text));
        return buttons == Buttons::YesNo ? Button::No : Button::Cancel;
    }
    return answers.dequeue();
}

QString ScriptedUi::openFile(QObject *owner, const QString &filter)
{
    return openFileIn(owner, filter, QString());
}

QString ScriptedUi::openFileIn(QObject *, const QString &filter, const QString &startFolder)
{
    fileFilters << filter;
    openFolders << startFolder;
    return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
}

QStringList ScriptedUi::openFiles(QObject *owner, const QString &filter, const QString &startFolder)
{
    const QString answer = openFileIn(owner, filter, startFolder);
    return answer.isEmpty() ? QStringList() : answer.split(QLatin1Char('\n'));
}

QString ScriptedUi::chooseFolder(QObject *, const QString &startFolder)
{
    openFolders << startFolder;
    return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
}

QString ScriptedUi::saveFile(QObject *, const QString &filter, const QString &suggestedPath)
{
    fileFilters << filter;
    saveSuggestions << suggestedPath;
    return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
}

int ScriptedUi::runModal(QDialog *dialog)
{
    if (modalHandler)
        return modalHandler(dialog);
    return QDialog::Rejected;
}

QStringList ScriptedUi::texts() const
{
    QStringList list;
    for (const Message &m : messages)
        list << m.text;
    return list;
}

void ScriptedUi::clear()
{
    messages.clear();
    fileFilters.clear();
    openFolders.clear();
    answers.clear();
    fileAnswers.clear();
    saveSuggestions.clear();
}
