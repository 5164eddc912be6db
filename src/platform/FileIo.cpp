#include "platform/FileIo.h"

#include "platform/FileDescriptor.h"
#include "platform/FileName.h"
#include "platform/FileSystem.h"

#include <QByteArrayList>
#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace FileIo {

namespace {

// The directory part of a file name, with its last slash; empty for a name without one.
QByteArray directoryPart(const QByteArray &name)
{
    return name.left(name.lastIndexOf('/') + 1);
}

// A new file beside the one it is to replace, removed again unless it has been renamed. Its
// name is short and of fixed length, so that it fits wherever the file's own name fits.
class TemporaryFile
{
public:
    explicit TemporaryFile(const QByteArray &besideName)
        : name(directoryPart(besideName) + "ondrel.tmpXXXXXX")
        , file(::mkostemp(name.data(), O_CLOEXEC))
    {}
    ~TemporaryFile()
    {
        if (file.isOpen() || closed)
            ::unlink(name.constData());
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    bool isOpen() const { return file.isOpen(); }
    int get() const { return file.get(); }
    bool close()
    {
        closed = true;
        return file.close();
    }
    bool renameOver(const QByteArray &target)
    {
        if (::rename(name.constData(), target.constData()) != 0)
            return false;
        closed = false;
        return true;
    }

private:
    QByteArray name;
    FileDescriptor file;
    bool closed = false;
};

enum class Replacement { Done, NotPossible, WriteFailed };

bool writeAt(int fd, const char *bytes, qsizetype size, off_t offset)
{
    while (size > 0) {
        const ssize_t written = ::pwrite(fd, bytes, size_t(size), offset);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= written;
        offset += written;
    }
    return true;
}

bool writeAll(int fd, const QByteArray &data, qsizetype blockSize)
{
    for (qsizetype done = 0; done < data.size(); done += blockSize) {
        if (!writeAt(fd, data.constData() + done, qMin(blockSize, data.size() - done), off_t(done)))
            return false;
    }
    return true;
}

bool writeZeros(int fd, off_t from, off_t to)
{
    const QByteArray zeros(qMin<off_t>(to - from, wholeFileBlockSize), '\0');
    for (off_t at = from; at < to; at += zeros.size()) {
        if (!writeAt(fd, zeros.constData(), qMin<off_t>(zeros.size(), to - at), at))
            return false;
    }
    return true;
}

// The names of the file's extended attributes; a file system without them has none.
bool attributeNames(int fd, QByteArrayList &names)
{
    names.clear();
    QByteArray list;
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP;
        list.resize(size);
        const ssize_t got = ::flistxattr(fd, list.data(), size_t(list.size()));
        if (got >= 0) {
            list.resize(got);
            break;
        }
        if (errno != ERANGE)
            return false;
    }
    for (const QByteArray &entry : list.split('\0')) {
        if (!entry.isEmpty())
            names.append(entry);
    }
    return true;
}

bool attributeValue(int fd, const QByteArray &name, QByteArray &value)
{
    for (;;) {
        const ssize_t size = ::fgetxattr(fd, name.constData(), nullptr, 0);
        if (size < 0)
            return false;
        value.resize(size);
        const ssize_t got = ::fgetxattr(fd, name.constData(), value.data(), size_t(value.size()));
        if (got >= 0) {
            value.resize(got);
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
}

// Gives the replacement exactly the old file's extended attributes: access lists, labels and
// the user's own, and none that it inherited from its directory alone.
bool carryAttributes(int from, int to)
{
    QByteArrayList oldNames;
    QByteArrayList newNames;
    if (!attributeNames(from, oldNames) || !attributeNames(to, newNames))
        return false;
    for (const QByteArray &name : std::as_const(newNames)) {
        if (!oldNames.contains(name) && ::fremovexattr(to, name.constData()) != 0)
            return false;
    }
    QByteArray value;
    for (const QByteArray &name : std::as_const(oldNames)) {
        if (!attributeValue(from, name, value) ||
            ::fsetxattr(to, name.constData(), value.constData(), size_t(value.size()), 0) != 0)
            return false;
    }
    return true;
}

// The file named by path once links are followed, when it is still the open file.
QByteArray realName(const QByteArray &path, const struct stat &old)
{
    char *resolved = ::realpath(path.constData(), nullptr);
    if (!resolved)
        return {};
    const QByteArray name(resolved);
    std::free(resolved);
    struct stat named = {};
    if (::stat(name.constData(), &named) != 0 || named.st_dev != old.st_dev ||
        named.st_ino != old.st_ino)
        return {};
    return name;
}

void syncDirectoryOf(const QByteArray &name)
{
    const qsizetype slash = name.lastIndexOf('/');
    const QByteArray directory = slash <= 0 ? QByteArray("/") : name.left(slash);
    // The new content is in place already: where the directory cannot be opened for reading,
    // the system writes the rename to disk in its own time.
    FileDescriptor fd(::open(directory.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.isOpen())
        ::fsync(fd.get());
}

// Writes the data beside the file and renames it over the file, when the replacement can be
// the same file to everyone who uses it: the only name of it, with its owner, group, mode and
// extended attributes.
Replacement replaceFile(int fd, const struct stat &old, const QByteArray &path,
                        const QByteArray &data, qsizetype blockSize)
{
    if (old.st_nlink != 1)
        return Replacement::NotPossible;
    const QByteArray name = realName(path, old);
    if (name.isEmpty())
        return Replacement::NotPossible;
    TemporaryFile replacement(name);
    if (!replacement.isOpen())
        return Replacement::NotPossible;
    const int to = replacement.get();
    struct stat made = {};
    if (::fstat(to, &made) != 0 || ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
                                    ::fchown(to, old.st_uid, old.st_gid) != 0))
        return Replacement::NotPossible;
    if (!writeAll(to, data, blockSize))
        return Replacement::WriteFailed;
    // After the data: writing clears set-id bits and capabilities. The mode comes last, since
    // an access list among the attributes sets it too, and the kernel may drop a set-group-id
    // bit quietly, which the last check sees.
    if (!carryAttributes(fd, to) || ::fchmod(to, old.st_mode & 07777) != 0 ||
        ::fstat(to, &made) != 0 || made.st_mode != old.st_mode || made.st_uid != old.st_uid ||
        made.st_gid != old.st_gid)
        return Replacement::NotPossible;
    if (::fsync(to) != 0 || !replacement.close())
        return Replacement::WriteFailed;
    if (!replacement.renameOver(name))
        return Replacement::NotPossible;
    syncDirectoryOf(name);
    return Replacement::Done;
}

// Makes the file hold newSize bytes of disk without a change to its bytes, so that a full disk
// or a size limit fails here rather than half-way through the write. Where the file system
// cannot reserve space, the part beyond the old end is written as zeros and flushed instead:
// the part within it the file holds already.
bool reserveLength(int fd, off_t oldSize, off_t newSize)
{
    if (newSize == 0)
        return true;
    int result;
    while ((result = ::fallocate(fd, 0, 0, newSize)) != 0 && errno == EINTR) {
    }
    bool reserved = result == 0;
    if (!reserved && (errno == EOPNOTSUPP || errno == EINVAL))
        reserved = newSize <= oldSize || (writeZeros(fd, oldSize, newSize) && ::fsync(fd) == 0);
    if (!reserved) {
        // A reservation that failed part-way may have moved the end: the old bytes alone stay.
        while (::ftruncate(fd, oldSize) != 0 && errno == EINTR) {
        }
    }
    return reserved;
}

bool writeInPlace(int fd, off_t oldSize, const QByteArray &data, qsizetype blockSize)
{
    return reserveLength(fd, oldSize, off_t(data.size())) && writeAll(fd, data, blockSize) &&
           ::ftruncate(fd, off_t(data.size())) == 0 && ::fsync(fd) == 0;
}

} // namespace

bool openRegularFile(QFile &file)
{
    if (!FileSystem::isFile(file.fileName()))
        return false;
    // The name may have been replaced since it was looked at: the file opened must be the
    // regular file, and opening must not wait on a FIFO meanwhile.
    const int descriptor =
        ::open(FileName::toNative(file.fileName()).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    struct stat status = {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
        ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0 ||
        !file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return false;
    }
    return true;
}

ReadResult readWholeFile(const QString &path, qsizetype blockSize)
{
    ReadResult result;
    QFile file(path);
    if (!openRegularFile(file)) {
        result.status = ReadStatus::OpenFailed;
        return result;
    }
    qint64 left = file.size();
    result.data.reserve(left);
    while (left > 0) {
        const qint64 wanted = qMin<qint64>(left, blockSize);
        const qsizetype before = result.data.size();
        result.data.resize(before + wanted);
        const qint64 got = file.read(result.data.data() + before, wanted);
        if (got < 0) {
            result.data.resize(before);
            result.status = ReadStatus::ReadFailed;
            break;
        }
        result.data.resize(before + got);
        if (got == 0)
            break;
        left -= got;
    }
    return result;
}

WriteStatus saveExistingFile(const QString &path, const QByteArray &data, qsizetype blockSize)
{
    const QByteArray name = FileName::toNative(path);
    // Write-only, without creating or truncating: a file that may be written but not read
    // is still saved. O_NONBLOCK keeps a FIFO in the file's place from blocking the open.
    FileDescriptor file(::open(name.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
    struct stat old = {};
    if (!file.isOpen() || ::fstat(file.get(), &old) != 0 || !S_ISREG(old.st_mode) ||
        ::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK) != 0)
        return WriteStatus::OpenFailed;

    switch (replaceFile(file.get(), old, name, data, blockSize)) {
    case Replacement::Done:
        return WriteStatus::Ok;
    case Replacement::WriteFailed:
        return WriteStatus::WriteFailed;
    case Replacement::NotPossible:
        break;
    }
    if (!writeInPlace(file.get(), old.st_size, data, blockSize) || !file.close())
        return WriteStatus::WriteFailed;
    return WriteStatus::Ok;
}

bool writeFile(const QString &path, const QByteArray &data)
{
    FileDescriptor file(::open(FileName::toNative(path).constData(),
                               O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666));
    return file.isOpen() && writeAll(file.get(), data, wholeFileBlockSize) && file.close();
}

bool createEmptyFile(const QString &path)
{
    FileDescriptor file(::open(FileName::toNative(path).constData(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666));
    return file.isOpen() && file.close();
}

} // namespace FileIo
