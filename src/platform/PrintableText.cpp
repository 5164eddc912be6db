#include "platform/PrintableText.h"

namespace PrintableText {

namespace {

bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

QString hexEscape(char16_t c)
{
    return QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0'));
}

} // namespace

QString escaped(QStringView text, QStringView kept)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (isControl(c.unicode()) && !kept.contains(c))
            result += hexEscape(c.unicode());
        else
            result += c;
    }
    return result;
}

QByteArray escapedBytes(QByteArrayView bytes)
{
    QByteArray result;
    result.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        const auto next = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
        if (byte < 0x80 && isControl(byte)) {
            result += hexEscape(byte).toLatin1();
        } else if (byte == 0xc2 && next >= 0x80 && isControl(next)) {
            // U+0080 to U+009F: the C1 controls are these two bytes in UTF-8.
            result += hexEscape(next).toLatin1();
            ++i;
        } else {
            result += char(byte);
        }
    }
    return result;
}

} // namespace PrintableText
