#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

class QUrl;

// File names as the program holds them. A Linux file name is any string of bytes; Qt's own
// conversion reads it as UTF-8 and replaces every byte that does not decode, so a name such as
// "caf\xE9.dat" (Latin-1) could not be opened again. Here valid UTF-8 is decoded as usual, and
// every other byte b is kept as the lone low surrogate U+DC00 + b, which valid UTF-8 never
// yields: the mapping is exact both ways. Such a name must reach the system through
// toNative(), never through QFile, QFileInfo, QDir or QProcess, and the user sees display().
namespace FileName {

// The name that the system's bytes stand for.
QString fromNative(QByteArrayView bytes);

// The system's bytes for a name made by fromNative(), or typed by the user. A lone surrogate
// that no byte stands for becomes U+FFFD.
QByteArray toNative(QStringView name);

// The name a local file's URL stands for, with the bytes its percent-encoding gives, as
// QUrl::toLocalFile would give it for a UTF-8 name. Empty for a URL that is not a local file.
QString fromLocalFileUrl(const QUrl &url);

// Whether Qt's own conversion (QFile, QDir, QProcess) gives the system the name's bytes too;
// false for a name holding a byte that is not UTF-8, which Qt would change or skip.
bool isNamedAlikeByQt(QStringView name);

// The name as the user reads it: a byte that is not UTF-8 shows as U+FFFD.
QString display(QStringView name);

// The program's arguments from the first on, as it received them: Qt's own list would lose a
// byte of a file name that is not UTF-8.
QStringList arguments(int argc, char *argv[], int first = 0);

} // namespace FileName
