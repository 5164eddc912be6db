#pragma once

#include "app/OutputTextStore.h"

#include <QAbstractScrollArea>
#include <QTimer>

#include <memory>
#include <unordered_map>

class QTextLayout;

// A read-only view of a growing text that costs the same per character whatever the length
// of its lines: it keeps the text in a store of its own and lays out only the blocks it
// shows, wrapped at its width. It follows the end of the text while the end is in view. The
// user scrolls, selects with mouse and keyboard, and copies exactly what was selected; wrapped
// rows add no line breaks.
class OutputTextView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit OutputTextView(QWidget *parent = nullptr);
    ~OutputTextView() override;

    void appendText(QStringView text);
    void setPlainText(const QString &text);
    void clear();

    const OutputTextStore &store() const { return textStore; }
    // The whole text, each line break as one LF.
    QString toPlainText() const { return textStore.plainText(); }
    qint64 characterCount() const { return textStore.size(); }
    bool isReadOnly() const { return true; }

    bool hasSelection() const { return anchor != caret; }
    qint64 selectionStart() const { return std::min(anchor, caret); }
    qint64 selectionEnd() const { return std::max(anchor, caret); }
    qint64 cursorPosition() const { return caret; }
    QString selectedText() const;
    // Selects from anchor to position; the caret is at position.
    void select(qint64 anchorPosition, qint64 position);
    void setCursorPosition(qint64 position);

    // The position nearest to a point of the viewport.
    qint64 positionAt(const QPoint &point);
    // Where a position is drawn in the viewport: a caret-wide rectangle, or an empty one when
    // the position is not in the window.
    QRect positionRect(qint64 position);
    // Whether the view keeps the end of the text in view as text arrives.
    bool isFollowingEnd() const { return followingEnd; }
    void scrollToEnd();
    // Scrolls as little as needed to show the position.
    void ensureVisible(qint64 position);

public slots:
    void copy();
    void selectAll();
    // The view is read-only: these change nothing. The edit commands reach them all the same.
    void cut() {}
    void paste() {}
    void undo() {}

signals:
    void selectionChanged();
    // The text grew or was emptied.
    void textChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool event(QEvent *event) override;

private:
    // A row of the wrapped text: a block and a line of its layout.
    struct Row
    {
        qsizetype block = 0;
        int line = 0;
    };

    QTextLayout &layoutOf(qsizetype block);
    int rowsOf(qsizetype block);
    int estimatedRows(qsizetype block) const;
    void setRows(qsizetype block, int rows);
    qint64 rowsBefore(qsizetype block) const;
    qsizetype blockOfRow(qint64 row, qint64 *rowInBlock) const;
    void rebuildRows();
    void forgetLayouts();
    void trimLayouts();
    int textWidth() const;
    int rowHeight() const;
    int visibleRows() const;

    Row rowOf(qint64 position);
    Row moveRows(Row row, qint64 count);
    void resolveTop();
    void setTop(Row row);
    void syncScrollBar();
    void scheduleUpdate();

    qint64 lineStartOf(qint64 position) const;
    qint64 moveCaret(int key, Qt::KeyboardModifiers modifiers);
    void moveCaretTo(qint64 position, bool keepAnchor);
    void selectWordAt(qint64 position);
    void dragTo(const QPoint &point);
    void autoScroll();
    void publishSelection();
    void notifyInserted(qint64 at, qsizetype length);

    OutputTextStore textStore;

    // Row counts per block: exact for blocks laid out at the present width, estimated from
    // their length for the others, with their running sums in a Fenwick tree.
    QList<qint32> rows;
    QList<qint64> rowSums;
    qint64 totalRows = 0;
    int layoutWidth = -1;
    qreal averageCharWidth = 8;

    std::unordered_map<qsizetype, std::unique_ptr<QTextLayout>> layouts;

    Row top;
    bool followingEnd = true;
    bool syncingBar = false;

    qint64 anchor = 0;
    qint64 caret = 0;
    bool dragging = false;
    QPoint dragPoint;
    QTimer dragScroll;
};
