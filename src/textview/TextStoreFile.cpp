#include "textview/TextStoreFile.h"

#include "platform/FileIo.h"
#include "platform/TextCodec.h"

#include <QIODevice>
#include <QStringDecoder>

#include <new>

namespace {

const QByteArray utf8ByteOrderMark("\xef\xbb\xbf");
// The bytes go into the store a piece at a time, so that the whole file is never held as one
// string beside the store.
constexpr qsizetype pieceBytes = 1 << 20;

// The end of a piece of UTF-8 at or before a limit, never inside a character.
qsizetype utf8PieceEnd(QByteArrayView bytes, qsizetype limit)
{
    if (limit >= bytes.size())
        return bytes.size();
    qsizetype end = limit;
    while (end > limit - 4 && end > 0 && (uchar(bytes[end]) & 0xc0) == 0x80)
        --end;
    return end > 0 ? end : limit;
}

bool loadUtf8(OutputTextStore &store, QByteArrayView bytes)
{
    for (qsizetype from = 0; from < bytes.size();) {
        const qsizetype to = utf8PieceEnd(bytes, from + pieceBytes);
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                         QStringDecoder::Flag::ConvertInitialBom);
        const QString piece = decoder(bytes.sliced(from, to - from));
        if (decoder.hasError())
            return false;
        store.append(piece);
        from = to;
    }
    return true;
}

enum class Streamed { Ok, ReadFailed, NotUtf8 };

// The next block of the file in place of the last; false when reading fails.
bool readBlock(QIODevice &file, QByteArray &block)
{
    block.resize(FileIo::wholeFileBlockSize);
    const qint64 got = file.read(block.data(), block.size());
    if (got < 0)
        return false;
    block.resize(got);
    return true;
}

// Decodes the file as it comes; a character cut by the end of a block waits for the next.
Streamed streamUtf8(OutputTextStore &store, QIODevice &file, bool keepMark, TextFileForm &form)
{
    QByteArray pending;
    QByteArray block;
    bool markLookedFor = false;
    for (;;) {
        if (!readBlock(file, block))
            return Streamed::ReadFailed;
        const bool atEnd = block.isEmpty();
        pending += block;
        if (!markLookedFor && (pending.size() >= utf8ByteOrderMark.size() || atEnd)) {
            markLookedFor = true;
            form.byteOrderMark = pending.startsWith(utf8ByteOrderMark);
            if (form.byteOrderMark && !keepMark)
                pending.remove(0, utf8ByteOrderMark.size());
        }
        if (!markLookedFor)
            continue;
        const qsizetype end =
            atEnd ? pending.size()
                  : utf8PieceEnd(pending, std::max<qsizetype>(0, pending.size() - 3));
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                         QStringDecoder::Flag::ConvertInitialBom);
        const QString piece = decoder(QByteArrayView(pending).first(end));
        if (decoder.hasError())
            return Streamed::NotUtf8;
        store.append(piece);
        pending.remove(0, end);
        if (atEnd)
            return Streamed::Ok;
    }
}

bool streamLatin1(OutputTextStore &store, QIODevice &file)
{
    QByteArray block;
    do {
        if (!readBlock(file, block))
            return false;
        store.append(QString::fromLatin1(block));
    } while (!block.isEmpty());
    return true;
}

TextStoreFile::LoadStatus streamFile(OutputTextStore &store, QIODevice &file, bool keepMark,
                                     TextFileForm &form)
{
    using TextStoreFile::LoadStatus;
    switch (streamUtf8(store, file, keepMark, form)) {
    case Streamed::Ok:
        return LoadStatus::Ok;
    case Streamed::ReadFailed:
        return LoadStatus::ReadFailed;
    case Streamed::NotUtf8:
        break;
    }
    store.clear();
    form = {false, false};
    return file.seek(0) && streamLatin1(store, file) ? LoadStatus::Ok : LoadStatus::ReadFailed;
}

} // namespace

namespace TextStoreFile {

FileLoad loadFile(OutputTextStore &store, QIODevice &file, bool keepByteOrderMark)
{
    FileLoad result;
    store.clear();
    try {
        result.status = streamFile(store, file, keepByteOrderMark, result.form);
    } catch (const std::bad_alloc &) {
        result.status = LoadStatus::OutOfMemory;
    }
    if (result.status != LoadStatus::Ok)
        store.clear();
    return result;
}

TextFileForm load(OutputTextStore &store, const QByteArray &bytes)
{
    TextFileForm form;
    store.clear();
    form.byteOrderMark = bytes.startsWith(utf8ByteOrderMark);
    const QByteArrayView body =
        QByteArrayView(bytes).sliced(form.byteOrderMark ? utf8ByteOrderMark.size() : 0);
    if (loadUtf8(store, body))
        return form;
    store.clear();
    form = {false, false};
    for (qsizetype from = 0; from < bytes.size(); from += pieceBytes)
        store.append(QString::fromLatin1(
            QByteArrayView(bytes).sliced(from, std::min(pieceBytes, bytes.size() - from))));
    return form;
}

QByteArray toBytes(const OutputTextStore &store, const TextFileForm &form)
{
    QByteArray bytes;
    bytes.reserve(store.size() + store.lineCount() + utf8ByteOrderMark.size());
    if (form.byteOrderMark)
        bytes += utf8ByteOrderMark;
    // Pieces end where blocks do, so that no pair of surrogates is cut.
    const qint64 size = store.size();
    for (qint64 from = 0; from < size;) {
        qint64 to = size;
        if (from + pieceBytes < size)
            to = std::max(from + 1, store.block(store.blockAt(from + pieceBytes)).start);
        bytes += TextCodec::encode(store.rawText(from, to), form.utf8);
        from = to;
    }
    return bytes;
}

} // namespace TextStoreFile
