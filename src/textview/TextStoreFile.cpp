#include "textview/TextStoreFile.h"

#include "platform/TextCodec.h"

#include <QStringDecoder>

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

} // namespace

namespace TextStoreFile {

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
