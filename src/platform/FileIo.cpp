#include "platform/FileIo.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace FileIo {

bool openRegularFile(QFile &file)
{
    if (!QFileInfo(file.fileName()).isFile())
        return false;
#ifdef Q_OS_UNIX
    // The name may have been replaced since it was looked at: the file opened must be the
    // regular file, and opening must not wait on a FIFO meanwhile.
    const int descriptor =
        ::open(QFile::encodeName(file.fileName()).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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
#else
    return file.open(QIODevice::ReadOnly);
#endif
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
    // Opening the file itself for writing, without creating it, tells whether it may be
    // replaced at all.
    {
        QFile probe(path);
        if (!QFileInfo(path).isFile() ||
            !probe.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
            return WriteStatus::OpenFailed;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return WriteStatus::OpenFailed;
    for (qsizetype done = 0; done < data.size(); done += blockSize) {
        const qsizetype size = qMin(blockSize, data.size() - done);
        if (file.write(data.constData() + done, size) != size) {
            file.cancelWriting();
            file.commit();
            return WriteStatus::WriteFailed;
        }
    }
    // commit() does not report a failure of the last buffered bytes: flush them first.
    if (!file.flush()) {
        file.cancelWriting();
        file.commit();
        return WriteStatus::WriteFailed;
    }
    return file.commit() ? WriteStatus::Ok : WriteStatus::WriteFailed;
}

bool createEmptyFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
}

} // namespace FileIo
