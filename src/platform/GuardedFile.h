#pragma once

#include "platform/FileIo.h"

#include <QByteArray>
#include <QString>

class QObject;

// A file that a window shows and may save again. It remembers what the window read (the
// file's identity, size, modification and change times, and a fingerprint of the bytes), so that a
// save never replaces, unasked, what another program has written since, and a failed save is
// never taken for a done one.
//
//     const FileIo::ReadResult read = file.read(path);
//     ...
//     if (file.save(this, newBytes))
//         modified = false;
class GuardedFile
{
public:
    enum class Change { None, Changed, OpenFailed, ReadFailed };
    // 128 bits of two chained hashes: enough to tell a change, and quick to take even of a
    // large file, where a cryptographic hash would cost more than the save itself.
    struct Fingerprint
    {
        size_t first = 0;
        size_t second = 0x9e3779b97f4a7c15;
        bool operator==(const Fingerprint &) const = default;
    };

    // Reads the whole file as FileIo::readWholeFile does, and remembers what was read.
    FileIo::ReadResult read(const QString &path, qsizetype blockSize = FileIo::wholeFileBlockSize);

    // How the file on disk stands against what was read or last saved. A file that is gone
    // has not changed: there is nothing left to lose, and a save will not create it. Where the
    // reading was not whole, only the file's identity, size and times can tell.
    Change change() const;

    // Saves data over the file once it is known to hold what was read, or the user has agreed
    // to replace what another program wrote; every failure is reported to the user. True only
    // when data was saved, which then counts as what was read.
    bool save(QObject *owner, const QByteArray &data);

    const QString &path() const { return filePath; }

private:
    struct Status
    {
        qint64 device = -1;
        qint64 inode = -1;
        qint64 size = -1;
        qint64 modifiedNs = -1;
        qint64 changedNs = -1;
        bool operator==(const Status &) const = default;
    };

    static bool statusOf(const QString &path, Status &status);
    void remember(const QByteArray &bytes);
    bool askToReplace(QObject *owner) const;

    QString filePath;
    Status status;
    // Whether the bytes read were the whole file (a missing file reads as empty); only then
    // can its content tell a change.
    bool whole = false;
    qint64 size = 0;
    Fingerprint fingerprint;
};
