#include "platform/FileSystem.h"

#include "platform/FileName.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileSystem {

namespace {

bool statusOf(const QString &name, struct stat &status)
{
    return !name.isEmpty() && ::stat(FileName::toNative(name).constData(), &status) == 0;
}

} // namespace

bool exists(const QString &name)
{
    struct stat status = {};
    return statusOf(name, status);
}

bool isFile(const QString &name)
{
    struct stat status = {};
    return statusOf(name, status) && S_ISREG(status.st_mode);
}

bool isReadableFile(const QString &name)
{
    return isFile(name) && ::access(FileName::toNative(name).constData(), R_OK) == 0;
}

bool isExecutableFile(const QString &name)
{
    return isFile(name) && ::access(FileName::toNative(name).constData(), X_OK) == 0;
}

bool isDirectory(const QString &name)
{
    struct stat status = {};
    return statusOf(name, status) && S_ISDIR(status.st_mode);
}

bool remove(const QString &name)
{
    return !name.isEmpty() && ::unlink(FileName::toNative(name).constData()) == 0;
}

bool makePath(const QString &directory)
{
    if (directory.isEmpty())
        return false;
    const QByteArray path = FileName::toNative(QDir::cleanPath(directory));
    // Each part from the top down; a part that is there already is no failure.
    for (qsizetype slash = path.indexOf('/', 1); slash != -1; slash = path.indexOf('/', slash + 1))
        ::mkdir(path.left(slash).constData(), 0777);
    if (::mkdir(path.constData(), 0777) == 0)
        return true;
    struct stat status = {};
    return ::stat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

namespace {

// The entries of the directory that pass the test, by their bytes, sorted.
template <typename Test> QStringList entries(const QString &directory, Test test)
{
    const QByteArray folder = FileName::toNative(directory);
    const std::unique_ptr<DIR, int (*)(DIR *)> listing(::opendir(folder.constData()), ::closedir);
    if (!listing)
        return {};
    QList<QByteArray> names;
    while (const dirent *entry = ::readdir(listing.get())) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != ".." && test(folder + '/' + name, name))
            names << name;
    }
    std::sort(names.begin(), names.end());
    QStringList result;
    for (const QByteArray &name : std::as_const(names))
        result << FileName::fromNative(name);
    return result;
}

bool statusIs(const QByteArray &path, mode_t type)
{
    struct stat status = {};
    return ::stat(path.constData(), &status) == 0 && (status.st_mode & S_IFMT) == type;
}

} // namespace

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
                return FileName::fromNative(name) != QFile::decodeName(name);
            }).isEmpty();
}

QString currentDirectory()
{
    std::unique_ptr<char, void (*)(void *)> name(::getcwd(nullptr, 0), std::free);
    return name ? FileName::fromNative(name.get()) : QString();
}

QString absoluteName(const QString &name)
{
    if (name.isEmpty() || QDir::isAbsolutePath(name))
        return QDir::cleanPath(name);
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

} // namespace FileSystem
