/*
 * Turns bytes into text and back, with one flag, reported by decode(), choosing UTF-8 or Latin-1
 * for the later calls.
 */
#include "platform/TextCodec.h"

#include <QStringDecoder>

namespace TextCodec {

namespace {

bool tryUtf8(const QByteArray &bytes, QString &decoded)
{
    // A byte order mark stays in the text, so that encoding gives it back.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    decoded = decoder(bytes);
    return !decoder.hasError();
}

} // namespace

bool isValidUtf8(const QByteArray &bytes)
{
    QString decoded;
    return tryUtf8(bytes, decoded);
}

QString decode(const QByteArray &bytes, bool *asUtf8)
{
    QString decoded;
    const bool utf8 = tryUtf8(bytes, decoded);
    if (asUtf8)
        *asUtf8 = utf8;
    // Latin-1 gives every byte the character of the same value, so this cannot fail: a lone E9 is
    // invalid UTF-8, becomes U+00E9, and encode() with the flag false returns E9.
    return utf8 ? decoded : QString::fromLatin1(bytes);
}

QByteArray encode(const QString &text, bool asUtf8)
{
    return asUtf8 ? text.toUtf8() : text.toLatin1();
}

QString decodeAs(const QByteArray &bytes, bool asUtf8)
{
    return asUtf8 ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
}

} // namespace TextCodec
