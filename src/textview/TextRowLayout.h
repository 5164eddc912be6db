#pragma once

#include "textview/OutputTextStore.h"

#include <QFont>
#include <QList>
#include <QString>

#include <memory>
#include <unordered_map>

class QPaintDevice;
class QTextLayout;

// The rows a text is shown in: each block of a store laid out at the width it is shown at, or
// on one row when lines are not wrapped, and which row is the first in view. Only the blocks
// asked for are laid out; the others count the rows their length would take in characters of
// average width, so that a text of any size costs the same per row shown. Maps positions of
// the store to rows and to places along a row, and back.
class TextRowLayout
{
public:
    // A row of the text: a block and a line of its layout.
    struct Row
    {
        qsizetype block = 0;
        int line = 0;

        bool operator==(const Row &) const = default;
        bool isBefore(const Row &other) const
        {
            return block < other.block || (block == other.block && line < other.line);
        }
    };

    // What the rows are shown on. It is asked each time rows are laid out, so that a new width
    // takes effect with the next row asked for.
    class Surface
    {
    public:
        virtual ~Surface() = default;
        virtual int textWidth() const = 0;
        virtual int rowHeight() const = 0;
        virtual QFont textFont() const = 0;
        // The device the text is drawn on, for its resolution; none for the screen's.
        virtual QPaintDevice *layoutDevice() const { return nullptr; }
        // A row wider or longer than any measured before was laid out (only without wrapping).
        virtual void contentWidthChanged() {}
    };

    TextRowLayout(const OutputTextStore &store, Surface &surface);
    ~TextRowLayout();
    TextRowLayout(const TextRowLayout &) = delete;
    TextRowLayout &operator=(const TextRowLayout &) = delete;

    bool isWrapping() const { return wrapping; }
    void setWrapping(bool on);

    // Counts every block's rows afresh at the present width; laid out blocks are laid out
    // again when they are asked for.
    void rebuild();
    // After the text was emptied or the font changed: no row is measured, and the rows are
    // counted afresh.
    void forgetMeasures();
    // The store grew at its end; lastBefore was its last block before.
    void textAppended(qsizetype lastBefore);
    // The store's blocks from first to last were replaced; it had blocksBefore blocks.
    void textReplaced(qsizetype firstBlock, qsizetype lastBlock, qsizetype blocksBefore);

    // Text being composed by an input method, shown at a position as if it were there.
    void setPreedit(qint64 position, const QString &text);
    // The block is laid out again when it is next asked for.
    void forgetLayout(qsizetype block);

    QTextLayout &layoutOf(qsizetype block);
    int rowsOf(qsizetype block);
    qint64 rowCount() const { return totalRows; }
    qint64 rowsBefore(qsizetype block) const;
    qint64 indexOf(Row row) const { return rowsBefore(row.block) + row.line; }
    // The row with that index from the top of the text; the last one beyond the end.
    Row rowAt(qint64 index) const;
    Row rowOf(qint64 position);
    // Up to count rows further on (back when negative), stopping at the first and the last.
    Row moveRows(Row row, qint64 count);

    // Where a position is along its row, and the position nearest to a place along a row.
    qreal xOf(Row row, qint64 position);
    qint64 positionAt(Row row, qreal x);
    // Where the row that holds the position starts, and where it ends: a wrapped row ends
    // before the blank it wrapped at.
    qint64 rowStart(qint64 position);
    qint64 rowEnd(qint64 position);

    // How wide the rows are, without wrapping: the widest laid out so far, or the longest
    // block in characters as wide as those of the longest row laid out, whichever is more, so
    // that the width needs no layout of them all.
    qreal contentWidth() const;
    qreal averageCharWidth() const { return averageWidth; }

    // The first row in view, or the end of the text kept in view.
    Row top() const { return topRow; }
    bool isFollowingEnd() const { return followingEnd; }
    void setTop(Row row);
    void setFollowingEnd(bool on) { followingEnd = on; }
    // Takes the first row in view from a scroll position in rows.
    void scrollTo(qint64 index);
    // Puts the first row where it can be with so many rows in view: within the text, and
    // showing the end rather than empty space below it.
    void resolveTop(int visibleRows);
    // The first row in view that shows the row, scrolling as little as it can: the present one
    // when the row is in view already.
    Row topShowing(Row row, int visibleRows);
    // Drops the layouts of blocks far from view once they hold much.
    void trim(int visibleRows);

private:
    int estimatedRows(qsizetype block) const;
    void setRows(qsizetype block, int rows);
    void measureRow(qsizetype length, qreal width);

    const OutputTextStore &store;
    Surface &surface;

    // Row counts per block: exact for blocks laid out at the present width, estimated from
    // their length for the others, with their running sums in a Fenwick tree. Without
    // wrapping every block is one row and these stay empty.
    QList<qint32> rows;
    QList<qint64> rowSums;
    qint64 totalRows = 0;
    int layoutWidth = -1;
    qreal averageWidth = 8;
    qreal widestRow = 0;
    qsizetype measuredLength = 0;
    qreal measuredWidth = 0;
    bool wrapping = true;

    std::unordered_map<qsizetype, std::unique_ptr<QTextLayout>> layouts;
    qint64 preeditPosition = 0;
    QString preedit;

    Row topRow;
    bool followingEnd = true;
};
