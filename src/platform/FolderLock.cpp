#include "platform/FolderLock.h"

#include "platform/FileName.h"
#include "platform/SafeFolder.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype maxHolderSize = 4096;

QString tr(const char *text)
{
    return QCoreApplication::translate("FolderLock", text);
}

QString holderIn(int fd)
{
    QByteArray text(maxHolderSize, '\0');
    const ssize_t got = ::pread(fd, text.data(), size_t(text.size()), 0);
    text.resize(qMax<ssize_t>(got, 0));
    return QString::fromUtf8(text.trimmed());
}

} // namespace

bool FolderLock::lock(const SafeFolder &folder, const QByteArray &name, const QString &holderName)
{
    unlock();
    held = false;
    holderText.clear();
    error.clear();
    const QString shown =
        FileName::display(folder.path() + QLatin1Char('/') + FileName::fromNative(name));
    FileDescriptor opened(::openat(folder.descriptor(), name.constData(),
                                   O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0644));
    struct stat status = {};
    if (!opened.isOpen() || ::fstat(opened.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        error = !opened.isOpen() && errno == ELOOP
                    ? tr("%1 is a symbolic link, which is not followed here").arg(shown)
                    : tr("%1: %2").arg(shown, opened.isOpen() ? tr("it is not a regular file")
                                                              : qt_error_string(errno));
        return false;
    }
    int result;
    while ((result = ::flock(opened.get(), LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (result != 0) {
        held = errno == EWOULDBLOCK;
        holderText = held ? holderIn(opened.get()) : QString();
        error = held ? tr("it is in use by %1")
                           .arg(holderText.isEmpty() ? tr("another program") : holderText)
                     : qt_error_string(errno);
        return false;
    }
    // Who holds it now; a holder that cannot be written down still holds the lock.
    const QByteArray text = holderName.toUtf8() + '\n';
    if (::ftruncate(opened.get(), 0) == 0) {
        [[maybe_unused]] const ssize_t written =
            ::pwrite(opened.get(), text.constData(), size_t(text.size()), 0);
    }
    file = std::move(opened);
    return true;
}

void FolderLock::unlock()
{
    file.close();
}

QString FolderLock::thisProgram()
{
    const QString program = QCoreApplication::instance()
                                ? QFileInfo(QCoreApplication::applicationFilePath()).fileName()
                                : QStringLiteral("a program");
    return tr("%1, process %2 on %3").arg(program).arg(::getpid()).arg(QSysInfo::machineHostName());
}
