#include "support/TestFiles.h"

#include "platform/FileName.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <ftw.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

void writeTestFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray testFileContent(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void appendInAnotherProcess(const QString &path, const QByteArray &bytes)
{
    QProcess writer;
    writer.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("cat >> \"$1\""),
                                             QStringLiteral("sh"), path});
    QVERIFY(writer.waitForStarted());
    QCOMPARE(writer.write(bytes), bytes.size());
    writer.closeWriteChannel();
    QVERIFY(writer.waitForFinished());
    QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
    QCOMPARE(writer.exitCode(), 0);
}

QString fileWhoseReadFails()
{
    const QString path = QStringLiteral("/sys/class/net/lo/speed");
    QFile file(path);
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() <= 0 ||
        !file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    char byte;
    return file.read(&byte, 1) < 0 ? path : QString();
}

void makeHardLink(const QString &path, const QString &linkPath)
{
    QCOMPARE(link(QFile::encodeName(path).constData(), QFile::encodeName(linkPath).constData()), 0);
}

void removeTree(const QString &path)
{
    const auto removeOne = [](const char *name, const struct stat *, int, FTW *) {
        return ::remove(name) == 0 ? 0 : -1;
    };
    ::nftw(FileName::toNative(path).constData(), removeOne, 16, FTW_DEPTH | FTW_PHYS);
}

QByteArray bytePattern(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xff);
    return bytes;
}

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    getrlimit(RLIMIT_FSIZE, &saved);
    previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
}

namespace {
constexpr uid_t nobody = 65534;
}

uid_t ordinaryUserId()
{
    return geteuid() == 0 ? nobody : geteuid();
}

void giveToOrdinaryUser(const QString &path)
{
    QCOMPARE(chown(QFile::encodeName(path).constData(), ordinaryUserId(), getegid()), 0);
}

OrdinaryUser::OrdinaryUser()
{
    if (geteuid() != 0)
        return;
    switched = seteuid(nobody) == 0;
    acting = switched;
}

OrdinaryUser::~OrdinaryUser()
{
    if (switched && seteuid(0) != 0)
        qFatal("cannot act as root again");
}

namespace {
QString failure(const char *step)
{
    return QStringLiteral("%1 failed: %2")
        .arg(QLatin1String(step), QString::fromLocal8Bit(std::strerror(errno)));
}
} // namespace

SmallFileSystem::SmallFileSystem()
{
    const QByteArray path = QFile::encodeName(directory.path());
    if (!directory.isValid())
        reason = QStringLiteral("no temporary directory");
    else if (unshare(CLONE_NEWNS) != 0)
        reason = failure("making a mount namespace");
    else if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        reason = failure("making the mounts private");
    else if (mount("ondrel-test", path.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                   "size=64k,mode=0700") != 0)
        reason = failure("mounting a small tmpfs");
    else
        mounted = true;
}

SmallFileSystem::~SmallFileSystem()
{
    if (mounted)
        umount2(QFile::encodeName(directory.path()).constData(), MNT_DETACH);
}

bool SmallFileSystem::makeReadOnly()
{
    return mounted && mount(nullptr, QFile::encodeName(directory.path()).constData(), nullptr,
                            MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
}

bool SmallFileSystem::fill()
{
    const int fd = open(QFile::encodeName(filePath(QStringLiteral("filler"))).constData(),
                        O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'f');
    while (write(fd, block.constData(), size_t(block.size())) > 0) {
    }
    const bool full = errno == ENOSPC;
    close(fd);
    return full;
}

QByteArray exportedTables(const QByteArray &exported)
{
    const qsizetype end = exported.indexOf("\r\n\r\n");
    if (!exported.startsWith('#') || end < 0)
        return exported;
    return exported.mid(end + 4);
}
