#include "textview/TextRowLayout.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// Layouts kept for blocks out of view, so that scrolling back and forth lays out little again.
constexpr qsizetype spareLayouts = 64;
constexpr qint64 spareLayoutCharacters = 256 * 1024;

qint64 lowestBit(qint64 i)
{
    return i & -i;
}

} // namespace

TextRowLayout::TextRowLayout(const OutputTextStore &textStore, Surface &rowSurface)
    : store(textStore)
    , surface(rowSurface)
{
    rebuild();
}

TextRowLayout::~TextRowLayout() = default;

void TextRowLayout::setWrapping(bool on)
{
    if (wrapping == on)
        return;
    wrapping = on;
    rebuild();
}

void TextRowLayout::forgetMeasures()
{
    widestRow = 0;
    measuredLength = 0;
    measuredWidth = 0;
    rebuild();
}

void TextRowLayout::rebuild()
{
    layouts.clear();
    layoutWidth = surface.textWidth();
    averageWidth = std::max<qreal>(1, QFontMetricsF(surface.textFont()).averageCharWidth());
    const qsizetype n = store.blockCount();
    if (!wrapping) {
        rows.clear();
        rowSums.clear();
        totalRows = n;
        return;
    }
    rows.resize(n);
    rowSums.fill(0, n + 1);
    totalRows = 0;
    for (qsizetype b = 0; b < n; ++b) {
        rows[b] = estimatedRows(b);
        totalRows += rows[b];
        rowSums[b + 1] += rows[b];
        const qint64 parent = b + 1 + lowestBit(b + 1);
        if (parent <= n)
            rowSums[parent] += rowSums[b + 1];
    }
}

void TextRowLayout::textAppended(qsizetype lastBefore)
{
    // The block that was open grew; those after it are new.
    layouts.erase(lastBefore);
    if (!wrapping) {
        totalRows = store.blockCount();
        return;
    }
    setRows(lastBefore, estimatedRows(lastBefore));
    for (qsizetype b = lastBefore + 1; b < store.blockCount(); ++b) {
        rows.append(0);
        const qint64 index = b + 1;
        rowSums.append(rowsBefore(b) - rowsBefore(index - lowestBit(index)));
        setRows(b, estimatedRows(b));
    }
}

void TextRowLayout::textReplaced(qsizetype firstBlock, qsizetype lastBlock, qsizetype blocksBefore)
{
    if (wrapping) {
        rebuild();
        return;
    }
    // Layouts of the blocks the edit rewrote are made again; those after it move.
    const qsizetype shift = store.blockCount() - blocksBefore;
    std::unordered_map<qsizetype, std::unique_ptr<QTextLayout>> kept;
    for (auto &entry : layouts) {
        if (entry.first < firstBlock - 1)
            kept.emplace(entry.first, std::move(entry.second));
        else if (entry.first > lastBlock + 1)
            kept.emplace(entry.first + shift, std::move(entry.second));
    }
    layouts = std::move(kept);
    totalRows = store.blockCount();
    if (topRow.block > lastBlock)
        topRow.block += shift;
    topRow.block = std::clamp<qsizetype>(topRow.block, 0, store.blockCount() - 1);
}

void TextRowLayout::setPreedit(qint64 position, const QString &text)
{
    preeditPosition = position;
    preedit = text;
}

void TextRowLayout::forgetLayout(qsizetype block)
{
    layouts.erase(block);
}

int TextRowLayout::estimatedRows(qsizetype block) const
{
    if (!wrapping)
        return 1;
    const qreal perRow = std::max<qreal>(1, surface.textWidth() / averageWidth);
    return std::max(1, int(std::ceil(store.block(block).length / perRow)));
}

qint64 TextRowLayout::rowsBefore(qsizetype block) const
{
    if (!wrapping)
        return block;
    qint64 sum = 0;
    for (qint64 i = block; i > 0; i -= lowestBit(i))
        sum += rowSums.at(i);
    return sum;
}

void TextRowLayout::setRows(qsizetype block, int count)
{
    if (!wrapping)
        return;
    const qint64 change = count - rows.at(block);
    if (change == 0)
        return;
    rows[block] = count;
    totalRows += change;
    for (qint64 i = block + 1; i < rowSums.size(); i += lowestBit(i))
        rowSums[i] += change;
}

TextRowLayout::Row TextRowLayout::rowAt(qint64 index) const
{
    if (!wrapping)
        return {std::clamp<qsizetype>(index, 0, store.blockCount() - 1), 0};
    const qint64 n = rows.size();
    qint64 position = 0;
    qint64 step = 1;
    while (step * 2 <= n)
        step *= 2;
    for (; step > 0; step /= 2) {
        if (position + step <= n && rowSums.at(position + step) <= index) {
            position += step;
            index -= rowSums.at(position);
        }
    }
    if (position >= n)
        return {n - 1, std::max(0, rows.back() - 1)};
    return {position, int(index)};
}

QTextLayout &TextRowLayout::layoutOf(qsizetype block)
{
    if (wrapping && layoutWidth != surface.textWidth())
        rebuild();
    auto found = layouts.find(block);
    if (found != layouts.end())
        return *found->second;
    auto layout = std::make_unique<QTextLayout>(store.blockText(block).toString(),
                                                surface.textFont(), surface.layoutDevice());
    QTextOption option;
    option.setWrapMode(wrapping ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout->setTextOption(option);
    if (!preedit.isEmpty() && store.blockAt(preeditPosition) == block)
        layout->setPreeditArea(int(preeditPosition - store.block(block).start), preedit);
    const int height = surface.rowHeight();
    int count = 0;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(layoutWidth);
        line.setPosition(QPointF(0, count * height));
        ++count;
    }
    layout->endLayout();
    setRows(block, std::max(1, count));
    if (!wrapping && layout->lineCount() > 0)
        measureRow(store.block(block).length, layout->lineAt(0).naturalTextWidth());
    return *layouts.emplace(block, std::move(layout)).first->second;
}

int TextRowLayout::rowsOf(qsizetype block)
{
    if (!wrapping)
        return 1;
    layoutOf(block);
    return rows.at(block);
}

void TextRowLayout::trim(int visibleRows)
{
    qint64 characters = 0;
    for (const auto &entry : layouts)
        characters += entry.second->text().size();
    if (qsizetype(layouts.size()) <= visibleRows + spareLayouts &&
        characters <= spareLayoutCharacters)
        return;
    const qsizetype keepFrom = topRow.block - spareLayouts / 2;
    const qsizetype keepTo = topRow.block + visibleRows + spareLayouts / 2;
    std::erase_if(
        layouts, [&](const auto &entry) { return entry.first < keepFrom || entry.first > keepTo; });
}

TextRowLayout::Row TextRowLayout::rowOf(qint64 position)
{
    const qsizetype block = store.blockAt(position);
    if (!wrapping)
        return {block, 0};
    const QTextLayout &layout = layoutOf(block);
    const OutputTextStore::Block b = store.block(block);
    const int local = int(std::min<qint64>(position - b.start, b.length));
    const QTextLine line = layout.lineForTextPosition(local);
    return {block, line.isValid() ? line.lineNumber() : std::max(0, layout.lineCount() - 1)};
}

TextRowLayout::Row TextRowLayout::moveRows(Row row, qint64 count)
{
    if (!wrapping)
        return {std::clamp<qsizetype>(row.block + count, 0, store.blockCount() - 1), 0};
    while (count > 0) {
        const int inBlock = rowsOf(row.block);
        if (row.line + count < inBlock) {
            row.line += int(count);
            return row;
        }
        if (row.block + 1 >= store.blockCount()) {
            row.line = inBlock - 1;
            return row;
        }
        count -= inBlock - row.line;
        row = {row.block + 1, 0};
    }
    while (count < 0) {
        if (row.line + count >= 0) {
            row.line += int(count);
            return row;
        }
        if (row.block == 0) {
            row.line = 0;
            return row;
        }
        count += row.line + 1;
        row.block -= 1;
        row.line = rowsOf(row.block) - 1;
    }
    return row;
}

qreal TextRowLayout::xOf(Row row, qint64 position)
{
    const QTextLayout &layout = layoutOf(row.block);
    return layout.lineAt(row.line).cursorToX(int(position - store.block(row.block).start));
}

qint64 TextRowLayout::positionAt(Row row, qreal x)
{
    const QTextLayout &layout = layoutOf(row.block);
    const QTextLine line = layout.lineAt(row.line);
    const int local = line.isValid() ? line.xToCursor(x) : 0;
    return store.block(row.block).start + local;
}

qint64 TextRowLayout::rowStart(qint64 position)
{
    const Row row = rowOf(position);
    return store.block(row.block).start + layoutOf(row.block).lineAt(row.line).textStart();
}

qint64 TextRowLayout::rowEnd(qint64 position)
{
    const Row row = rowOf(position);
    const OutputTextStore::Block block = store.block(row.block);
    const QTextLine line = layoutOf(row.block).lineAt(row.line);
    int end = line.textStart() + line.textLength();
    if (end < block.length && end > line.textStart() &&
        store.blockText(row.block).at(end - 1).isSpace())
        --end;
    return block.start + end;
}

// The longest row laid out tells how wide a character is in this text.
void TextRowLayout::measureRow(qsizetype length, qreal width)
{
    const bool widest = width > widestRow;
    const bool longest = length > 0 && length >= measuredLength;
    widestRow = std::max(widestRow, width);
    if (longest) {
        measuredLength = length;
        measuredWidth = width;
    }
    if (widest || longest)
        surface.contentWidthChanged();
}

qreal TextRowLayout::contentWidth() const
{
    const qreal perCharacter =
        measuredLength > 0 ? measuredWidth / qreal(measuredLength) : averageWidth;
    return std::max(widestRow, qreal(store.longestBlock()) * perCharacter);
}

void TextRowLayout::setTop(Row row)
{
    topRow = row;
    followingEnd = false;
}

void TextRowLayout::scrollTo(qint64 index)
{
    followingEnd = false;
    topRow = rowAt(index);
}

void TextRowLayout::resolveTop(int visibleRows)
{
    if (layoutWidth != surface.textWidth()) {
        if (wrapping)
            rebuild();
        else
            layoutWidth = surface.textWidth();
    }
    if (!followingEnd) {
        topRow.block = std::clamp<qsizetype>(topRow.block, 0, store.blockCount() - 1);
        topRow.line = std::clamp(topRow.line, 0, rowsOf(topRow.block) - 1);
        // A view that would show empty space below the end shows the end instead.
        qint64 shown = rowsOf(topRow.block) - topRow.line;
        for (qsizetype b = topRow.block + 1; shown < visibleRows && b < store.blockCount(); ++b)
            shown += rowsOf(b);
        if (shown < visibleRows && (topRow.block > 0 || topRow.line > 0))
            followingEnd = true;
    }
    if (followingEnd) {
        qint64 needed = visibleRows;
        qsizetype b = store.blockCount() - 1;
        while (true) {
            const int count = rowsOf(b);
            if (count >= needed || b == 0) {
                topRow = {b, int(std::max<qint64>(0, count - needed))};
                break;
            }
            needed -= count;
            --b;
        }
    }
}

TextRowLayout::Row TextRowLayout::topShowing(Row row, int visibleRows)
{
    if (row.isBefore(topRow))
        return row;
    if (!wrapping)
        return row.block >= topRow.block + visibleRows ? moveRows(row, -(visibleRows - 1)) : topRow;
    Row walk = topRow;
    for (int i = 0; i < visibleRows; ++i) {
        if (walk == row)
            return topRow;
        walk = moveRows(walk, 1);
    }
    return moveRows(row, -(visibleRows - 1));
}
