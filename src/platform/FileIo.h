#pragma once

#include <QByteArray>
#include <QString>

class QFile;

// Whole-file reading and the safe save shared by every window that shows or writes a file.
namespace FileIo {

constexpr qsizetype wholeFileBlockSize = 50000;

enum class ReadStatus { Ok, OpenFailed, ReadFailed };

struct ReadResult
{
    ReadStatus status = ReadStatus::Ok;
    QByteArray data; // on ReadFailed, what was read before the failure
};

// Opens the file for reading when it is a regular file (or a link to one). Anything else, a
// FIFO, a device, a socket or a directory, is refused before it is opened: reading it could
// wait for ever.
bool openRegularFile(QFile &file);

// Reads as many bytes as the file's length, in blocks of blockSize bytes. A file that is not
// a regular file fails to open.
ReadResult readWholeFile(const QString &path, qsizetype blockSize = wholeFileBlockSize);

enum class WriteStatus { Ok, OpenFailed, WriteFailed };

// Replaces the content of an existing file with data, keeping the file itself. A missing file
// is never created. The new content is written beside the file and renamed over it, flushed
// to disk, when the replacement can carry the file's owner, group, mode and extended
// attributes and the file has no other link; otherwise the file is written in place, once its
// new length has been reserved on disk. The file is opened for writing only, so one that may
// be written but not read is saved too. A failure to reserve or to write the replacement
// leaves the old content whole.
WriteStatus saveExistingFile(const QString &path, const QByteArray &data,
                             qsizetype blockSize = wholeFileBlockSize);

// Writes data as the whole content of the file, which is created when it is missing; false
// when it cannot be opened or written.
bool writeFile(const QString &path, const QByteArray &data);

// Creates an empty file; false when it cannot be created.
bool createEmptyFile(const QString &path);

} // namespace FileIo
