#pragma once

#include <QByteArray>
#include <QString>

// Turns the tool's text, a byte stream cut into pieces at arbitrary bytes, into the text the
// output view shows. Valid UTF-8 sequences show as their characters and every other byte as
// its Latin-1 character, so no byte is lost or replaced. A UTF-8 sequence or a CR LF pair cut
// between two pieces is held back until its end has arrived, so the text shows as if it had
// arrived in one piece.
class OutputDecoder
{
public:
    // The display text of everything held back followed by bytes, less a new incomplete end.
    QString take(const QByteArray &bytes);
    // The display text of what is still held back; the stream has ended.
    QString finish();
    void reset() { held.clear(); }

    // Valid UTF-8 as UTF-8, any byte outside a valid sequence as Latin-1.
    static QString decode(const char *bytes, qsizetype size);
    // How many bytes at the end of the data begin a UTF-8 sequence that is not complete yet.
    static qsizetype incompleteTail(const char *bytes, qsizetype size);

private:
    QByteArray held;
};
