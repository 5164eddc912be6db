#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What the program asks the file system about a name, and what it changes there. Every
// name goes to the system as its own bytes (FileName::toNative), so a name holding a byte
// that is not UTF-8 means the same file here as it did where it came from.
namespace FileSystem {

// Links are followed, as opening the name would.
bool exists(const QString &name);
bool isFile(const QString &name);
bool isReadableFile(const QString &name);
bool isExecutableFile(const QString &name);
bool isDirectory(const QString &name);

// Removes a file (not a directory); false when it could not be removed.
bool remove(const QString &name);

// Makes the directory and the ones above it that are missing; true when it is there after.
bool makePath(const QString &directory);

// The names (without the directory) of the regular files in the directory, links to them
// included, sorted by their bytes. Empty when it cannot be read.
QStringList fileNames(const QString &directory);

// The names of the directories in the directory, links to them included, "." and ".." left
// out, sorted by their bytes. Empty when it cannot be read.
QStringList folderNames(const QString &directory);

// Whether Qt's own listing (QDir, its file dialog) leaves out some of the directory's entries:
// Qt skips a name that is not UTF-8.
bool holdsNamesQtSkips(const QString &directory);

// The program's current working directory; empty when it cannot be told.
QString currentDirectory();

// The name made absolute against the current directory, with "." and ".." parts and double
// slashes taken out, as QFileInfo::absoluteFilePath gives it.
QString absoluteName(const QString &name);

// The name with every link resolved; empty when it does not exist.
QString canonicalName(const QString &name);

// What the file itself is, links followed: the same for every name of one file (a hard link
// or a symbolic one) and different for any other file; empty when it does not exist.
QByteArray fileIdentity(const QString &name);

} // namespace FileSystem
