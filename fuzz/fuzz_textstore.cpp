// Feeds arbitrary appends and replacements to the text store and the same to a plain string
// that says what the store must hold, then reads both back: every character with its own line
// end, and each line break as one LF. Runs of one character let a short input reach lines far
// longer than a block.
#include "textview/OutputTextStore.h"
#include "textview/ReferenceText.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

class Input
{
public:
    Input(const uint8_t *bytes, size_t size)
        : data(bytes)
        , left(size)
    {}

    bool atEnd() const { return left == 0; }
    uint8_t next()
    {
        if (left == 0)
            return 0;
        --left;
        return *data++;
    }
    // A position of a text of the given size.
    qint64 position(qint64 size)
    {
        const quint32 raw = quint32(next()) << 8 | next();
        return size == 0 ? 0 : qint64(raw) * (size + 1) / 65536;
    }
    // A piece of text: line breaks of every kind, blanks, letters, a surrogate pair, and runs.
    QString piece()
    {
        QString text;
        const int count = next() % 24;
        for (int i = 0; i < count; ++i) {
            const uint8_t c = next();
            switch (c % 8) {
            case 0:
                text += u'\n';
                break;
            case 1:
                text += u'\r';
                break;
            case 2:
                text += u' ';
                break;
            case 3:
                text += QString::fromUtf8("\xf0\x9f\x98\x80");
                break;
            case 4:
                text += QString((c / 8 + 1) * 1024, QChar(u'a' + c % 26));
                break;
            default:
                text += QChar(u'a' + c % 26);
                break;
            }
        }
        return text;
    }

private:
    const uint8_t *data;
    size_t left;
};

void require(bool holds, const char *what)
{
    if (holds)
        return;
    std::fprintf(stderr, "text store: %s\n", what);
    std::abort();
}

void requireBlocks(const OutputTextStore &store)
{
    qint64 position = 0;
    for (qsizetype b = 0; b < store.blockCount(); ++b) {
        const OutputTextStore::Block block = store.block(b);
        require(block.start == position, "a block starts where the one before ended");
        require(block.length <= OutputTextStore::maxBlockLength, "a block within its length");
        require(block.endsLine || b + 1 == store.blockCount() || block.length > 0,
                "no empty block inside a line");
        require(store.blockAt(block.start) == b, "the block at a block's start is that block");
        position += block.length + (block.endsLine ? 1 : 0);
    }
    require(position == store.size(), "the blocks make up the text");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input input(data, size);
    OutputTextStore store;
    ReferenceText reference;
    while (!input.atEnd()) {
        if (input.next() % 3 == 0) {
            const QString piece = input.piece();
            store.append(piece);
            reference.append(piece);
        } else {
            const qint64 from = input.position(store.size());
            const qint64 to = std::max(from, input.position(store.size()));
            const QString piece = input.piece();
            store.replace(from, to, piece);
            reference.replace(from, to, piece);
        }
        require(store.size() == reference.size(), "the same size");
    }
    requireBlocks(store);
    require(store.rawText(0, store.size()) == reference.rawText(), "the same characters");
    require(store.plainText() == reference.plainText(), "the same lines");
    return 0;
}
