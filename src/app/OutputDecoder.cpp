#include "app/OutputDecoder.h"

#include <QStringDecoder>

namespace {

// Bytes that are ASCII or whole, valid UTF-8 sequences. QString::fromUtf8 would drop a byte
// order mark at their start, and a run may start anywhere in the tool's text.
QString fromUtf8Run(const char *bytes, qsizetype size)
{
    if (!QByteArrayView(bytes, size).startsWith("\xef\xbb\xbf"))
        return QString::fromUtf8(bytes, size);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    return decoder(QByteArrayView(bytes, size));
}

// The length of the sequence a lead byte begins, 0 for a byte that cannot begin one.
int sequenceLength(uchar lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// Whether byte may stand at position index (1 to 3) of a sequence begun by lead. The second
// byte's range excludes overlong forms, surrogates and code points above U+10FFFF.
bool continues(uchar lead, int index, uchar byte)
{
    uchar low = 0x80;
    uchar high = 0xBF;
    if (index == 1) {
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
        else if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    }
    return byte >= low && byte <= high;
}

// How many of the available bytes from s on are a valid beginning of one sequence.
int validPrefix(const uchar *s, qsizetype available)
{
    const int length = sequenceLength(s[0]);
    if (length == 0)
        return 0;
    int index = 1;
    while (index < length && index < available && continues(s[0], index, s[index]))
        ++index;
    return index;
}

} // namespace

QString OutputDecoder::decode(const char *bytes, qsizetype size)
{
    const auto *s = reinterpret_cast<const uchar *>(bytes);
    QString text;
    qsizetype runStart = 0;
    qsizetype i = 0;
    while (i < size) {
        if (s[i] < 0x80) {
            ++i;
            continue;
        }
        const int length = sequenceLength(s[i]);
        if (length > 0 && validPrefix(s + i, size - i) == length) {
            i += length;
            continue;
        }
        if (text.isEmpty())
            text.reserve(size);
        text += fromUtf8Run(bytes + runStart, i - runStart);
        text += QChar(s[i]);
        runStart = ++i;
    }
    if (runStart == 0)
        return fromUtf8Run(bytes, size);
    text += fromUtf8Run(bytes + runStart, size - runStart);
    return text;
}

qsizetype OutputDecoder::incompleteTail(const char *bytes, qsizetype size)
{
    const auto *s = reinterpret_cast<const uchar *>(bytes);
    for (qsizetype back = 1; back <= 3 && back <= size; ++back) {
        const qsizetype at = size - back;
        if (s[at] < 0x80)
            return 0;
        if (s[at] >= 0xC0) {
            const int length = sequenceLength(s[at]);
            return length > back && validPrefix(s + at, back) == back ? back : 0;
        }
    }
    return 0;
}

QString OutputDecoder::take(const QByteArray &bytes)
{
    held += bytes;
    qsizetype keep = incompleteTail(held.constData(), held.size());
    // A CR at the end may be the first half of a CR LF line end.
    if (keep == 0 && held.endsWith('\r'))
        keep = 1;
    const QString text = decode(held.constData(), held.size() - keep);
    held = keep > 0 ? held.right(keep) : QByteArray();
    return text;
}

QString OutputDecoder::finish()
{
    const QString text = decode(held.constData(), held.size());
    held.clear();
    return text;
}
