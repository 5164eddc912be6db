#pragma once

#include "platform/ExchangeDialog.h"
#include "platform/GuardedFile.h"
#include "textview/TextStoreFile.h"

#include <QString>

class OutputTextView;
class QPushButton;

// The text file viewer: shows a whole file and, when the caller allows, edits it and writes
// it back over the same file.
class CDataFileDlg : public ExchangeDialog
{
    Q_OBJECT

public:
    enum ControlId { TextArea = 1005, SaveButton = 1006, OkButton = 1, CancelButton = 2 };

    // The file is read here; an owner of null means the program's main window.
    CDataFileDlg(const QString &caption, const QString &filePath, bool canEdit,
                 QWidget *owner = nullptr);

    bool isModified() const { return modified; }
    // Selects the line (counted from 1) and scrolls it into view; nothing for a line the file
    // does not have.
    void showLine(int line);

    void accept() override;

protected:
    void exchange(DataExchange &dx) override;
    // The text is pushed once, when the file has been read.
    void initDialog() override {}
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void loadFile();
    void onUserChange();
    void save();
    bool writeFile();
    void showFileError(const QString &message);

    QString path;
    bool editable;
    bool modified = false;
    QString title;
    TextFileForm fileForm;
    // What was read, so that a save asks before it replaces another program's changes.
    GuardedFile file;

    OutputTextView *textArea = nullptr;
    QPushButton *saveButton = nullptr;
};
