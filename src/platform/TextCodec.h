#pragma once

#include <QByteArray>
#include <QString>

// Files and tool text are bytes. They are shown as UTF-8 when they are valid UTF-8 and as
// Latin-1 otherwise, and encoded back the same way, so no byte changes on a round trip.
namespace TextCodec {

bool isValidUtf8(const QByteArray &bytes);
QString decode(const QByteArray &bytes, bool *asUtf8 = nullptr);
QByteArray encode(const QString &text, bool asUtf8);
// A piece cut out of a text at ASCII delimiters decodes the way the whole text did.
QString decodeAs(const QByteArray &bytes, bool asUtf8);

} // namespace TextCodec
