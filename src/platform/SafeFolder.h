#pragma once

#include "platform/FileDescriptor.h"
#include "platform/FileIo.h"

#include <QByteArray>
#include <QList>
#include <QString>

// A folder the program owns (an experiment's results, a cross-validation's folds), held open
// by its descriptor. Every name given to it is relative to the folder, may have several parts
// ("records/unit.json"), and is reached without following a symbolic link at any part: a link
// where a file or a folder should be is refused, and errorString() names it. Files appear
// whole or not at all. Names are the system's bytes (FileName::toNative).
class SafeFolder
{
public:
    enum class Entry { Missing, File, Folder, Link, Other };

    SafeFolder() = default;
    SafeFolder(SafeFolder &&) noexcept = default;
    SafeFolder &operator=(SafeFolder &&) noexcept = default;

    // Opens the folder at path. The path itself may lead through links: the user named it.
    bool open(const QString &path);
    bool isOpen() const { return fd.isOpen(); }
    int descriptor() const { return fd.get(); }
    QString path() const { return root; }
    // What the last call that failed met, with the name it met it at.
    QString errorString() const { return error; }

    Entry entry(const QByteArray &name) const;
    // The folder below this one, opened; one that is not open when it cannot be.
    SafeFolder folder(const QByteArray &name) const;
    // Makes the folder and the parts of its name that are missing. Folders are made for their
    // owner alone to change, unless shared: then as the user's file mode mask allows.
    bool makeFolders(const QByteArray &name, bool shared = false);

    // Writes the data as the file's whole content: into a new file under a name of its own,
    // flushed to disk and renamed over the old name, so that a failure (a full disk, a quota,
    // an I/O error) leaves the old file as it was. A link at the name is replaced, never
    // followed.
    bool writeFile(const QByteArray &name, const QByteArray &data);
    // A regular file's content; a link, a folder or a FIFO at the name is not read.
    FileIo::ReadResult readFile(const QByteArray &name) const;

    // Removes a file or a link itself; true when there is none after.
    bool remove(const QByteArray &name);
    // Removes the folder and everything in it, the links in it as links; true when there is
    // none after. A link at the name itself is refused.
    bool removeTree(const QByteArray &name);
    // Renames an entry within the folder; a link at the new name is replaced.
    bool rename(const QByteArray &from, const QByteArray &to);

    // The names in the folder (not "." and ".."), unsorted.
    QList<QByteArray> entries() const;
    // Whether the name is one writeFile() gives new content before renaming it: one that a
    // process which ended mid-write may have left.
    static bool isTemporaryName(const QByteArray &name);
    // Why another user could change what is in the folder: it belongs to someone else, or
    // its group or everyone may write it. Empty when only its owner, the running user, can.
    QString openToOthers() const;

private:
    // The folder that holds the last part of name, and that part.
    FileDescriptor parentOf(const QByteArray &name, QByteArray &leaf, bool create = false,
                            bool shared = false) const;
    bool fail(const QByteArray &name, int errorNumber) const;
    bool failLink(const QByteArray &name) const;
    bool removeContent(int folderFd, const QByteArray &name, const QByteArray &shown, int depth);
    QString display(const QByteArray &name) const;

    FileDescriptor fd;
    QString root;
    mutable QString error;
};
