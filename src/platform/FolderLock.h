#pragma once

#include "platform/FileDescriptor.h"

#include <QByteArray>
#include <QString>

class SafeFolder;

// An advisory lock on a file in a folder, so that two runs never use one folder at once. The
// lock belongs to the open file, not to a name: it ends when the holder unlocks, is destroyed
// or ends in any way, a crash or a kill included, and no program it starts inherits it. The
// file says who holds it, so that one refused can tell the user.
class FolderLock
{
public:
    FolderLock() = default;
    FolderLock(FolderLock &&) noexcept = default;
    FolderLock &operator=(FolderLock &&) noexcept = default;

    // Takes the lock on the file name in the folder, made there when missing (a link at the
    // name is refused), at once or not at all. holder is what others are told: the program,
    // say, with its process id and host.
    bool lock(const SafeFolder &folder, const QByteArray &name, const QString &holder);
    void unlock();
    bool isLocked() const { return file.isOpen(); }
    // After a lock() that failed: whether another holds the lock, and who says it does.
    bool heldByOther() const { return held; }
    QString holder() const { return holderText; }
    QString errorString() const { return error; }

    // "ondrel-experiment, process 1234 on node1": this program as a holder.
    static QString thisProgram();

private:
    FileDescriptor file;
    bool held = false;
    QString holderText;
    QString error;
};
