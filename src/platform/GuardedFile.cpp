#include "platform/GuardedFile.h"

#include "platform/Messages.h"
#include "platform/Ui.h"

#include <QCryptographicHash>
#include <QFile>

#include <cerrno>

#include <sys/stat.h>

namespace {

constexpr QCryptographicHash::Algorithm hashAlgorithm = QCryptographicHash::Blake2b_256;

QByteArray hashOf(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, hashAlgorithm);
}

// The hash of everything the file holds now, up to its end.
GuardedFile::Change hashFile(const QString &path, QByteArray &hash)
{
    QFile file(path);
    if (!FileIo::openRegularFile(file))
        return GuardedFile::Change::OpenFailed;
    QCryptographicHash sum(hashAlgorithm);
    QByteArray block(FileIo::wholeFileBlockSize, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(block.data(), block.size());
        if (got < 0)
            return GuardedFile::Change::ReadFailed;
        if (got == 0)
            break;
        sum.addData(QByteArrayView(block.constData(), got));
    }
    hash = sum.result();
    return GuardedFile::Change::None;
}

} // namespace

bool GuardedFile::statusOf(const QString &path, Status &status)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        status = Status();
        return false;
    }
    status.device = qint64(info.st_dev);
    status.inode = qint64(info.st_ino);
    status.size = qint64(info.st_size);
    status.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    status.changedNs = qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    return true;
}

FileIo::ReadResult GuardedFile::read(const QString &path, qsizetype blockSize)
{
    filePath = path;
    // Looked at before the reading: a change while it reads then shows as a change later.
    const bool present = statusOf(path, status);
    const bool missing = !present && errno == ENOENT;
    FileIo::ReadResult result = FileIo::readWholeFile(path, blockSize);
    whole = result.status == FileIo::ReadStatus::Ok || missing;
    size = result.data.size();
    hash = hashOf(result.data);
    return result;
}

GuardedFile::Change GuardedFile::change() const
{
    Status now;
    if (!statusOf(filePath, now))
        return Change::None;
    if (!whole)
        return now == status ? Change::None : Change::Changed;
    if (now.size != size)
        return Change::Changed;
    // Times are too coarse to tell a change of the same size made just after the reading; the
    // bytes tell. A file rewritten with the same bytes has lost nothing.
    QByteArray current;
    const Change read = hashFile(filePath, current);
    if (read != Change::None)
        return read;
    return current == hash ? Change::None : Change::Changed;
}

bool GuardedFile::askToReplace(QObject *owner) const
{
    const QString question =
        QStringLiteral("%1 has been changed by another program since it was opened.\nDo you "
                       "want to replace it with the text of this window?")
            .arg(filePath);
    return Ui::instance().message(owner, question, Caption::confirmation, Ui::Icon::Question,
                                  Ui::Buttons::YesNo) == Ui::Button::Yes;
}

bool GuardedFile::save(QObject *owner, const QByteArray &data)
{
    switch (change()) {
    case Change::OpenFailed:
        showError(owner, FileError::openFailed);
        return false;
    case Change::ReadFailed:
        showError(owner, FileError::readFailed);
        return false;
    case Change::Changed:
        if (!askToReplace(owner))
            return false;
        break;
    case Change::None:
        break;
    }
    switch (FileIo::saveExistingFile(filePath, data)) {
    case FileIo::WriteStatus::OpenFailed:
        showError(owner, FileError::openFailed);
        return false;
    case FileIo::WriteStatus::WriteFailed:
        showError(owner, FileError::writeFailed);
        return false;
    case FileIo::WriteStatus::Ok:
        break;
    }
    remember(data);
    return true;
}

void GuardedFile::remember(const QByteArray &bytes)
{
    statusOf(filePath, status);
    whole = true;
    size = bytes.size();
    hash = hashOf(bytes);
}
