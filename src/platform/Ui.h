#pragma once

#include <QString>

class QDialog;
class QObject;

// Every message box, file-open dialog and modal run of the program goes through the one
// installed Ui, so that tests can script the user's answers.
class Ui
{
public:
    enum class Icon { None, Information, Exclamation, Error, Question };
    enum class Buttons { Ok, YesNo, YesNoCancel };
    enum class Button { Ok, Yes, No, Cancel };

    virtual ~Ui();

    // owner, the window the box belongs to, may be null: the box then has no owner window.
    // Any other object counts as no owner, so that code below the windows can pass its own.
    virtual Button message(QObject *owner, const QString &text, const QString &caption, Icon icon,
                           Buttons buttons = Buttons::Ok) = 0;

    // filter in the "Name (*.ext)|*.ext||" form; returns the full path, or empty when cancelled.
    virtual QString openFile(QObject *owner, const QString &filter) = 0;
    // The same dialog, opening in startFolder. A Ui that cannot choose the folder shows the
    // one of openFile.
    virtual QString openFileIn(QObject *owner, const QString &filter, const QString &startFolder);
    // The same dialog choosing one file or several; empty when cancelled. A Ui that cannot
    // choose several asks for one.
    virtual QStringList openFiles(QObject *owner, const QString &filter,
                                  const QString &startFolder);
    // The folder dialog, opening in startFolder; the folder chosen, or empty when cancelled
    // (always, for a Ui without one).
    virtual QString chooseFolder(QObject *owner, const QString &startFolder);

    // The file-save dialog, starting at suggestedPath; filter as for openFile. Returns the full
    // path chosen (the dialog has asked before an existing file is replaced), or empty.
    virtual QString saveFile(QObject *owner, const QString &filter,
                             const QString &suggestedPath) = 0;

    // Shows the dialog modally and returns its result code.
    virtual int runModal(QDialog *dialog) = 0;

    static Ui &instance();
    // Installs ui as the program's Ui and returns the one it replaces; null restores none.
    static Ui *install(Ui *ui);
};

// "Data file (*.dat)|*.dat||" becomes "Data file (*.dat)"; several pairs are joined with ";;".
QString toQtFileFilter(const QString &filter);
