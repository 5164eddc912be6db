/*
 * Appending grows the open last block, cuts it when it is full and opens a new one after each line
 * break. An edit instead rewrites the blocks it touches through a Builder, splices the result into
 * the chunks and renumbers those that follow. Both write characters at the end of the last page,
 * so replaced ones stay behind until compaction. The last block never ends a line, so even an
 * empty text has one block, and there is one line more than there are breaks. Look-ups search the
 * chunks and remember the last one found, which writes lastChunk even in const calls.
 */
#include "textview/OutputTextStore.h"

#include <algorithm>

namespace {

// Where a full block is cut: after the last blank near its end, so that the cut falls where
// wrapping would break the row anyway; without one, at the end, but never inside a pair of
// surrogates.
qsizetype cutPoint(QStringView text)
{
    // For a full block of 16384 characters this is 14336, so a blank before the last eighth is
    // passed over and blocks stay nearly full. The text must not be empty, since back() is read
    // below.
    const qsizetype nearEnd = text.size() - text.size() / 8;
    for (qsizetype i = text.size(); i > nearEnd; --i) {
        if (text[i - 1].isSpace())
            return i;
    }
    return text.back().isHighSurrogate() ? text.size() - 1 : text.size();
}

// The end of the run of characters that starts at i and holds no line break.
qsizetype runEnd(QStringView text, qsizetype i)
{
    while (i < text.size() && text[i] != u'\n' && text[i] != u'\r')
        ++i;
    return i;
}

// The kind of the line break at text[at], and where the character after it is.
OutputTextStore::LineEnd lineEndAt(QStringView text, qsizetype at, qsizetype *next)
{
    if (text[at] == u'\n') {
        *next = at + 1;
        return OutputTextStore::LineEnd::Lf;
    }
    // Only this text is looked at, so a CR as its last character counts as a lone CR; append
    // corrects that when an LF comes next.
    if (at + 1 < text.size() && text[at + 1] == u'\n') {
        *next = at + 2;
        return OutputTextStore::LineEnd::CrLf;
    }
    *next = at + 1;
    return OutputTextStore::LineEnd::Cr;
}

} // namespace

// Its blocks belong to no chunk yet and their offsets stay 0 until spliceBlocks sets them, but
// their characters already count as live in the store.
class OutputTextStore::Builder
{
public:
    explicit Builder(OutputTextStore *owner)
        : store(owner)
    {
        // A block that starts where storage ends can take its characters in place, without a move.
        open.source = store->storageEnd();
    }

    // A CR at the end of one piece and an LF at the start of the next are two line breaks.
    void add(QStringView text)
    {
        for (qsizetype i = 0; i < text.size();) {
            const qsizetype end = runEnd(text, i);
            // The open block outlives the call, so parts of one line given in separate calls join.
            addRun(text.sliced(i, end - i));
            if (end == text.size())
                break;
            open.endsLine = true;
            open.lineEnd = lineEndAt(text, end, &i);
            blocks.append(open);
            open = Stored();
            open.source = store->storageEnd();
        }
    }

    // The block still open goes on in the block after the text, ends the text, or is dropped
    // when the text ended with a line break of its own.
    QList<Stored> finish(bool endedWithLineBreak, bool endsText)
    {
        if (!endedWithLineBreak && (open.length > 0 || endsText))
            blocks.append(open);
        return blocks;
    }

private:
    void addRun(QStringView run)
    {
        while (!run.isEmpty()) {
            const qsizetype take = std::min(run.size(), maxBlockLength - open.length);
            store->putCharacters(open, run.first(take));
            run = run.sliced(take);
            // A full block is cut at once, so the open one is below the limit at each turn and
            // take is at least 1.
            if (open.length < maxBlockLength)
                continue;
            const auto cut = quint16(cutPoint(store->characters(open)));
            Stored rest;
            // The rest is a second view of characters already stored; nothing is copied. It ends
            // where storage ends, so it can go on growing in place.
            rest.source = open.source + cut;
            rest.length = quint16(open.length - cut);
            open.length = cut;
            blocks.append(open);
            open = rest;
        }
    }

    OutputTextStore *store;
    QList<Stored> blocks;
    Stored open;
};

OutputTextStore::OutputTextStore()
{
    clear();
}

void OutputTextStore::clear()
{
    pages.clear();
    // storageEnd and putCharacters read the last page, so there has to be one even for an empty
    // text.
    startPage();
    chunks = {Chunk{0, 0, 0, {Stored()}}};
    totalSize = 0;
    blocks = 1;
    lines = 1;
    longest = 0;
    liveCharacters = 0;
    afterCr = false;
    lastChunk = 0;
}

// ---- looking up

std::pair<qsizetype, qsizetype> OutputTextStore::locate(qsizetype index) const
{
    // The chunk found last is tried first, which spares a walk through neighbouring blocks most of
    // the searches.
    const Chunk &cached = chunks.at(std::min(lastChunk, chunks.size() - 1));
    if (index >= cached.firstBlock && index < cached.firstBlock + cached.blocks.size())
        return {std::min(lastChunk, chunks.size() - 1), index - cached.firstBlock};
    // The chunk before the first one that starts beyond the index holds it. With chunks starting
    // at blocks 0 and 1024, index 1500 gives chunk 1 and place 476. An index out of range ends at
    // the nearest block.
    const auto after =
        std::upper_bound(chunks.cbegin(), chunks.cend(), index,
                         [](qsizetype i, const Chunk &c) { return i < c.firstBlock; });
    lastChunk = std::max<qsizetype>(0, after - chunks.cbegin() - 1);
    return {lastChunk, std::clamp<qsizetype>(index - chunks.at(lastChunk).firstBlock, 0,
                                             chunks.at(lastChunk).blocks.size() - 1)};
}

const OutputTextStore::Stored &OutputTextStore::stored(qsizetype index) const
{
    const auto [chunk, inChunk] = locate(index);
    return chunks.at(chunk).blocks.at(inChunk);
}

OutputTextStore::Block OutputTextStore::block(qsizetype index) const
{
    const auto [chunk, inChunk] = locate(index);
    const Stored &s = chunks.at(chunk).blocks.at(inChunk);
    // Offsets count from the start of the chunk, so an edit need not touch the blocks of later
    // chunks, only their start.
    return {chunks.at(chunk).start + s.offset, s.length, s.endsLine, s.lineEnd};
}

QStringView OutputTextStore::characters(const Stored &block) const
{
    // An empty block may start where a full page ends, before the page after it exists.
    if (block.length == 0)
        return {};
    // A block never spans two pages, so one slice is enough: source 1048676 is page 1, character
    // 100. The view holds until clear or compaction drops the page.
    return QStringView(pages.at(block.source / pageCapacity))
        .sliced(block.source % pageCapacity, block.length);
}

QStringView OutputTextStore::blockText(qsizetype index) const
{
    return characters(stored(index));
}

qsizetype OutputTextStore::blockAt(qint64 position) const
{
    // The search runs first over chunks, then over the blocks of one. In "ab\ncd" the blocks start
    // at 0 and 3, so position 2 gives block 0 and position 3 gives block 1. Positions outside the
    // text give the first or last block.
    const auto chunkAfter = std::upper_bound(chunks.cbegin(), chunks.cend(), position,
                                             [](qint64 p, const Chunk &c) { return p < c.start; });
    const qsizetype c = std::max<qsizetype>(0, chunkAfter - chunks.cbegin() - 1);
    const Chunk &chunk = chunks.at(c);
    const qint64 local = position - chunk.start;
    const auto after = std::upper_bound(chunk.blocks.cbegin(), chunk.blocks.cend(), local,
                                        [](qint64 p, const Stored &b) { return p < b.offset; });
    lastChunk = c;
    return chunk.firstBlock + std::max<qsizetype>(0, after - chunk.blocks.cbegin() - 1);
}

namespace {

template <typename LineBreak>
QString textBetween(const OutputTextStore &store, qint64 from, qint64 to, LineBreak lineBreak)
{
    from = std::clamp<qint64>(from, 0, store.size());
    to = std::clamp<qint64>(to, from, store.size());
    QString result;
    result.reserve(to - from);
    // from moves forward as text is taken. For "ab\r\ncd" from 1 to 4, block 0 gives "b" and moves
    // it to 2, the break moves it to 3, and block 1 gives "c". The break counts as one position
    // even where two characters are added for it.
    for (qsizetype i = store.blockAt(from); i < store.blockCount() && from < to; ++i) {
        const OutputTextStore::Block b = store.block(i);
        const qint64 charactersEnd = b.start + b.length;
        if (from < charactersEnd) {
            const qint64 end = std::min(to, charactersEnd);
            result += store.blockText(i).sliced(from - b.start, end - from);
            from = end;
        }
        if (from < to && b.endsLine && from == charactersEnd) {
            result += lineBreak(b.lineEnd);
            ++from;
        }
    }
    return result;
}

} // namespace

QString OutputTextStore::text(qint64 from, qint64 to) const
{
    return textBetween(*this, from, to, [](LineEnd) { return QStringView(u"\n"); });
}

QString OutputTextStore::rawText(qint64 from, qint64 to) const
{
    return textBetween(*this, from, to, &OutputTextStore::lineEndText);
}

QStringView OutputTextStore::lineEndText(LineEnd lineEnd)
{
    switch (lineEnd) {
    case LineEnd::CrLf:
        return u"\r\n";
    case LineEnd::Cr:
        return u"\r";
    case LineEnd::Lf:
        return u"\n";
    case LineEnd::None:
        break;
    }
    return {};
}

OutputTextStore::LineEnd OutputTextStore::commonLineEnd() const
{
    // This walks through all blocks, so its cost grows with the text. Blocks whose line goes on
    // have LineEnd::None and add to no count.
    qsizetype lf = 0;
    qsizetype crLf = 0;
    qsizetype cr = 0;
    for (const Chunk &chunk : chunks) {
        for (const Stored &b : chunk.blocks) {
            lf += b.lineEnd == LineEnd::Lf;
            crLf += b.lineEnd == LineEnd::CrLf;
            cr += b.lineEnd == LineEnd::Cr;
        }
    }
    if (crLf >= lf && crLf >= cr)
        return LineEnd::CrLf;
    return lf >= cr ? LineEnd::Lf : LineEnd::Cr;
}

// ---- keeping characters

qint64 OutputTextStore::storageEnd() const
{
    // Pages before the last count as full whatever they hold, so that a source divides into page
    // and place. Room left at their ends therefore counts as waste in compactIfWasteful.
    return (pages.size() - 1) * pageCapacity + pages.back().size();
}

void OutputTextStore::startPage()
{
    pages.append(QString());
    // The reserved room is what keeps appends from reallocating, as long as no page takes more
    // than pageCapacity.
    pages.back().reserve(pageCapacity);
}

// A page is never reallocated, so that views of its characters stay valid.
void OutputTextStore::putCharacters(Stored &block, QStringView run)
{
    // A block can grow in place only while its characters are the last ones stored and the page
    // has room. An edit elsewhere stores characters behind those of the open last block, which
    // then moves on the next append.
    const bool atEnd = block.source + block.length == storageEnd();
    if (!atEnd || pages.back().size() + run.size() > pageCapacity) {
        const QStringView old = characters(block);
        if (pages.back().size() + old.size() + run.size() > pageCapacity)
            startPage();
        const qint64 moved = storageEnd();
        pages.back().append(old);
        block.source = moved;
    }
    pages.back().append(run);
    block.length = quint16(block.length + run.size());
    // Only the run is new; characters that were moved have been counted before.
    liveCharacters += run.size();
    longest = std::max<qsizetype>(longest, block.length);
}

// ---- appending

void OutputTextStore::pushBlock(const Stored &block)
{
    Chunk &last = chunks.back();
    if (last.blocks.size() >= chunkBlocks) {
        Chunk next;
        next.start = last.start + last.size;
        next.firstBlock = last.firstBlock + last.blocks.size();
        next.blocks.reserve(chunkBlocks);
        Stored first = block;
        // The offset passed in counts from the chunk that is full, while the first block of a
        // chunk is at 0.
        first.offset = 0;
        next.blocks.append(first);
        next.size = block.length + (block.endsLine ? 1 : 0);
        chunks.append(next);
    } else {
        last.blocks.append(block);
        last.size += block.length + (block.endsLine ? 1 : 0);
    }
    ++blocks;
}

void OutputTextStore::append(QStringView text)
{
    qsizetype i = 0;
    if (afterCr && !text.isEmpty()) {
        afterCr = false;
        if (text.front() == u'\n') {
            // The CR already ended the line before the open block.
            const auto [chunk, inChunk] = locate(blocks - 2);
            // A break is one position whatever its kind, so no size or offset changes. Appending
            // "a\r" and then "\nb" leaves two lines, the first ended by CR LF.
            chunks[chunk].blocks[inChunk].lineEnd = LineEnd::CrLf;
            i = 1;
        }
    }
    while (i < text.size()) {
        const qsizetype end = runEnd(text, i);
        appendRun(text.sliced(i, end - i));
        if (end == text.size())
            break;
        afterCr = text[end] == u'\r' && end + 1 == text.size();
        endLine(lineEndAt(text, end, &i));
    }
}

void OutputTextStore::appendRun(QStringView run)
{
    while (!run.isEmpty()) {
        // The last block is fetched anew each turn, since a split adds a block and can move the
        // list it is in.
        Stored &open = lastBlock();
        const qsizetype take = std::min(run.size(), maxBlockLength - open.length);
        putCharacters(open, run.first(take));
        chunks.back().size += take;
        totalSize += take;
        run = run.sliced(take);
        if (open.length == maxBlockLength)
            splitFullBlock();
    }
}

void OutputTextStore::endLine(LineEnd lineEnd)
{
    Stored &ended = lastBlock();
    ended.endsLine = true;
    ended.lineEnd = lineEnd;
    chunks.back().size += 1;
    ++totalSize;
    ++lines;
    Stored next;
    next.source = storageEnd();
    // The break takes one position: a block at 0 with 2 characters is followed by one at 3. This
    // is read before pushBlock, which can move the list and leave the reference dangling.
    next.offset = qint32(ended.offset + ended.length + 1);
    pushBlock(next);
}

void OutputTextStore::splitFullBlock()
{
    Stored &full = lastBlock();
    // With the last blank at index 15000 of 16384 characters, the cut is 15001 and the rest has
    // 1383.
    const auto cut = quint16(cutPoint(characters(full)));
    Stored rest;
    rest.source = full.source + cut;
    rest.offset = full.offset + cut;
    rest.length = quint16(full.length - cut);
    full.length = cut;
    // pushBlock adds the rest's length again, to this chunk or to a new one whose start it takes
    // from this size, so it has to come off first.
    chunks.back().size -= rest.length;
    pushBlock(rest);
}

// ---- editing

void OutputTextStore::replace(qint64 from, qint64 to, QStringView text)
{
    from = std::clamp<qint64>(from, 0, totalSize);
    to = std::clamp<qint64>(to, from, totalSize);
    // Blocks are rewritten whole. A position after a break belongs to the next block, so a break
    // that ends the last block lies at or after the end of the edit and is kept.
    qsizetype first = blockAt(from);
    qsizetype last = blockAt(to);
    // Short neighbours in the same line join the edit, so that a line does not fall apart
    // into slivers of blocks.
    constexpr qsizetype sliver = maxBlockLength / 4;
    if (first > 0 && !stored(first - 1).endsLine && stored(first - 1).length < sliver)
        --first;
    if (last + 1 < blocks && !stored(last).endsLine && stored(last + 1).length < sliver)
        ++last;
    const Block a = block(first);
    const Block z = block(last);
    const qint64 regionEnd = z.start + z.length + (z.endsLine ? 1 : 0);

    // The old text is read through the old blocks, so these stay in place until the new ones are
    // built. Replacing 1 to 4 of "ab\ncd" by "X" gathers "a", "X" and "d" into one block, and the
    // size goes from 5 to 3.
    Builder builder(this);
    builder.add(rawText(a.start, from));
    builder.add(text);
    builder.add(rawText(to, regionEnd));
    const QList<Stored> fresh = builder.finish(z.endsLine, last == blocks - 1);

    qint64 freshSize = 0;
    for (const Stored &b : fresh) {
        freshSize += b.length + (b.endsLine ? 1 : 0);
        lines += b.endsLine ? 1 : 0;
    }
    // The old blocks leave the counts while they can still be looked up, before the splice. The
    // characters of the new ones were counted as live when they were stored.
    for (qsizetype b = first; b <= last; ++b) {
        const Stored &old = stored(b);
        liveCharacters -= old.length;
        lines -= old.endsLine ? 1 : 0;
    }
    totalSize += freshSize - (regionEnd - a.start);
    spliceBlocks(first, last, fresh);
    // A text that now ends in a CR takes an LF appended next as part of it, as ever.
    afterCr =
        blocks > 1 && stored(blocks - 1).length == 0 && stored(blocks - 2).lineEnd == LineEnd::Cr;
    compactIfWasteful();
}

void OutputTextStore::spliceBlocks(qsizetype first, qsizetype last, const QList<Stored> &fresh)
{
    const auto [c1, i1] = locate(first);
    const auto [c2, i2] = locate(last);
    // What comes before the edit in its first chunk and after it in its last is kept; the two may
    // be the same chunk. The copies are made before the chunks are removed.
    QList<Stored> merged = chunks.at(c1).blocks.first(i1);
    merged += fresh;
    merged += chunks.at(c2).blocks.sliced(i2 + 1);
    chunks.remove(c1, c2 - c1 + 1);
    // What grew too long for one chunk is cut into chunks of the usual length.
    const qsizetype piece = merged.size() > 2 * chunkBlocks ? chunkBlocks : merged.size();
    qsizetype at = c1;
    // With nothing left to insert, the chunks just disappear. That cannot empty the store, because
    // finish keeps a block when the edit reaches the end of the text.
    for (qsizetype from = 0; from < merged.size(); from += piece) {
        Chunk chunk;
        chunk.blocks = merged.mid(from, piece);
        for (Stored &b : chunk.blocks) {
            b.offset = qint32(chunk.size);
            chunk.size += b.length + (b.endsLine ? 1 : 0);
        }
        chunks.insert(at++, chunk);
    }
    renumberFrom(c1);
}

void OutputTextStore::renumberFrom(qsizetype chunk)
{
    if (chunk == 0) {
        chunks[0].start = 0;
        chunks[0].firstBlock = 0;
    }
    // Each start builds on the chunk before it, so the chunks are corrected in rising order.
    for (qsizetype c = std::max<qsizetype>(1, chunk); c < chunks.size(); ++c) {
        const Chunk &previous = chunks.at(c - 1);
        chunks[c].start = previous.start + previous.size;
        chunks[c].firstBlock = previous.firstBlock + previous.blocks.size();
    }
    blocks = chunks.back().firstBlock + chunks.back().blocks.size();
    // The remembered chunk may have gone or hold other blocks now.
    lastChunk = 0;
}

// Edits leave the old characters of the blocks they rewrote in the pages; once those outweigh
// the text, the text moves to fresh pages.
void OutputTextStore::compactIfWasteful()
{
    constexpr qint64 tolerated = 4 * pageCapacity;
    // Waste is borne up to the size of the text, or 4194304 characters for a smaller text. The
    // copying is thus paid for by at least as many characters dropped.
    if (storageEnd() - liveCharacters <= std::max(liveCharacters, tolerated))
        return;
    const QList<QString> old = std::exchange(pages, {});
    startPage();
    for (Chunk &chunk : chunks) {
        for (Stored &b : chunk.blocks) {
            const QStringView characters = QStringView(old.at(b.source / pageCapacity))
                                               .sliced(b.source % pageCapacity, b.length);
            // A block goes whole to one page, since characters() takes it as a single slice.
            if (pages.back().size() + characters.size() > pageCapacity)
                startPage();
            b.source = storageEnd();
            pages.back().append(characters);
        }
    }
}
