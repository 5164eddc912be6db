#include "platform/FileName.h"

#include <QFile>
#include <QUrl>

namespace FileName {

namespace {

constexpr char16_t firstEscape = 0xDC80; // stands for the byte 0x80
constexpr char16_t lastEscape = 0xDCFF;  // and this for 0xFF
constexpr char32_t replacement = 0xFFFD;

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at the start of bytes, and its code point; 0 when
// the first byte does not start one. Overlong forms, surrogates and code points beyond
// U+10FFFF are not valid.
qsizetype validSequence(QByteArrayView bytes, char32_t &codePoint)
{
    const auto at = [&bytes](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = at(0);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    qsizetype length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The size is tested first, as at(1) may lie past the end of a cut-off sequence. Only the
    // second byte needs the narrowed range: E0 80 80 fails here because 80 is below A0, which
    // rules out an overlong form.
    if (bytes.size() < length || at(1) < low || at(1) > high)
        return 0;
    // The mask keeps the payload bits of the lead byte. For C3 A9 the length is 2, so C3 & 1F
    // gives 3, and the loop makes (3 << 6) | 29 = E9, all in hexadecimal.
    codePoint = lead & (0x7F >> length);
    for (qsizetype i = 1; i < length; ++i) {
        if (!isContinuation(at(i)))
            return 0;
        codePoint = (codePoint << 6) | (at(i) & 0x3F);
    }
    return length;
}

void appendUtf8(QByteArray &bytes, char32_t codePoint)
{
    if (codePoint < 0x80) {
        bytes += char(codePoint);
    } else if (codePoint < 0x800) {
        bytes += char(0xC0 | (codePoint >> 6));
        bytes += char(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        bytes += char(0xE0 | (codePoint >> 12));
        bytes += char(0x80 | ((codePoint >> 6) & 0x3F));
        bytes += char(0x80 | (codePoint & 0x3F));
    } else {
        bytes += char(0xF0 | (codePoint >> 18));
        bytes += char(0x80 | ((codePoint >> 12) & 0x3F));
        bytes += char(0x80 | ((codePoint >> 6) & 0x3F));
        bytes += char(0x80 | (codePoint & 0x3F));
    }
}

bool isEscape(char16_t unit)
{
    return unit >= firstEscape && unit <= lastEscape;
}

} // namespace

QString fromNative(QByteArrayView bytes)
{
    QString name;
    name.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        char32_t codePoint = 0;
        const qsizetype length = validSequence(bytes.sliced(i), codePoint);
        if (length == 0) {
            // A refused byte is at least 0x80, since lower ones decode alone, so the result stays
            // within the escape range: E9 becomes U+DCE9. Moving on by one byte only lets a valid
            // sequence right behind it still decode.
            name += QChar(char16_t(0xDC00 + static_cast<unsigned char>(bytes[i])));
            ++i;
        } else {
            name += QString::fromUcs4(&codePoint, 1);
            i += length;
        }
    }
    return name;
}

QByteArray toNative(QStringView name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar unit = name[i];
        // Pairs must be tested before escapes, because the low half of a real pair can look like
        // one: U+1F480 is D83D DC80, and its second unit alone would be written as the byte 80.
        if (unit.isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            appendUtf8(bytes, QChar::surrogateToUcs4(unit, name[i + 1]));
            ++i;
        } else if (isEscape(unit.unicode())) {
            bytes += char(unit.unicode() - 0xDC00);
        } else if (unit.isSurrogate()) {
            appendUtf8(bytes, replacement);
        } else {
            appendUtf8(bytes, unit.unicode());
        }
    }
    return bytes;
}

QString fromLocalFileUrl(const QUrl &url)
{
    if (!url.isLocalFile())
        return {};
    // The fully encoded path is plain ASCII, so toLatin1() loses nothing, and the percent-decoding
    // yields raw bytes: %E9 arrives here as the byte E9 and not as a replacement character.
    const QString path =
        fromNative(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
    // A host other than this one is named as toLocalFile names it.
    const QString host = url.host();
    return host.isEmpty() ? path : QStringLiteral("//") + host + path;
}

bool isNamedAlikeByQt(QStringView name)
{
    return toNative(name) == QFile::encodeName(name.toString());
}

QString display(QStringView name)
{
    QString shown = name.toString();
    for (qsizetype i = 0; i < shown.size(); ++i) {
        // A proper pair is stepped over whole, so only lone surrogates, the escapes among them,
        // are replaced.
        if (shown[i].isHighSurrogate() && i + 1 < shown.size() && shown[i + 1].isLowSurrogate())
            ++i;
        else if (shown[i].isSurrogate())
            shown[i] = QChar(char16_t(replacement));
    }
    return shown;
}

QStringList arguments(int argc, char *argv[], int first)
{
    QStringList all;
    for (int i = first; i < argc; ++i)
        all << fromNative(argv[i]);
    return all;
}

} // namespace FileName
