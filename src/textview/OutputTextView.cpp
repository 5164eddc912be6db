#include "textview/OutputTextView.h"

#include "textview/OutputTextAccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>

#include <algorithm>

namespace {

// The margin around the text, as Qt's own text views have it.
constexpr int margin = 4;
// Ctrl+Insert is tested by hand, so it copies whatever bindings the platform lists for Copy.
bool isCopyKey(const QKeyEvent *event)
{
    return event->matches(QKeySequence::Copy) ||
           (event->key() == Qt::Key_Insert && event->modifiers() == Qt::ControlModifier);
}

bool isNavigationKey(int key)
{
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

// Alt+Backspace is also a Backspace, so editByKey() has to ask this before it looks at plain
// deletion keys.
bool isUndoKey(const QKeyEvent *event)
{
    return event->matches(QKeySequence::Undo) ||
           (event->key() == Qt::Key_Backspace && event->modifiers() == Qt::AltModifier);
}

// Used to claim keys from the window's shortcuts in event(); what each key then does is decided in
// editByKey().
bool isEditKey(const QKeyEvent *event)
{
    return isUndoKey(event) || event->matches(QKeySequence::Redo) ||
           event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Paste) ||
           event->matches(QKeySequence::DeleteStartOfWord) ||
           event->matches(QKeySequence::DeleteEndOfWord) || event->key() == Qt::Key_Backspace ||
           event->key() == Qt::Key_Delete;
}

// Text that a key types: printable characters and tabs, never a shortcut's letter.
bool isTypedText(const QKeyEvent *event)
{
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    // Ctrl with a letter is a shortcut, but Ctrl together with Alt has to pass, because Windows
    // reports AltGr that way and many keyboard layouts need it for ordinary characters.
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if ((modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier))
        return false;
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c == u'\t' || (c.category() != QChar::Other_Control && c != u'\x7f');
    });
}

} // namespace

OutputTextView::OutputTextView(QWidget *parent)
    : QAbstractScrollArea(parent)
    , rowLayout(textStore, *this)
    , editing(textStore, rowLayout)
{
    OutputTextAccessible::install();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    dragScroll.setInterval(50);
    connect(&dragScroll, &QTimer::timeout, this, &OutputTextView::autoScroll);
    connect(&editing, &TextEditController::textAboutToBeReplaced, this,
            &OutputTextView::noteReplacement);
    connect(&editing, &TextEditController::textReplaced, this, &OutputTextView::notifyReplaced);
    // The scroll bars' settings above may have changed the viewport's width.
    rowLayout.rebuild();
}

OutputTextView::~OutputTextView() = default;

void OutputTextView::setReadOnly(bool on)
{
    editing.setReadOnly(on);
    setAttribute(Qt::WA_InputMethodEnabled, !on);
    scheduleUpdate();
}

// Without wrapping a row is as wide as its block, and a horizontal scroll bar shows the rest.
void OutputTextView::setLineWrapping(bool on)
{
    if (rowLayout.isWrapping() == on)
        return;
    setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    horizontalScrollBar()->setValue(0);
    rowLayout.setWrapping(on);
    resolveTop();
    scheduleUpdate();
}

void OutputTextView::appendText(QStringView added)
{
    if (added.isEmpty())
        return;
    const qint64 at = textStore.size();
    const qsizetype lastBefore = textStore.blockCount() - 1;
    textStore.append(added);
    rowLayout.textAppended(lastBefore);
    syncScrollBar();
    notifyInserted(at, textStore.size() - at);
    scheduleUpdate();
    emit textChanged();
}

// A text shown whole, such as a file's, is shown from its beginning.
void OutputTextView::setPlainText(const QString &newText)
{
    // Clearing emits textChanged, and appending a text that is not empty emits it again.
    // textReset() has to come last, because clear() sets followingEnd and the view would otherwise
    // open at the end.
    clear();
    appendText(newText);
    textReset();
}

TextFileForm OutputTextView::setFileBytes(const QByteArray &bytes)
{
    clear();
    const TextFileForm form = TextStoreFile::load(textStore, bytes);
    rowLayout.rebuild();
    textReset();
    notifyInserted(0, textStore.size());
    emit textChanged();
    return form;
}

TextStoreFile::FileLoad OutputTextView::loadFile(QIODevice &file, bool keepByteOrderMark)
{
    OutputTextStore loaded;
    const TextStoreFile::FileLoad result = TextStoreFile::loadFile(loaded, file, keepByteOrderMark);
    if (result.status != TextStoreFile::LoadStatus::Ok)
        return result;
    clear();
    textStore = std::move(loaded);
    rowLayout.rebuild();
    textReset();
    notifyInserted(0, textStore.size());
    emit textChanged();
    return result;
}

// After a new text: shown from the top, with nothing to undo.
void OutputTextView::textReset()
{
    rowLayout.setTop(Row());
    editing.textReset();
    syncScrollBar();
    scheduleUpdate();
}

void OutputTextView::clear()
{
    textStore.clear();
    editing.textCleared();
    rowLayout.setTop(Row());
    rowLayout.setFollowingEnd(true);
    rowLayout.forgetMeasures();
    syncScrollBar();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::TextUpdated);
        QAccessible::updateAccessibility(&event);
    }
    scheduleUpdate();
    emit selectionChanged();
    emit textChanged();
}

void OutputTextView::select(qint64 anchorPosition, qint64 position)
{
    editing.select(anchorPosition, position);
    scheduleUpdate();
    emit selectionChanged();
}

void OutputTextView::setCursorPosition(qint64 position)
{
    select(position, position);
}

void OutputTextView::copy()
{
    editing.copy();
}

void OutputTextView::selectAll()
{
    select(0, textStore.size());
    editing.publishSelection();
}

// ---- editing

void OutputTextView::cut()
{
    if (editing.cut())
        afterUserEdit();
}

void OutputTextView::paste()
{
    if (editing.paste())
        afterUserEdit();
}

void OutputTextView::undo()
{
    if (editing.undo())
        afterUserEdit();
}

void OutputTextView::redo()
{
    if (editing.redo())
        afterUserEdit();
}

void OutputTextView::replaceText(qint64 from, qint64 to, const QString &text)
{
    if (editing.replaceText(from, to, text))
        afterUserEdit();
}

// Assistive tools hear what an edit replaced and what replaced it.
void OutputTextView::noteReplacement(qint64 from, qint64 to)
{
    replacementNoted = QAccessible::isActive();
    replacedText = replacementNoted ? textStore.text(from, to) : QString();
}

void OutputTextView::notifyReplaced(qint64 from, qint64 to)
{
    if (!replacementNoted)
        return;
    QAccessibleTextUpdateEvent event(this, int(from), replacedText, textStore.text(from, to));
    QAccessible::updateAccessibility(&event);
    replacementNoted = false;
    replacedText.clear();
}

void OutputTextView::afterUserEdit()
{
    syncScrollBar();
    ensureVisible(editing.caret());
    scheduleUpdate();
    emit selectionChanged();
    emit textChanged();
    emit edited();
}

bool OutputTextView::editByKey(QKeyEvent *event)
{
    if (isUndoKey(event)) {
        undo();
        return true;
    }
    if (event->matches(QKeySequence::Redo)) {
        redo();
        return true;
    }
    if (event->matches(QKeySequence::Cut)) {
        cut();
        return true;
    }
    if (event->matches(QKeySequence::Paste)) {
        paste();
        return true;
    }
    const int key = event->key();
    bool changed = false;
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete)
        changed = editing.deleteByKey(key, event->modifiers());
    else if (key == Qt::Key_Return || key == Qt::Key_Enter)
        changed = editing.typeText(QStringLiteral("\n"), false);
    else if (isTypedText(event))
        changed = editing.typeText(event->text(), true);
    else
        return false;
    if (changed)
        afterUserEdit();
    return true;
}

void OutputTextView::inputMethodEvent(QInputMethodEvent *event)
{
    if (isReadOnly()) {
        event->ignore();
        return;
    }
    if (editing.commitInput(*event))
        afterUserEdit();
    editing.setPreedit(*event);
    scheduleUpdate();
    event->accept();
}

QVariant OutputTextView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    auto *self = const_cast<OutputTextView *>(this);
    const qint64 caret = editing.caret();
    const qsizetype b = textStore.blockAt(caret);
    const qint64 blockStart = textStore.block(b).start;
    switch (query) {
    case Qt::ImEnabled:
        return !isReadOnly();
    case Qt::ImCursorRectangle:
        return self->positionRect(caret);
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        return int(caret - blockStart);
    case Qt::ImAnchorPosition:
        return int(std::clamp<qint64>(editing.anchor() - blockStart, 0, textStore.block(b).length));
    case Qt::ImSurroundingText:
        return textStore.blockText(b).toString();
    case Qt::ImCurrentSelection:
        return textStore.text(std::max(selectionStart(), blockStart),
                              std::min(selectionEnd(), blockStart + textStore.block(b).length));
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// ---- rows

int OutputTextView::textWidth() const
{
    return std::max(1, viewport()->width() - 2 * margin);
}

// All rows have this one height, which lets rows be turned into pixels by multiplication. The
// lower bound of 1 keeps the divisions by it valid.
int OutputTextView::rowHeight() const
{
    return std::max(1, fontMetrics().lineSpacing());
}

QFont OutputTextView::textFont() const
{
    return font();
}

QPaintDevice *OutputTextView::layoutDevice() const
{
    return viewport();
}

void OutputTextView::contentWidthChanged()
{
    syncHorizontalBar();
}

// Counts whole rows only, and at least one, so that paging moves even in a very low viewport.
int OutputTextView::visibleRows() const
{
    return std::max(1, (viewport()->height() - 2 * margin) / rowHeight());
}

int OutputTextView::horizontalOffset() const
{
    return lineWrapping() ? 0 : horizontalScrollBar()->value();
}

// Lays out what is in view and puts the top row where the scroll position says.
void OutputTextView::resolveTop()
{
    rowLayout.resolveTop(visibleRows());
    syncScrollBar();
}

void OutputTextView::setTop(Row row)
{
    rowLayout.setTop(row);
    resolveTop();
    if (!rowLayout.isFollowingEnd() &&
        verticalScrollBar()->value() >= verticalScrollBar()->maximum())
        rowLayout.setFollowingEnd(true);
    scheduleUpdate();
}

void OutputTextView::syncScrollBar()
{
    QScrollBar *bar = verticalScrollBar();
    const int page = visibleRows();
    const int maximum = int(std::clamp<qint64>(rowLayout.rowCount() - page, 0, INT_MAX));
    const qint64 value = rowLayout.isFollowingEnd() ? maximum : rowLayout.indexOf(rowLayout.top());
    syncingBar = true;
    bar->setRange(0, maximum);
    bar->setPageStep(page);
    bar->setSingleStep(1);
    bar->setValue(int(std::min<qint64>(value, maximum)));
    syncingBar = false;
    syncHorizontalBar();
}

void OutputTextView::syncHorizontalBar()
{
    if (lineWrapping())
        return;
    const int content = int(std::min<qreal>(rowLayout.contentWidth() + 2 * margin, INT_MAX));
    QScrollBar *bar = horizontalScrollBar();
    bar->setRange(0, std::max(0, content - viewport()->width()));
    bar->setPageStep(viewport()->width());
    bar->setSingleStep(std::max(1, int(rowLayout.averageCharWidth() * 2)));
}

void OutputTextView::scrollContentsBy(int dx, int)
{
    if (syncingBar)
        return;
    if (dx != 0) {
        scheduleUpdate();
        return;
    }
    QScrollBar *bar = verticalScrollBar();
    if (bar->value() >= bar->maximum())
        rowLayout.setFollowingEnd(true);
    else
        rowLayout.scrollTo(bar->value());
    scheduleUpdate();
}

void OutputTextView::scrollToEnd()
{
    rowLayout.setFollowingEnd(true);
    syncScrollBar();
    scheduleUpdate();
}

void OutputTextView::ensureVisible(qint64 position)
{
    resolveTop();
    ensureColumnVisible(position);
    const Row top = rowLayout.topShowing(rowLayout.rowOf(position), visibleRows());
    if (top != rowLayout.top())
        setTop(top);
}

// Without wrapping, scrolls sideways as little as needed to show the position.
void OutputTextView::ensureColumnVisible(qint64 position)
{
    if (lineWrapping())
        return;
    const int x = int(rowLayout.xOf(Row{textStore.blockAt(position), 0}, position));
    QScrollBar *bar = horizontalScrollBar();
    const int width = textWidth();
    if (x < bar->value())
        bar->setValue(std::max(0, x - width / 4));
    else if (x >= bar->value() + width - 1)
        bar->setValue(x - width + width / 4);
}

QRect OutputTextView::positionRect(qint64 position)
{
    resolveTop();
    position = std::clamp<qint64>(position, 0, textStore.size());
    const Row row = rowLayout.rowOf(position);
    const Row top = rowLayout.top();
    if (row.isBefore(top))
        return QRect();
    qint64 y = margin + qint64(row.line - top.line) * rowHeight();
    if (lineWrapping()) {
        for (qsizetype b = top.block; b < row.block && y < viewport()->height(); ++b)
            y += qint64(rowLayout.rowsOf(b)) * rowHeight();
    } else {
        y += qint64(row.block - top.block) * rowHeight();
    }
    if (y >= viewport()->height())
        return QRect();
    const qreal x = rowLayout.xOf(row, position);
    return QRect(margin + int(x) - horizontalOffset(), int(y), 1, rowHeight());
}

qint64 OutputTextView::positionAt(const QPoint &point)
{
    resolveTop();
    const int y = point.y() - margin;
    const qint64 offset = y < 0 ? -((-y + rowHeight() - 1) / rowHeight()) : y / rowHeight();
    return rowLayout.positionAt(rowLayout.moveRows(rowLayout.top(), offset),
                                point.x() - margin + horizontalOffset());
}

// ---- painting

void OutputTextView::scheduleUpdate()
{
    // Only asks for a repaint, and Qt merges such requests. The layout work waits for resolveTop()
    // in paintEvent().
    viewport()->update();
}

void OutputTextView::paintEvent(QPaintEvent *)
{
    resolveTop();
    QPainter painter(viewport());
    // The row above the top one would show in the margin.
    const QRect textArea = viewport()->rect().adjusted(0, margin, 0, 0);
    painter.setClipRect(textArea);
    painter.setPen(palette().color(QPalette::Text));
    QTextCharFormat selected;
    selected.setBackground(palette().brush(QPalette::Highlight));
    selected.setForeground(palette().brush(QPalette::HighlightedText));
    const bool showCaret = hasFocus();
    const qint64 caret = editing.caret();
    const qsizetype caretBlock = textStore.blockAt(caret);
    const int height = viewport()->height();
    const int x = margin - horizontalOffset();
    const Row top = rowLayout.top();
    qreal y = margin - qreal(top.line) * rowHeight();
    for (qsizetype b = top.block; b < textStore.blockCount() && y < height; ++b) {
        QTextLayout &blockLayout = rowLayout.layoutOf(b);
        const OutputTextStore::Block block = textStore.block(b);
        const QPointF origin(x, y);
        QList<QTextLayout::FormatRange> selections;
        const qint64 from = std::max(selectionStart(), block.start);
        const qint64 to = std::min(selectionEnd(), block.start + block.length);
        if (from < to)
            selections.append({int(from - block.start), int(to - from), selected});
        blockLayout.draw(&painter, origin, selections, textArea);
        if (showCaret && caretBlock == b) {
            const int at = int(caret - block.start) +
                           (editing.preedit().isEmpty() ? 0 : editing.preeditCursor());
            blockLayout.drawCursor(&painter, origin, at, isReadOnly() ? 1 : 2);
        }
        y += qreal(rowLayout.rowsOf(b)) * rowHeight();
    }
    rowLayout.trim(visibleRows());
}

void OutputTextView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    resolveTop();
}

void OutputTextView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        rowLayout.forgetMeasures();
        resolveTop();
        scheduleUpdate();
    }
}

void OutputTextView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    // The caret is painted only while the view has the focus, so gaining or losing it needs a
    // repaint.
    scheduleUpdate();
}

void OutputTextView::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    scheduleUpdate();
}

// ---- keyboard

bool OutputTextView::event(QEvent *event)
{
    // The view's own keys win over shortcuts of the window while it has the focus.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (isCopyKey(key) || key->matches(QKeySequence::SelectAll) ||
            isNavigationKey(key->key()) ||
            (!isReadOnly() && (isEditKey(key) || isTypedText(key)))) {
            event->accept();
            return true;
        }
    }
    // An editable view takes Tab as a character; Shift+Tab still leaves it.
    if (event->type() == QEvent::KeyPress && !isReadOnly()) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab && !(key->modifiers() & ~Qt::KeypadModifier)) {
            keyPressEvent(key);
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void OutputTextView::keyPressEvent(QKeyEvent *event)
{
    if (isCopyKey(event)) {
        copy();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    if (!isReadOnly() && editByKey(event))
        return;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const int key = event->key();
    if (!isNavigationKey(key)) {
        event->ignore();
        return;
    }
    // Ctrl with up and down scrolls without moving the caret.
    if ((modifiers & Qt::ControlModifier) && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        verticalScrollBar()->triggerAction(key == Qt::Key_Up ? QScrollBar::SliderSingleStepSub
                                                             : QScrollBar::SliderSingleStepAdd);
        return;
    }
    const bool extend = modifiers & Qt::ShiftModifier;
    // A caret scrolled out of sight comes back into view before it moves, so that the keys
    // scroll from what the user sees.
    if (!extend && !positionRect(editing.caret()).isValid() && key != Qt::Key_Home &&
        key != Qt::Key_End) {
        const bool down = key == Qt::Key_Down || key == Qt::Key_PageDown || key == Qt::Key_Right;
        editing.placeCaret(
            positionAt(QPoint(margin, down ? viewport()->height() - margin - 1 : margin)));
    }
    const int page = visibleRows();
    const qint64 target = editing.positionAfterKey(editing.caret(), key, modifiers, page);
    if (key == Qt::Key_PageUp || key == Qt::Key_PageDown)
        setTop(rowLayout.moveRows(rowLayout.top(), key == Qt::Key_PageUp ? -page : page));
    moveCaretTo(target, extend);
    if (key == Qt::Key_End && (modifiers & Qt::ControlModifier))
        scrollToEnd();
}

void OutputTextView::moveCaretTo(qint64 position, bool keepAnchor)
{
    editing.moveCaretTo(position, keepAnchor);
    ensureVisible(editing.caret());
    if (QAccessible::isActive()) {
        QAccessibleTextCursorEvent event(this, int(editing.caret()));
        QAccessible::updateAccessibility(&event);
    }
    scheduleUpdate();
    emit selectionChanged();
    if (keepAnchor)
        editing.publishSelection();
}

// ---- mouse

void OutputTextView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    editing.moveCaretTo(positionAt(event->position().toPoint()),
                        event->modifiers() & Qt::ShiftModifier);
    dragging = true;
    scheduleUpdate();
    emit selectionChanged();
}

void OutputTextView::mouseMoveEvent(QMouseEvent *event)
{
    if (!dragging)
        return;
    // Has to come before dragDistance(), which reads the point stored here. Beyond an edge the
    // timer takes over, since a mouse held still sends no more moves.
    dragTo(event->position().toPoint());
    if (dragDistance() != QPoint())
        dragScroll.start();
    else
        dragScroll.stop();
}

// How far the mouse is beyond the edges of the viewport; sideways only without wrapping.
QPoint OutputTextView::dragDistance() const
{
    const QRect area = viewport()->rect();
    const int y = dragPoint.y() < 0 ? dragPoint.y() : std::max(0, dragPoint.y() - area.bottom());
    int x = 0;
    if (!lineWrapping())
        x = dragPoint.x() < 0 ? dragPoint.x() : std::max(0, dragPoint.x() - area.right());
    return QPoint(x, y);
}

void OutputTextView::mouseReleaseEvent(QMouseEvent *event)
{
    // The middle button pastes the primary selection where the platform has one.
    if (event->button() == Qt::MiddleButton && !isReadOnly() &&
        QApplication::clipboard()->supportsSelection()) {
        const QString text = QApplication::clipboard()->text(QClipboard::Selection);
        if (!text.isEmpty()) {
            setCursorPosition(positionAt(event->position().toPoint()));
            if (editing.typeText(text, false))
                afterUserEdit();
        }
        return;
    }
    if (event->button() != Qt::LeftButton || !dragging)
        return;
    dragging = false;
    dragScroll.stop();
    editing.publishSelection();
}

void OutputTextView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const auto [from, to] = editing.wordAt(positionAt(event->position().toPoint()));
    select(from, to);
    dragging = false;
    editing.publishSelection();
}

void OutputTextView::dragTo(const QPoint &point)
{
    dragPoint = point;
    if (!editing.placeCaret(positionAt(point)))
        return;
    scheduleUpdate();
    emit selectionChanged();
}

// Dragging beyond the top or the bottom scrolls, faster the farther the mouse is.
void OutputTextView::autoScroll()
{
    const QPoint distance = dragDistance();
    if (!dragging || distance == QPoint()) {
        dragScroll.stop();
        return;
    }
    if (distance.y() != 0) {
        const qint64 count = std::clamp<qint64>(distance.y() / rowHeight(), -10, 10);
        setTop(
            rowLayout.moveRows(rowLayout.top(), count != 0 ? count : (distance.y() < 0 ? -1 : 1)));
    }
    if (distance.x() != 0) {
        QScrollBar *bar = horizontalScrollBar();
        bar->setValue(bar->value() + std::clamp(distance.x(), -10, 10) * bar->singleStep() / 2);
    }
    dragTo(dragPoint);
}

void OutputTextView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    const bool editable = !isReadOnly();
    if (editable) {
        QAction *undoAction = menu.addAction(tr("&Undo"), this, &OutputTextView::undo);
        undoAction->setShortcut(QKeySequence::Undo);
        undoAction->setEnabled(isUndoAvailable());
        QAction *redoAction = menu.addAction(tr("&Redo"), this, &OutputTextView::redo);
        redoAction->setShortcut(QKeySequence::Redo);
        redoAction->setEnabled(isRedoAvailable());
        menu.addSeparator();
        QAction *cutAction = menu.addAction(tr("Cu&t"), this, &OutputTextView::cut);
        cutAction->setShortcut(QKeySequence::Cut);
        cutAction->setEnabled(hasSelection());
    }
    QAction *copyAction = menu.addAction(tr("&Copy"), this, &OutputTextView::copy);
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setEnabled(hasSelection());
    if (editable) {
        QAction *pasteAction = menu.addAction(tr("&Paste"), this, &OutputTextView::paste);
        pasteAction->setShortcut(QKeySequence::Paste);
        pasteAction->setEnabled(!QApplication::clipboard()->text().isEmpty());
        QAction *deleteAction = menu.addAction(tr("Delete"), this, [this] {
            if (editing.deleteSelection())
                afterUserEdit();
        });
        deleteAction->setEnabled(hasSelection());
    }
    menu.addSeparator();
    QAction *all = menu.addAction(tr("Select All"), this, &OutputTextView::selectAll);
    all->setShortcut(QKeySequence::SelectAll);
    all->setEnabled(!textStore.isEmpty());
    menu.exec(event->globalPos());
}

void OutputTextView::notifyInserted(qint64 at, qsizetype length)
{
    // Checked first, so that the inserted text is not copied out of the store when no assistive
    // technology is listening.
    if (!QAccessible::isActive())
        return;
    QAccessibleTextInsertEvent event(this, int(at), textStore.text(at, at + length));
    QAccessible::updateAccessibility(&event);
}
