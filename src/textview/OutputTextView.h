#pragma once

#include "textview/OutputTextStore.h"
#include "textview/TextEditController.h"
#include "textview/TextRowLayout.h"
#include "textview/TextStoreFile.h"

#include <QAbstractScrollArea>
#include <QTimer>

// A view of a text of any size that costs the same per character whatever the length of its
// lines: it keeps the text in a store of its own and lays out only the blocks it shows. It
// wraps at its width, or shows each block on one row with a horizontal scroll bar. It follows
// the end of the text while the end is in view. The user scrolls, selects with mouse and
// keyboard, and copies exactly what was selected; wrapped rows add no line breaks. Made
// editable, it takes typing, input methods, cut and paste, with undo and redo; each line keeps
// the line end it came with, and lines the user starts take the text's most common one.
class OutputTextView : public QAbstractScrollArea, private TextRowLayout::Surface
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

    bool isReadOnly() const { return editing.isReadOnly(); }
    void setReadOnly(bool on);
    bool lineWrapping() const { return rowLayout.isWrapping(); }
    void setLineWrapping(bool on);

    bool hasSelection() const { return editing.hasSelection(); }
    qint64 selectionStart() const { return editing.selectionStart(); }
    qint64 selectionEnd() const { return editing.selectionEnd(); }
    qint64 cursorPosition() const { return editing.caret(); }
    QString selectedText() const { return editing.selectedText(); }
    // Selects from anchor to position; the caret is at position.
    void select(qint64 anchorPosition, qint64 position);
    void setCursorPosition(qint64 position);
    // Puts text, whose line breaks take the text's common line end, in place of the
    // characters from one position to another, as the user's edit that undo takes back.
    // Nothing happens in a read-only view.
    void replaceText(qint64 from, qint64 to, const QString &text);

    bool isUndoAvailable() const { return editing.isUndoAvailable(); }
    bool isRedoAvailable() const { return editing.isRedoAvailable(); }

    // The position nearest to a point of the viewport.
    qint64 positionAt(const QPoint &point);
    // Where a position is drawn in the viewport: a caret-wide rectangle, or an empty one when
    // the position is not in the window.
    QRect positionRect(qint64 position);
    // Whether the view keeps the end of the text in view as text arrives.
    bool isFollowingEnd() const { return rowLayout.isFollowingEnd(); }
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
    using Row = TextRowLayout::Row;

    // The surface the rows are laid out on.
    int textWidth() const override;
    int rowHeight() const override;
    QFont textFont() const override;
    QPaintDevice *layoutDevice() const override;
    void contentWidthChanged() override;

    int visibleRows() const;
    int horizontalOffset() const;
    void resolveTop();
    void setTop(Row row);
    void syncScrollBar();
    void syncHorizontalBar();
    void ensureColumnVisible(qint64 position);
    void scheduleUpdate();
    void textReset();

    void moveCaretTo(qint64 position, bool keepAnchor);
    void dragTo(const QPoint &point);
    void autoScroll();
    QPoint dragDistance() const;
    void notifyInserted(qint64 at, qsizetype length);
    void noteReplacement(qint64 from, qint64 to);
    void notifyReplaced(qint64 from, qint64 to);

    bool editByKey(QKeyEvent *event);
    void afterUserEdit();

    OutputTextStore textStore;
    TextRowLayout rowLayout;
    TextEditController editing;

    bool syncingBar = false;
    bool dragging = false;
    QPoint dragPoint;
    QTimer dragScroll;
    // What an edit replaces, kept for assistive tools while they listen.
    bool replacementNoted = false;
    QString replacedText;
};
