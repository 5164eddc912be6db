#include "platform/FileSystem.h"

#include "platform/FileName.h"

#include <QDir>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileSystem {

namespace {

// Whether the system's path names an entry of the type (S_IFREG, S_IFDIR), links followed.
bool statusIs(const QByteArray &path, mode_t type)
{
    struct stat status = {};
    // An empty path is refused before the system is asked, and a failed stat() counts as "not of
    // this type", whatever the cause.
    return !path.isEmpty() && ::stat(path.constData(), &status) == 0 &&
           (status.st_mode & S_IFMT) == type;
}

// The entries of the directory that pass the test, by their bytes, sorted.
template <typename Test> QStringList entries(const QString &directory, Test test)
{
    const QByteArray folder = FileName::toNative(directory);
    // The listing is closed on every way out; unique_ptr does not call closedir when opendir()
    // gave null.
    const std::unique_ptr<DIR, int (*)(DIR *)> listing(::opendir(folder.constData()), ::closedir);
    if (!listing)
        return {};
    QList<QByteArray> names;
    while (const dirent *entry = ::readdir(listing.get())) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != ".." && test(folder + '/' + name, name))
            names << name;
    }
    // Sorting comes before decoding because the two orders differ: the byte FF sorts after EE 80
    // 80, but decoded they are U+DCFF and U+E000, the other way round.
    std::sort(names.begin(), names.end());
    QStringList result;
    for (const QByteArray &name : std::as_const(names))
        result << FileName::fromNative(name);
    return result;
}

} // namespace

bool exists(const QString &name)
{
    struct stat status = {};
    return !name.isEmpty() && ::stat(FileName::toNative(name).constData(), &status) == 0;
}

bool isFile(const QString &name)
{
    return statusIs(FileName::toNative(name), S_IFREG);
}

bool isReadableFile(const QString &name)
{
    // access() judges by the real user id of the process, not the effective one.
    return isFile(name) && ::access(FileName::toNative(name).constData(), R_OK) == 0;
}

bool isExecutableFile(const QString &name)
{
    return isFile(name) && ::access(FileName::toNative(name).constData(), X_OK) == 0;
}

bool isDirectory(const QString &name)
{
    return statusIs(FileName::toNative(name), S_IFDIR);
}

bool remove(const QString &name)
{
    return !name.isEmpty() && ::unlink(FileName::toNative(name).constData()) == 0;
}

bool makePath(const QString &directory)
{
    if (directory.isEmpty())
        return false;
    // Cleaning takes out doubled and trailing slashes, so each slash found below ends one part.
    // The search starts at 1 to pass over the root: "/a/b/c" makes "/a", then "/a/b", and the last
    // call makes the whole path.
    const QByteArray path = FileName::toNative(QDir::cleanPath(directory));
    // Each part from the top down; a part that is there already is no failure.
    for (qsizetype slash = path.indexOf('/', 1); slash != -1; slash = path.indexOf('/', slash + 1))
        ::mkdir(path.left(slash).constData(), 0777);
    // The results in the loop are ignored, so this line alone decides. When mkdir() fails because
    // the name is taken, only a directory there counts as success.
    return ::mkdir(path.constData(), 0777) == 0 || statusIs(path, S_IFDIR);
}

QStringList fileNames(const QString &directory)
{
    return entries(directory, [](const QByteArray &path, const QByteArray &) {
        return statusIs(path, S_IFREG);
    });
}

QStringList folderNames(const QString &directory)
{
    return entries(directory, [](const QByteArray &path, const QByteArray &) {
        return statusIs(path, S_IFDIR);
    });
}

bool holdsNamesQtSkips(const QString &directory)
{
    return !entries(directory, [](const QByteArray &, const QByteArray &name) {
                return !FileName::isNamedAlikeByQt(FileName::fromNative(name));
            }).isEmpty();
}

QString currentDirectory()
{
    // With a null buffer and size 0, getcwd() allocates a buffer long enough itself, which must be
    // released with free().
    std::unique_ptr<char, void (*)(void *)> name(::getcwd(nullptr, 0), std::free);
    return name ? FileName::fromNative(name.get()) : QString();
}

QString absoluteName(const QString &name)
{
    if (name.isEmpty() || QDir::isAbsolutePath(name))
        return QDir::cleanPath(name);
    // The cleaning works on the text alone: "link/.." drops out without a look at where the link
    // leads. Use canonicalName() where that matters.
    return QDir::cleanPath(currentDirectory() + QLatin1Char('/') + name);
}

QString canonicalName(const QString &name)
{
    if (name.isEmpty())
        return {};
    std::unique_ptr<char, void (*)(void *)> resolved(
        ::realpath(FileName::toNative(name).constData(), nullptr), std::free);
    return resolved ? FileName::fromNative(resolved.get()) : QString();
}

QByteArray fileIdentity(const QString &name)
{
    struct stat status = {};
    if (name.isEmpty() || ::stat(FileName::toNative(name).constData(), &status) != 0)
        return {};
    return QByteArray::number(quint64(status.st_dev)) + ':' +
           QByteArray::number(quint64(status.st_ino));
}

} // namespace FileSystem
