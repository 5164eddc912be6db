#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <QStringList>

class QPlainTextEdit;
class QPushButton;

// What it takes to write an edited text back in the file's own form: its encoding, a UTF-8
// byte order mark, and the separator the file has after each of its lines.
struct FileTextLayout
{
    QStringList lines;    // the lines as the text area shows them
    QStringList lineEnds; // the separator after each line but the last, as in the file
    QString newLineEnd = QStringLiteral("\r\n"); // for lines the user adds
    bool utf8 = true;
    bool byteOrderMark = false;
};

// A file's bytes as a text area shows them, and back. The text shown has '\n' between lines,
// whatever the file has. Written back, a line keeps the line end it had in the file: lines are
// matched from the start and from the end of the text, and the lines in between take the line
// ends of the lines they replace. Lines beyond those get the file's most frequent line end
// (CR LF on a tie with LF, LF on a tie with CR; CR LF when the file has none).
namespace FileText {

struct Shown
{
    QString text;
    FileTextLayout layout;
};

Shown fromBytes(const QByteArray &bytes);
QByteArray toBytes(const QString &shownText, const FileTextLayout &layout);

} // namespace FileText

// The text file viewer: shows a whole file and, when the caller allows, edits it and writes
// it back over the same file.
class CDataFileDlg : public QDialog
{
    Q_OBJECT

public:
    enum ControlId { TextArea = 1005, SaveButton = 1006, OkButton = 1, CancelButton = 2 };

    // The file is read here; an owner of null means the program's main window.
    CDataFileDlg(const QString &caption, const QString &filePath, bool canEdit,
                 QWidget *owner = nullptr);

    bool isModified() const { return modified; }

    void accept() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void loadFile();
    void exchange(bool fromControls);
    void onUserChange();
    void save();
    void writeFile();
    void showFileError(const QString &message);

    QString text;
    QString path;
    bool editable;
    bool modified = false;
    QString title;
    FileTextLayout fileLayout;

    QPlainTextEdit *textArea = nullptr;
    QPushButton *saveButton = nullptr;
};
