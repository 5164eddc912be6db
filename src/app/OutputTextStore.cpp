#include "app/OutputTextStore.h"

#include <algorithm>

namespace {

// Where a full block is cut: after the last blank near its end, so that the cut falls where
// wrapping would break the row anyway; without one, at the end, but never inside a pair of
// surrogates.
qsizetype cutPoint(QStringView text)
{
    const qsizetype nearEnd = text.size() - text.size() / 8;
    for (qsizetype i = text.size(); i > nearEnd; --i) {
        if (text[i - 1].isSpace())
            return i;
    }
    return text.back().isHighSurrogate() ? text.size() - 1 : text.size();
}

} // namespace

OutputTextStore::OutputTextStore()
{
    clear();
}

void OutputTextStore::clear()
{
    pages.clear();
    pages.append(QString());
    pages.back().reserve(pageCapacity);
    pageStarts = {0};
    blocks.clear();
    blocks.append(Block());
    totalSize = 0;
    lines = 1;
    afterCr = false;
}

qsizetype OutputTextStore::pageOf(qint64 start) const
{
    const auto after = std::upper_bound(pageStarts.cbegin(), pageStarts.cend(), start);
    return std::max<qsizetype>(0, after - pageStarts.cbegin() - 1);
}

// Characters of one block, with its line break if they reach it.
QStringView OutputTextStore::charactersFrom(qint64 start, qint64 length) const
{
    const qsizetype page = pageOf(start);
    return QStringView(pages.at(page)).mid(start - pageStarts.at(page), length);
}

QStringView OutputTextStore::blockText(qsizetype index) const
{
    const Block &b = blocks.at(index);
    return charactersFrom(b.start, b.length);
}

qsizetype OutputTextStore::blockAt(qint64 position) const
{
    const auto after = std::upper_bound(blocks.cbegin(), blocks.cend(), position,
                                        [](qint64 p, const Block &b) { return p < b.start; });
    return std::max<qsizetype>(0, after - blocks.cbegin() - 1);
}

QString OutputTextStore::text(qint64 from, qint64 to) const
{
    from = std::clamp<qint64>(from, 0, totalSize);
    to = std::clamp<qint64>(to, from, totalSize);
    QString result;
    result.reserve(to - from);
    for (qsizetype i = blockAt(from); i < blocks.size() && from < to; ++i) {
        const Block &b = blocks.at(i);
        // The line break is held in the page right after the block's characters.
        const qint64 end = std::min<qint64>(to, b.start + b.length + (b.endsLine ? 1 : 0));
        if (end > from)
            result += charactersFrom(from, end - from);
        from = std::max(from, end);
    }
    return result;
}

void OutputTextStore::append(QStringView text)
{
    qsizetype i = 0;
    if (afterCr && !text.isEmpty()) {
        afterCr = false;
        if (text.front() == u'\n')
            i = 1;
    }
    while (i < text.size()) {
        qsizetype end = i;
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        appendRun(text.mid(i, end - i));
        if (end == text.size())
            break;
        endLine();
        if (text[end] == u'\r') {
            if (end + 1 == text.size())
                afterCr = true;
            else if (text[end + 1] == u'\n')
                ++end;
        }
        i = end + 1;
    }
}

void OutputTextStore::appendRun(QStringView run)
{
    while (!run.isEmpty()) {
        const qsizetype take = std::min(run.size(), maxBlockLength - blocks.back().length);
        makeRoom(take);
        pages.back().append(run.first(take));
        blocks.back().length += qint32(take);
        totalSize += take;
        run = run.sliced(take);
        if (blocks.back().length == maxBlockLength)
            splitFullBlock();
    }
}

void OutputTextStore::endLine()
{
    makeRoom(1);
    pages.back().append(u'\n');
    Block &ended = blocks.back();
    ended.endsLine = true;
    Block next;
    next.start = ended.start + ended.length + 1;
    blocks.append(next);
    ++totalSize;
    ++lines;
}

// The last page takes the characters, or a new one does, which the open block then moves to:
// a page is never reallocated.
void OutputTextStore::makeRoom(qsizetype characters)
{
    if (pages.back().size() + characters <= pageCapacity)
        return;
    const Block &open = blocks.back();
    QString page;
    page.reserve(pageCapacity);
    page.append(blockText(blocks.size() - 1));
    pages.back().truncate(open.start - pageStarts.back());
    pages.append(page);
    pageStarts.append(open.start);
}

void OutputTextStore::splitFullBlock()
{
    Block &full = blocks.back();
    const qint32 cut = qint32(cutPoint(blockText(blocks.size() - 1)));
    Block rest;
    rest.start = full.start + cut;
    rest.length = full.length - cut;
    full.length = cut;
    blocks.append(rest);
}
