#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Text from outside (names, tools' messages) as a terminal may show it: a name holding an
// escape sequence could otherwise move the cursor, retitle the window or hide what was printed.
namespace PrintableText {

// The text with each control character (C0, DEL and C1) written as \xHH, all but those listed
// in `kept`, which a caller lays its own output out with (line breaks, a table's tabs).
QString escaped(QStringView text, QStringView kept = {});

// The same for bytes from outside that are not decoded (a file's name, a line of a file): the
// control characters of their UTF-8 are escaped alike, and a byte that is not UTF-8 is kept.
QByteArray escapedBytes(QByteArrayView bytes);

} // namespace PrintableText
