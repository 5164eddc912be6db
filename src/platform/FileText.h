#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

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
