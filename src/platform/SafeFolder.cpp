#include "platform/SafeFolder.h"

#include "platform/FileName.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <cerrno>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Deeper than any folder the program makes; a deeper tree is not cleared.
constexpr int maxDepth = 64;

QString tr(const char *text)
{
    return QCoreApplication::translate("SafeFolder", text);
}

QList<QByteArray> partsOf(const QByteArray &name)
{
    QList<QByteArray> parts;
    for (const QByteArray &part : name.split('/')) {
        if (!part.isEmpty() && part != ".")
            parts << part;
    }
    return parts;
}

bool isLinkAt(int folderFd, const QByteArray &name)
{
    struct stat status = {};
    return ::fstatat(folderFd, name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISLNK(status.st_mode);
}

// The folder below folderFd, opened without following a link; on failure errno says why,
// ELOOP for a link.
FileDescriptor openFolderAt(int folderFd, const QByteArray &name)
{
    if (name == "..") {
        errno = EINVAL;
        return FileDescriptor();
    }
    FileDescriptor opened(
        ::openat(folderFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!opened.isOpen() && (errno == ELOOP || errno == ENOTDIR))
        errno = isLinkAt(folderFd, name) ? ELOOP : ENOTDIR;
    return opened;
}

FileDescriptor duplicate(int fd)
{
    return FileDescriptor(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
}

// The names in the open folder; the descriptor stays the caller's.
bool listFolder(int folderFd, QList<QByteArray> &names)
{
    FileDescriptor copy = duplicate(folderFd);
    if (!copy.isOpen())
        return false;
    const std::unique_ptr<DIR, int (*)(DIR *)> listing(::fdopendir(copy.get()), ::closedir);
    if (!listing)
        return false;
    copy.release();
    ::rewinddir(listing.get());
    while (const dirent *entry = ::readdir(listing.get())) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << name;
    }
    return true;
}

bool writeAll(int fd, const QByteArray &data)
{
    const char *bytes = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t written =
            ::write(fd, bytes, size_t(qMin<qsizetype>(left, FileIo::wholeFileBlockSize)));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = EIO;
            return false;
        }
        bytes += written;
        left -= written;
    }
    return true;
}

constexpr char temporaryPrefix[] = ".ondrel-";
constexpr char temporarySuffix[] = ".tmp";
constexpr qsizetype temporaryDigits = 8;

// A name beside the file for its new content, short and of fixed length, made only if free.
FileDescriptor createTemporary(int folderFd, QByteArray &name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = temporaryPrefix +
               QByteArray::number(QRandomGenerator::global()->generate(), 16)
                   .rightJustified(temporaryDigits, '0') +
               temporarySuffix;
        FileDescriptor made(
            ::openat(folderFd, name.constData(),
                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666));
        if (made.isOpen() || errno != EEXIST)
            return made;
    }
    return FileDescriptor();
}

} // namespace

bool SafeFolder::open(const QString &path)
{
    root = path;
    error.clear();
    fd = FileDescriptor(
        ::open(FileName::toNative(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.isOpen()) {
        error = tr("%1: %2").arg(FileName::display(path), qt_error_string(errno));
        return false;
    }
    return true;
}

QString SafeFolder::display(const QByteArray &name) const
{
    return FileName::display(root + QLatin1Char('/') + FileName::fromNative(name));
}

// Callers look at errno after a failure: it stays what the system said.
bool SafeFolder::fail(const QByteArray &name, int errorNumber) const
{
    if (errorNumber == ELOOP)
        return failLink(name);
    error = tr("%1: %2").arg(display(name), qt_error_string(errorNumber));
    errno = errorNumber;
    return false;
}

bool SafeFolder::failLink(const QByteArray &name) const
{
    error = tr("%1 is a symbolic link, which is not followed here").arg(display(name));
    errno = ELOOP;
    return false;
}

FileDescriptor SafeFolder::parentOf(const QByteArray &name, QByteArray &leaf, bool create,
                                    bool shared) const
{
    QList<QByteArray> parts = partsOf(name);
    if (!fd.isOpen() || parts.isEmpty() || parts.contains("..")) {
        fail(name, fd.isOpen() ? EINVAL : EBADF);
        return FileDescriptor();
    }
    leaf = parts.takeLast();
    FileDescriptor at = duplicate(fd.get());
    QByteArray walked;
    for (const QByteArray &part : std::as_const(parts)) {
        walked += (walked.isEmpty() ? "" : "/") + part;
        if (create && ::mkdirat(at.get(), part.constData(), shared ? 0777 : 0755) != 0 &&
            errno != EEXIST) {
            fail(walked, errno);
            return FileDescriptor();
        }
        FileDescriptor next = openFolderAt(at.get(), part);
        if (!next.isOpen()) {
            fail(walked, errno);
            return FileDescriptor();
        }
        at = std::move(next);
    }
    if (!at.isOpen())
        fail(name, errno);
    return at;
}

SafeFolder::Entry SafeFolder::entry(const QByteArray &name) const
{
    QByteArray leaf;
    const FileDescriptor parent = parentOf(name, leaf);
    if (!parent.isOpen())
        return errno == ENOENT ? Entry::Missing : errno == ELOOP ? Entry::Link : Entry::Other;
    struct stat status = {};
    if (::fstatat(parent.get(), leaf.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? Entry::Missing : Entry::Other;
    if (S_ISLNK(status.st_mode))
        return Entry::Link;
    if (S_ISDIR(status.st_mode))
        return Entry::Folder;
    return S_ISREG(status.st_mode) ? Entry::File : Entry::Other;
}

SafeFolder SafeFolder::folder(const QByteArray &name) const
{
    SafeFolder below;
    below.root = root + QLatin1Char('/') + FileName::fromNative(name);
    QByteArray leaf;
    const FileDescriptor parent = parentOf(name, leaf);
    if (parent.isOpen())
        below.fd = openFolderAt(parent.get(), leaf);
    if (!below.fd.isOpen()) {
        fail(name, errno);
        below.error = error;
    }
    return below;
}

bool SafeFolder::makeFolders(const QByteArray &name, bool shared)
{
    QByteArray leaf;
    const FileDescriptor parent = parentOf(name, leaf, true, shared);
    if (!parent.isOpen())
        return false;
    if (::mkdirat(parent.get(), leaf.constData(), shared ? 0777 : 0755) != 0 && errno != EEXIST)
        return fail(name, errno);
    // What stands at the name must be a folder itself, not a link to one.
    return openFolderAt(parent.get(), leaf).isOpen() || fail(name, errno);
}

bool SafeFolder::writeFile(const QByteArray &name, const QByteArray &data)
{
    QByteArray leaf;
    const FileDescriptor parent = parentOf(name, leaf);
    if (!parent.isOpen())
        return false;
    QByteArray temporary;
    FileDescriptor file = createTemporary(parent.get(), temporary);
    if (!file.isOpen())
        return fail(name, errno);
    if (!writeAll(file.get(), data) || ::fsync(file.get()) != 0 || !file.close() ||
        ::renameat(parent.get(), temporary.constData(), parent.get(), leaf.constData()) != 0) {
        const int reason = errno;
        ::unlinkat(parent.get(), temporary.constData(), 0);
        // A link at the name is no reason of the system's: say what it is.
        return fail(name, reason == EISDIR && isLinkAt(parent.get(), leaf) ? ELOOP : reason);
    }
    // The new content is in place; the rename reaches the disk in the system's own time where
    // the folder cannot be flushed.
    ::fsync(parent.get());
    return true;
}

FileIo::ReadResult SafeFolder::readFile(const QByteArray &name) const
{
    FileIo::ReadResult result;
    result.status = FileIo::ReadStatus::OpenFailed;
    QByteArray leaf;
    const FileDescriptor parent = parentOf(name, leaf);
    if (!parent.isOpen())
        return result;
    // Non-blocking, so that a FIFO at the name does not hold the open.
    FileDescriptor file(::openat(parent.get(), leaf.constData(),
                                 O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status = {};
    if (!file.isOpen() || ::fstat(file.get(), &status) != 0) {
        fail(name, errno == ELOOP || isLinkAt(parent.get(), leaf) ? ELOOP : errno);
        return result;
    }
    if (!S_ISREG(status.st_mode)) {
        error = tr("%1 is not a regular file").arg(display(name));
        return result;
    }
    result.status = FileIo::ReadStatus::Ok;
    result.data.resize(qsizetype(status.st_size));
    qsizetype done = 0;
    while (done < result.data.size()) {
        const ssize_t got =
            ::read(file.get(), result.data.data() + done,
                   size_t(qMin<qsizetype>(result.data.size() - done, FileIo::wholeFileBlockSize)));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            fail(name, errno);
            result.status = FileIo::ReadStatus::ReadFailed;
        }
        if (got <= 0)
            break;
        done += got;
    }
    result.data.resize(done);
    return result;
}

bool SafeFolder::remove(const QByteArray &name)
{
    QByteArray leaf;
    const FileDescriptor parent = parentOf(name, leaf);
    if (!parent.isOpen())
        return errno == ENOENT;
    return ::unlinkat(parent.get(), leaf.constData(), 0) == 0 || errno == ENOENT ||
           fail(name, errno);
}

bool SafeFolder::removeTree(const QByteArray &name)
{
    QByteArray leaf;
    const FileDescriptor parent = parentOf(name, leaf);
    if (!parent.isOpen())
        return errno == ENOENT;
    struct stat status = {};
    if (::fstatat(parent.get(), leaf.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT || fail(name, errno);
    if (S_ISLNK(status.st_mode))
        return failLink(name);
    if (!S_ISDIR(status.st_mode))
        return ::unlinkat(parent.get(), leaf.constData(), 0) == 0 || fail(name, errno);
    if (!removeContent(parent.get(), leaf, name, 0))
        return false;
    return ::unlinkat(parent.get(), leaf.constData(), AT_REMOVEDIR) == 0 || fail(name, errno);
}

// Empties the folder below folderFd entry by entry; a link in it is removed, never entered.
// shown is its name below this folder, for the messages.
bool SafeFolder::removeContent(int folderFd, const QByteArray &name, const QByteArray &shown,
                               int depth)
{
    if (depth > maxDepth)
        return fail(shown, ENAMETOOLONG);
    const FileDescriptor folder = openFolderAt(folderFd, name);
    QList<QByteArray> names;
    if (!folder.isOpen() || !listFolder(folder.get(), names))
        return fail(shown, errno);
    for (const QByteArray &entryName : std::as_const(names)) {
        struct stat status = {};
        if (::fstatat(folder.get(), entryName.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // gone meanwhile
        const bool isFolder = S_ISDIR(status.st_mode);
        const QByteArray entryShown = shown + '/' + entryName;
        if (isFolder && !removeContent(folder.get(), entryName, entryShown, depth + 1))
            return false;
        if (::unlinkat(folder.get(), entryName.constData(), isFolder ? AT_REMOVEDIR : 0) != 0 &&
            errno != ENOENT)
            return fail(entryShown, errno);
    }
    return true;
}

bool SafeFolder::rename(const QByteArray &from, const QByteArray &to)
{
    QByteArray fromLeaf;
    QByteArray toLeaf;
    const FileDescriptor fromParent = parentOf(from, fromLeaf);
    if (!fromParent.isOpen())
        return false;
    const FileDescriptor toParent = parentOf(to, toLeaf);
    if (!toParent.isOpen())
        return false;
    return ::renameat(fromParent.get(), fromLeaf.constData(), toParent.get(), toLeaf.constData()) ==
               0 ||
           fail(to, errno);
}

QList<QByteArray> SafeFolder::entries() const
{
    QList<QByteArray> names;
    if (!fd.isOpen() || !listFolder(fd.get(), names))
        fail(QByteArray("."), fd.isOpen() ? errno : EBADF);
    return names;
}

bool SafeFolder::isTemporaryName(const QByteArray &name)
{
    return name.size() == qsizetype(sizeof temporaryPrefix - 1) + temporaryDigits +
                              qsizetype(sizeof temporarySuffix - 1) &&
           name.startsWith(temporaryPrefix) && name.endsWith(temporarySuffix);
}

QString SafeFolder::openToOthers() const
{
    struct stat status = {};
    if (!fd.isOpen() || ::fstat(fd.get(), &status) != 0)
        return tr("it cannot be examined");
    if (status.st_uid != ::geteuid()) {
        const passwd *owner = ::getpwuid(status.st_uid);
        return tr("it belongs to another user (%1)")
            .arg(owner ? QString::fromLocal8Bit(owner->pw_name) : QString::number(status.st_uid));
    }
    if (status.st_mode & (S_IWGRP | S_IWOTH))
        return tr("other users may write into it");
    return QString();
}
