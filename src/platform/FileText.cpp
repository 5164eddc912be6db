/*
 * Splits a file's bytes into lines and separators for editing, and puts edited text together again
 * with the separators it had. fromBytes() fills a FileTextLayout, which the caller must keep and
 * hand to toBytes() with the edited text. toBytes() compares the new lines with the kept ones from
 * both ends to decide which separator follows each line, then encodes with the kept encoding flag
 * and byte order mark.
 */
#include "platform/FileText.h"

#include "platform/TextCodec.h"

#include <array>

namespace {

const QByteArray utf8ByteOrderMark("\xef\xbb\xbf");
const QString crLf = QStringLiteral("\r\n");
const QString lf = QStringLiteral("\n");
const QString cr = QStringLiteral("\r");

// The length of the line separator at text[i], or 0. These are the characters that a text
// document takes as the end of a paragraph.
qsizetype separatorLength(const QString &text, qsizetype i)
{
    const QChar c = text.at(i);
    // CR LF is taken as one separator of length 2; otherwise it would show as an extra empty line.
    if (c == QLatin1Char('\r'))
        return i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n') ? 2 : 1;
    if (c == QLatin1Char('\n') || c == QChar::ParagraphSeparator || c == QChar(0xfdd0) ||
        c == QChar(0xfdd1))
        return 1;
    return 0;
}

QString mostFrequentLineEnd(const QStringList &lineEnds)
{
    // In order of preference on a tie.
    const std::array<QString, 3> kinds{crLf, lf, cr};
    QString best = crLf;
    qsizetype bestCount = 0;
    for (const QString &kind : kinds) {
        const qsizetype count = lineEnds.count(kind);
        // The strict comparison lets the earlier kind win a tie. Other separators, such as U+2029,
        // are not counted, so they are never chosen for new lines.
        if (count > bestCount) {
            best = kind;
            bestCount = count;
        }
    }
    return best;
}

} // namespace

namespace FileText {

Shown fromBytes(const QByteArray &bytes)
{
    Shown shown;
    FileTextLayout &layout = shown.layout;
    QByteArray body = bytes;
    // The mark is cut off only when all the bytes are valid UTF-8. Otherwise its three bytes stay
    // in the body and are decoded with the rest.
    if (bytes.startsWith(utf8ByteOrderMark) && TextCodec::isValidUtf8(bytes)) {
        layout.byteOrderMark = true;
        body = bytes.mid(utf8ByteOrderMark.size());
    }
    const QString decoded = TextCodec::decode(body, &layout.utf8);

    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < decoded.size();) {
        const qsizetype length = separatorLength(decoded, i);
        if (length == 0) {
            ++i;
            continue;
        }
        layout.lines << decoded.mid(lineStart, i - lineStart);
        layout.lineEnds << decoded.mid(i, length);
        i += length;
        lineStart = i;
    }
    // The rest is added even when empty, so there is one more line than line ends: "a\r\n" gives
    // the lines "a" and "" with one line end, and an empty file gives one empty line.
    layout.lines << decoded.mid(lineStart);
    layout.newLineEnd = mostFrequentLineEnd(layout.lineEnds);
    shown.text = layout.lines.join(QLatin1Char('\n'));
    return shown;
}

QByteArray toBytes(const QString &shownText, const FileTextLayout &layout)
{
    const QStringList lines = shownText.split(QLatin1Char('\n'));
    const qsizetype oldCount = layout.lines.size();
    const qsizetype newCount = lines.size();
    qsizetype same = 0;
    while (same < oldCount && same < newCount && lines.at(same) == layout.lines.at(same))
        ++same;
    qsizetype sameAtEnd = 0;
    // The limits keep the two matches from overlapping. With old lines a, a and the new line a,
    // the start match takes the only new line and the end match gets none.
    while (sameAtEnd < oldCount - same && sameAtEnd < newCount - same &&
           lines.at(newCount - 1 - sameAtEnd) == layout.lines.at(oldCount - 1 - sameAtEnd))
        ++sameAtEnd;

    QString joined;
    joined.reserve(shownText.size() + newCount);
    for (qsizetype line = 0; line < newCount; ++line) {
        joined += lines.at(line);
        if (line == newCount - 1)
            break;
        // The line of the file whose line end this line takes; -1 for a line added.
        qsizetype old = line;
        // With old lines A B C D and new lines A X Y Z C D, one line matches at the start and two
        // at the end. X takes the line end of B, Y and Z get -1, and C at index 4 maps to 4 - 6 +
        // 4 = 2, its old place.
        if (line >= newCount - sameAtEnd)
            old = line - newCount + oldCount;
        else if (line >= same && line >= oldCount - sameAtEnd)
            old = -1;
        // The file's last line has no line end of its own, so when lines are added after it, it
        // takes the one for new lines.
        joined +=
            old >= 0 && old < layout.lineEnds.size() ? layout.lineEnds.at(old) : layout.newLineEnd;
    }
    QByteArray bytes = TextCodec::encode(joined, layout.utf8);
    if (layout.byteOrderMark)
        bytes.prepend(utf8ByteOrderMark);
    return bytes;
}

} // namespace FileText
