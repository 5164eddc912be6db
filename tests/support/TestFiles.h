#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/types.h>

// Writes bytes to a file, replacing it; a failure fails the calling test.
void writeTestFile(const QString &path, const QByteArray &bytes);
// The file's bytes, or empty when it cannot be read.
QByteArray testFileContent(const QString &path);
// An export's tables: what follows the "#" provenance lines at its head and the empty line
// after them; the whole text when it has none.
QByteArray exportedTables(const QByteArray &exported);
// Appends bytes to the file from a process of its own, as another program would; a failure
// fails the calling test.
void appendInAnotherProcess(const QString &path, const QByteArray &bytes);
// A regular file of the system whose reading fails part-way with an error, for root too (a
// network device's speed on the loopback device); empty when this system has none.
QString fileWhoseReadFails();
// Gives the file a second name; a failure fails the calling test.
void makeHardLink(const QString &path, const QString &linkPath);
// Removes the directory and everything below it, names that are not UTF-8 included (Qt's own
// removal skips those and leaves the directory behind).
void removeTree(const QString &path);
// size bytes of a pattern in which every byte value occurs.
QByteArray bytePattern(qsizetype size);

// While it lives, files larger than the limit cannot be written by this process, even as root.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit saved{};
    void (*previousHandler)(int) = nullptr;
};

// Root is not stopped by access rights. While an OrdinaryUser lives, a process running as root
// acts as the unprivileged user nobody, so that the rights of files and directories apply to
// it; any other process stays itself. The files it is to use belong to ordinaryUserId().
class OrdinaryUser
{
public:
    OrdinaryUser();
    ~OrdinaryUser();
    OrdinaryUser(const OrdinaryUser &) = delete;
    OrdinaryUser &operator=(const OrdinaryUser &) = delete;

    // False when root could not give up its rights; the caller skips then.
    bool isActing() const { return acting; }

private:
    bool switched = false;
    bool acting = true;
};

uid_t ordinaryUserId();
// Gives the file or directory to that user, in the process's own group.
void giveToOrdinaryUser(const QString &path);

// A file system of 64 KiB of its own, mounted in a mount namespace of the calling thread, so
// that nothing else sees it and it goes with the test process at the latest. Mounting needs
// root's rights; without them unavailable() says why.
class SmallFileSystem
{
public:
    SmallFileSystem();
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    QString unavailable() const { return reason; }
    QString filePath(const QString &name) const { return directory.filePath(name); }
    // Takes all the room that is left with a file named "filler"; false when it cannot.
    bool fill();
    // Mounts it again read-only: no one, root included, can write to it then.
    bool makeReadOnly();

private:
    QTemporaryDir directory;
    QString reason;
    bool mounted = false;
};
