#pragma once

#include <QByteArray>
#include <QString>

// Files and tool text are bytes. They are shown as UTF-8 when they are valid UTF-8 and as
// Latin-1 otherwise, and encoded back the same way, so no byte changes on a round trip.
namespace TextCodec {

bool isValidUtf8(const QByteArray &bytes);
QString decode(const QByteArray &bytes, bool *asUtf8 = nullptr);
QByteArray encode(const QString &text, bool asUtf8);
// Whether the bytes can be a text file at all: no NUL byte, no control character that text does
// not hold (tab, line and page breaks, escape and a DOS end-of-file mark are text), and valid
// UTF-8 where a byte order mark says it is UTF-8. A picture or an archive is not.
bool looksLikeText(const QByteArray &bytes);
// A piece cut out of a text at ASCII delimiters decodes the way the whole text did.
QString decodeAs(const QByteArray &bytes, bool asUtf8);

} // namespace TextCodec
