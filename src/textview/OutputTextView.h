#pragma once

#include "textview/EditHistory.h"
#include "textview/OutputTextStore.h"
#include "textview/TextStoreFile.h"

#include <QAbstractScrollArea>
#include <QTimer>

#include <memory>
#include <unordered_map>

class QTextLayout;

// A view of a text of any size that costs the same per character whatever the length of its
// lines: it keeps the text in a store of its own and lays out only the blocks it shows. It
// wraps at its width, or shows each block on one row with a horizontal scroll bar. It follows
// the end of the text while the end is in view. The user scrolls, selects with mouse and
// keyboard, and copies exactly what was selected; wrapped rows add no line breaks. Made
// editable, it takes typing, input methods, cut and paste, with undo and redo; each line keeps
// the line end it came with, and lines the user starts take the text's most common one.
class OutputTextView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit OutputTextView(QWidget *parent = nullptr);
    ~OutputTextView() override;

    void appendText(QStringView text);
    void setPlainText(const QString &text);
    // Shows a file's bytes from the beginning; what they were decoded as gives them back.
    TextFileForm setFileBytes(const QByteArray &bytes);
    // The same straight from an open file, however large; on a failure the view keeps the
    // text it had.
    TextStoreFile::FileLoad loadFile(QIODevice &file, bool keepByteOrderMark = false);
    void clear();

    const OutputTextStore &store() const { return textStore; }
    // The whole text, each line break as one LF.
    QString toPlainText() const { return textStore.plainText(); }
    qint64 characterCount() const { return textStore.size(); }

    bool isReadOnly() const { return readOnly; }
    void setReadOnly(bool on);
    bool lineWrapping() const { return wrapping; }
    void setLineWrapping(bool on);

    bool hasSelection() const { return anchor != caret; }
    qint64 selectionStart() const { return std::min(anchor, caret); }
    qint64 selectionEnd() const { return std::max(anchor, caret); }
    qint64 cursorPosition() const { return caret; }
    QString selectedText() const;
    // Selects from anchor to position; the caret is at position.
    void select(qint64 anchorPosition, qint64 position);
    void setCursorPosition(qint64 position);
    // Puts text, whose line breaks take the text's common line end, in place of the
    // characters from one position to another, as the user's edit that undo takes back.
    // Nothing happens in a read-only view.
    void replaceText(qint64 from, qint64 to, const QString &text);

    bool isUndoAvailable() const { return history.canUndo(); }
    bool isRedoAvailable() const { return history.canRedo(); }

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

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

public slots:
    void copy();
    void selectAll();
    // These change nothing while the view is read-only.
    void cut();
    void paste();
    void undo();
    void redo();

signals:
    void selectionChanged();
    // The text grew, was emptied, replaced or edited.
    void textChanged();
    // The user changed the text: typing, cut, paste, undo, redo or an assistive tool.
    void edited();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool event(QEvent *event) override;

private:
    // A row of the text: a block and a line of its layout.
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
    int horizontalOffset() const;

    Row rowOf(qint64 position);
    Row moveRows(Row row, qint64 count);
    void resolveTop();
    void setTop(Row row);
    void syncScrollBar();
    void syncHorizontalBar();
    void measureRow(qsizetype length, qreal width);
    void ensureColumnVisible(qint64 position);
    void scheduleUpdate();
    void textReset();

    qint64 moveCaret(int key, Qt::KeyboardModifiers modifiers);
    qint64 lineStart(qsizetype block) const;
    qint64 lineEnd(qsizetype block) const;
    void moveCaretTo(qint64 position, bool keepAnchor);
    void selectWordAt(qint64 position);
    void dragTo(const QPoint &point);
    void autoScroll();
    QPoint dragDistance() const;
    void publishSelection();
    void notifyInserted(qint64 at, qsizetype length);

    bool editByKey(QKeyEvent *event);
    qint64 deletionEnd(int key, Qt::KeyboardModifiers modifiers);
    void typeText(const QString &text, bool typed);
    void applyEdit(qint64 from, qint64 to, const QString &raw, bool typed);
    void changeText(qint64 from, qint64 to, const QString &raw);
    void afterUserEdit();

    OutputTextStore textStore;

    // Row counts per block: exact for blocks laid out at the present width, estimated from
    // their length for the others, with their running sums in a Fenwick tree. Without
    // wrapping every block is one row and these stay empty.
    QList<qint32> rows;
    QList<qint64> rowSums;
    qint64 totalRows = 0;
    int layoutWidth = -1;
    qreal averageCharWidth = 8;
    qreal widestRow = 0;
    qsizetype measuredLength = 0;
    qreal measuredWidth = 0;

    std::unordered_map<qsizetype, std::unique_ptr<QTextLayout>> layouts;

    Row top;
    bool followingEnd = true;
    bool syncingBar = false;
    bool readOnly = true;
    bool wrapping = true;

    qint64 anchor = 0;
    qint64 caret = 0;
    bool dragging = false;
    QPoint dragPoint;
    QTimer dragScroll;

    OutputTextStore::LineEnd typedLineEnd = OutputTextStore::LineEnd::CrLf;
    EditHistory history;
    QString preedit;
    int preeditCursor = 0;
};
