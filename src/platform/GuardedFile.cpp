/*
 * Keeps a record of a file as it was read and checks the file against it before saving. read()
 * stores status, size and fingerprint; change() compares them with the disk; save() calls
 * change(), asks the user if need be, writes, and then renews the record through remember(). Bytes
 * in memory and bytes on disk go through the same addBlock() steps, so their fingerprints can be
 * compared. read() must come before the other calls, since it sets the path they use.
 */
#include "platform/GuardedFile.h"

#include "platform/FileName.h"
#include "platform/Messages.h"
#include "platform/Ui.h"

#include <QFile>
#include <QHash>

#include <cerrno>

#include <sys/stat.h>

namespace {

// Bytes are taken in blocks of this size, from memory and from the file alike.
constexpr qsizetype fingerprintBlockSize = FileIo::wholeFileBlockSize;

void addBlock(GuardedFile::Fingerprint &fingerprint, QByteArrayView block)
{
    // Each hash seeds the next, so the order of blocks counts, and so do their borders: the same
    // bytes cut at other places would give another fingerprint. The two chains differ only in
    // their starting seed.
    fingerprint.first = qHash(block, fingerprint.first);
    fingerprint.second = qHash(block, fingerprint.second);
}

GuardedFile::Fingerprint fingerprintOf(const QByteArray &bytes)
{
    GuardedFile::Fingerprint fingerprint;
    for (qsizetype at = 0; at < bytes.size(); at += fingerprintBlockSize)
        addBlock(fingerprint,
                 QByteArrayView(bytes).sliced(at, qMin(fingerprintBlockSize, bytes.size() - at)));
    return fingerprint;
}

// Fills the block as far as the file goes; false when a read fails.
bool readBlock(QFile &file, QByteArray &block, qsizetype &filled)
{
    filled = 0;
    // A single read may return less than was asked for. Filling the block up keeps the borders
    // where fingerprintOf() puts them.
    while (filled < block.size()) {
        const qint64 got = file.read(block.data() + filled, block.size() - filled);
        if (got < 0)
            return false;
        if (got == 0)
            break;
        filled += got;
    }
    return true;
}

// The fingerprint of everything the file holds now, up to its end.
GuardedFile::Change fingerprintFile(const QString &path, GuardedFile::Fingerprint &fingerprint)
{
    QFile file(path);
    if (!FileIo::openRegularFile(file))
        return GuardedFile::Change::OpenFailed;
    fingerprint = GuardedFile::Fingerprint();
    QByteArray block(fingerprintBlockSize, Qt::Uninitialized);
    qsizetype filled = 0;
    // A block that is not full marks the end. A file of 120000 bytes gives 50000, 50000 and 20000;
    // one of 100000 needs a third round that reads nothing, and this empty block is not hashed,
    // just as fingerprintOf() adds none.
    do {
        if (!readBlock(file, block, filled))
            return GuardedFile::Change::ReadFailed;
        if (filled > 0)
            addBlock(fingerprint, QByteArrayView(block.constData(), filled));
    } while (filled == block.size());
    return GuardedFile::Change::None;
}

} // namespace

bool GuardedFile::statusOf(const QString &path, Status &status)
{
    struct stat info = {};
    // On failure errno is left for read() to look at, and the status goes back to its -1 values,
    // which match no existing file.
    if (::stat(FileName::toNative(path).constData(), &info) != 0) {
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
    // errno must be tested before the reading below, whose own calls may change it. Only ENOENT
    // means missing; a file that cannot be reached for another reason does not count as read
    // whole.
    const bool missing = !present && errno == ENOENT;
    FileIo::ReadResult result = FileIo::readWholeFile(path, blockSize);
    whole = result.status == FileIo::ReadStatus::Ok || missing;
    size = result.data.size();
    fingerprint = fingerprintOf(result.data);
    return result;
}

GuardedFile::Change GuardedFile::change() const
{
    Status now;
    if (!statusOf(filePath, now))
        return Change::None;
    if (!whole)
        return now == status ? Change::None : Change::Changed;
    // The size is compared first because it spares reading the file. A file that was missing was
    // recorded with size 0, so one that has since appeared with content shows as changed here.
    if (now.size != size)
        return Change::Changed;
    // Times are too coarse to tell a change of the same size made just after the reading; the
    // bytes tell. A file rewritten with the same bytes has lost nothing.
    Fingerprint current;
    // A failure to read is passed on as it is, so that save() reports it and does not treat the
    // file as unchanged.
    const Change read = fingerprintFile(filePath, current);
    if (read != Change::None)
        return read;
    return current == fingerprint ? Change::None : Change::Changed;
}

bool GuardedFile::askToReplace(QObject *owner) const
{
    // The path may hold escaped bytes, so the user is shown its display form.
    const QString question =
        QStringLiteral("%1 has been changed by another program since it was opened.\nDo you "
                       "want to replace it with the text of this window?")
            .arg(FileName::display(filePath));
    return Ui::instance().message(owner, question, Caption::confirmation, Ui::Icon::Question,
                                  Ui::Buttons::YesNo) == Ui::Button::Yes;
}

bool GuardedFile::save(QObject *owner, const QByteArray &data)
{
    // Nothing is written until this switch is passed. Each early return leaves the record alone,
    // so a later attempt is judged against the same reading; a refusal by the user gives no error
    // message.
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
    // Without this, the next save would take the program's own write for another program's change.
    remember(data);
    return true;
}

void GuardedFile::remember(const QByteArray &bytes)
{
    statusOf(filePath, status);
    whole = true;
    size = bytes.size();
    // The fingerprint comes from the saved bytes, not from reading the file again, so different
    // content written by another program straight afterwards still shows as a change.
    fingerprint = fingerprintOf(bytes);
}
