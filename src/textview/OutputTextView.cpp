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
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// The margin around the text, as Qt's own text views have it.
constexpr int margin = 4;
// Layouts kept for blocks out of view, so that scrolling back and forth lays out little again.
constexpr qsizetype spareLayouts = 64;
constexpr qint64 spareLayoutCharacters = 256 * 1024;

qint64 lowestBit(qint64 i)
{
    return i & -i;
}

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

bool isUndoKey(const QKeyEvent *event)
{
    return event->matches(QKeySequence::Undo) ||
           (event->key() == Qt::Key_Backspace && event->modifiers() == Qt::AltModifier);
}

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
    rebuildRows();
}

OutputTextView::~OutputTextView() = default;

void OutputTextView::setReadOnly(bool on)
{
    readOnly = on;
    setAttribute(Qt::WA_InputMethodEnabled, !on);
    if (on)
        preedit.clear();
    scheduleUpdate();
}

// Without wrapping a row is as wide as its block, and a horizontal scroll bar shows the rest.
void OutputTextView::setLineWrapping(bool on)
{
    if (wrapping == on)
        return;
    wrapping = on;
    setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    horizontalScrollBar()->setValue(0);
    rebuildRows();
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
    // The block that was open grew; those after it are new.
    layouts.erase(lastBefore);
    if (wrapping) {
        setRows(lastBefore, estimatedRows(lastBefore));
        for (qsizetype b = lastBefore + 1; b < textStore.blockCount(); ++b) {
            rows.append(0);
            const qint64 index = b + 1;
            rowSums.append(rowsBefore(b) - rowsBefore(index - lowestBit(index)));
            setRows(b, estimatedRows(b));
        }
    } else {
        totalRows = textStore.blockCount();
    }
    syncScrollBar();
    notifyInserted(at, textStore.size() - at);
    scheduleUpdate();
    emit textChanged();
}

// A text shown whole, such as a file's, is shown from its beginning.
void OutputTextView::setPlainText(const QString &newText)
{
    clear();
    appendText(newText);
    textReset();
}

TextFileForm OutputTextView::setFileBytes(const QByteArray &bytes)
{
    clear();
    const TextFileForm form = TextStoreFile::load(textStore, bytes);
    rebuildRows();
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
    rebuildRows();
    textReset();
    notifyInserted(0, textStore.size());
    emit textChanged();
    return result;
}

// After a new text: shown from the top, with nothing to undo.
void OutputTextView::textReset()
{
    top = Row();
    followingEnd = false;
    typedLineEnd = textStore.commonLineEnd();
    history.clear();
    syncScrollBar();
    scheduleUpdate();
}

void OutputTextView::clear()
{
    textStore.clear();
    anchor = caret = 0;
    top = Row();
    followingEnd = true;
    widestRow = 0;
    measuredLength = 0;
    measuredWidth = 0;
    history.clear();
    rebuildRows();
    syncScrollBar();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::TextUpdated);
        QAccessible::updateAccessibility(&event);
    }
    scheduleUpdate();
    emit selectionChanged();
    emit textChanged();
}

QString OutputTextView::selectedText() const
{
    return textStore.text(selectionStart(), selectionEnd());
}

void OutputTextView::select(qint64 anchorPosition, qint64 position)
{
    anchor = std::clamp<qint64>(anchorPosition, 0, textStore.size());
    caret = std::clamp<qint64>(position, 0, textStore.size());
    history.breakTyping();
    scheduleUpdate();
    emit selectionChanged();
}

void OutputTextView::setCursorPosition(qint64 position)
{
    select(position, position);
}

void OutputTextView::copy()
{
    if (hasSelection())
        QApplication::clipboard()->setText(selectedText());
}

void OutputTextView::selectAll()
{
    select(0, textStore.size());
    publishSelection();
}

// ---- editing

void OutputTextView::cut()
{
    if (readOnly || !hasSelection())
        return;
    copy();
    applyEdit(selectionStart(), selectionEnd(), QString(), false);
}

void OutputTextView::paste()
{
    if (readOnly)
        return;
    const QString pasted = QApplication::clipboard()->text();
    if (!pasted.isEmpty())
        typeText(pasted, false);
}

void OutputTextView::undo()
{
    if (readOnly || !history.canUndo())
        return;
    const EditHistory::Edit &edit = history.undo();
    changeText(edit.at, edit.insertedEnd(), edit.removed);
    anchor = edit.anchorBefore;
    caret = edit.caretBefore;
    afterUserEdit();
}

void OutputTextView::redo()
{
    if (readOnly || !history.canRedo())
        return;
    const EditHistory::Edit &edit = history.redo();
    changeText(edit.at, edit.removedEnd(), edit.inserted);
    anchor = caret = edit.insertedEnd();
    afterUserEdit();
}

void OutputTextView::replaceText(qint64 from, qint64 to, const QString &text)
{
    if (readOnly)
        return;
    from = std::clamp<qint64>(from, 0, textStore.size());
    to = std::clamp<qint64>(to, from, textStore.size());
    applyEdit(from, to, EditHistory::withLineEnds(text, typedLineEnd), false);
}

void OutputTextView::typeText(const QString &text, bool typed)
{
    applyEdit(selectionStart(), selectionEnd(), EditHistory::withLineEnds(text, typedLineEnd),
              typed);
}

// Line breaks the user types or pastes take the text's common line end.
void OutputTextView::applyEdit(qint64 from, qint64 to, const QString &raw, bool typed)
{
    if (from == to && raw.isEmpty())
        return;
    history.record({from, textStore.rawText(from, to), raw, anchor, caret}, typed);
    changeText(from, to, raw);
    anchor = caret = from + EditHistory::positionsOf(raw);
    afterUserEdit();
}

void OutputTextView::changeText(qint64 from, qint64 to, const QString &raw)
{
    const bool accessible = QAccessible::isActive();
    const QString oldText = accessible ? textStore.text(from, to) : QString();
    const qsizetype blocksBefore = textStore.blockCount();
    const qsizetype firstBlock = textStore.blockAt(from);
    const qsizetype lastBlock = textStore.blockAt(to);
    textStore.replace(from, to, raw);
    if (wrapping) {
        rebuildRows();
    } else {
        // Layouts of the blocks the edit rewrote are made again; those after it move.
        const qsizetype shift = textStore.blockCount() - blocksBefore;
        std::unordered_map<qsizetype, std::unique_ptr<QTextLayout>> kept;
        for (auto &entry : layouts) {
            if (entry.first < firstBlock - 1)
                kept.emplace(entry.first, std::move(entry.second));
            else if (entry.first > lastBlock + 1)
                kept.emplace(entry.first + shift, std::move(entry.second));
        }
        layouts = std::move(kept);
        totalRows = textStore.blockCount();
        if (top.block > lastBlock)
            top.block += shift;
        top.block = std::clamp<qsizetype>(top.block, 0, textStore.blockCount() - 1);
    }
    if (accessible) {
        QAccessibleTextUpdateEvent event(
            this, int(from), oldText, textStore.text(from, from + EditHistory::positionsOf(raw)));
        QAccessible::updateAccessibility(&event);
    }
}

void OutputTextView::afterUserEdit()
{
    syncScrollBar();
    ensureVisible(caret);
    scheduleUpdate();
    emit selectionChanged();
    emit textChanged();
    emit edited();
}

// Where Backspace, Delete and their word forms stop, from the caret.
qint64 OutputTextView::deletionEnd(int key, Qt::KeyboardModifiers modifiers)
{
    const bool words = modifiers & Qt::ControlModifier;
    if (key == Qt::Key_Backspace) {
        if (caret == 0)
            return 0;
        if (words)
            return moveCaret(Qt::Key_Left, modifiers);
        // One character back, as text editors take it: a pair of surrogates is one.
        const QString before = textStore.text(std::max<qint64>(0, caret - 2), caret);
        return caret - (before.size() == 2 && before.at(1).isLowSurrogate() &&
                                before.at(0).isHighSurrogate()
                            ? 2
                            : 1);
    }
    return moveCaret(Qt::Key_Right, modifiers);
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
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        if (hasSelection()) {
            applyEdit(selectionStart(), selectionEnd(), QString(), false);
        } else {
            const qint64 end = deletionEnd(key, event->modifiers());
            applyEdit(std::min(caret, end), std::max(caret, end), QString(), false);
        }
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        typeText(QStringLiteral("\n"), false);
        return true;
    }
    if (isTypedText(event)) {
        typeText(event->text(), true);
        return true;
    }
    return false;
}

void OutputTextView::inputMethodEvent(QInputMethodEvent *event)
{
    if (readOnly) {
        event->ignore();
        return;
    }
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        qint64 from = selectionStart();
        qint64 to = selectionEnd();
        if (event->replacementLength() > 0 && !hasSelection()) {
            from = std::clamp<qint64>(caret + event->replacementStart(), 0, textStore.size());
            to = std::clamp<qint64>(from + event->replacementLength(), from, textStore.size());
        }
        applyEdit(from, to, EditHistory::withLineEnds(event->commitString(), typedLineEnd), false);
    }
    preedit = event->preeditString();
    preeditCursor = int(preedit.size());
    for (const QInputMethodEvent::Attribute &attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::Cursor)
            preeditCursor = attribute.start;
    }
    layouts.erase(textStore.blockAt(caret));
    scheduleUpdate();
    event->accept();
}

QVariant OutputTextView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    auto *self = const_cast<OutputTextView *>(this);
    const qsizetype b = textStore.blockAt(caret);
    const qint64 blockStart = textStore.block(b).start;
    switch (query) {
    case Qt::ImEnabled:
        return !readOnly;
    case Qt::ImCursorRectangle:
        return self->positionRect(caret);
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        return int(caret - blockStart);
    case Qt::ImAnchorPosition:
        return int(std::clamp<qint64>(anchor - blockStart, 0, textStore.block(b).length));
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

// ---- rows and layouts

int OutputTextView::textWidth() const
{
    return std::max(1, viewport()->width() - 2 * margin);
}

int OutputTextView::rowHeight() const
{
    return std::max(1, fontMetrics().lineSpacing());
}

int OutputTextView::visibleRows() const
{
    return std::max(1, (viewport()->height() - 2 * margin) / rowHeight());
}

int OutputTextView::horizontalOffset() const
{
    return wrapping ? 0 : horizontalScrollBar()->value();
}

int OutputTextView::estimatedRows(qsizetype block) const
{
    if (!wrapping)
        return 1;
    const qreal perRow = std::max<qreal>(1, textWidth() / averageCharWidth);
    return std::max(1, int(std::ceil(textStore.block(block).length / perRow)));
}

qint64 OutputTextView::rowsBefore(qsizetype block) const
{
    if (!wrapping)
        return block;
    qint64 sum = 0;
    for (qint64 i = block; i > 0; i -= lowestBit(i))
        sum += rowSums.at(i);
    return sum;
}

void OutputTextView::setRows(qsizetype block, int count)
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

qsizetype OutputTextView::blockOfRow(qint64 row, qint64 *rowInBlock) const
{
    if (!wrapping) {
        *rowInBlock = 0;
        return std::clamp<qsizetype>(row, 0, textStore.blockCount() - 1);
    }
    const qint64 n = rows.size();
    qint64 position = 0;
    qint64 step = 1;
    while (step * 2 <= n)
        step *= 2;
    for (; step > 0; step /= 2) {
        if (position + step <= n && rowSums.at(position + step) <= row) {
            position += step;
            row -= rowSums.at(position);
        }
    }
    if (position >= n) {
        *rowInBlock = std::max(0, rows.back() - 1);
        return n - 1;
    }
    *rowInBlock = row;
    return position;
}

// Row counts follow the width; laid out blocks are laid out again when they are shown.
void OutputTextView::rebuildRows()
{
    forgetLayouts();
    layoutWidth = textWidth();
    averageCharWidth = std::max<qreal>(1, QFontMetricsF(font()).averageCharWidth());
    const qsizetype n = textStore.blockCount();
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

void OutputTextView::forgetLayouts()
{
    layouts.clear();
}

QTextLayout &OutputTextView::layoutOf(qsizetype block)
{
    if (wrapping && layoutWidth != textWidth())
        rebuildRows();
    auto found = layouts.find(block);
    if (found != layouts.end())
        return *found->second;
    auto layout =
        std::make_unique<QTextLayout>(textStore.blockText(block).toString(), font(), viewport());
    QTextOption option;
    option.setWrapMode(wrapping ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout->setTextOption(option);
    if (!preedit.isEmpty() && textStore.blockAt(caret) == block)
        layout->setPreeditArea(int(caret - textStore.block(block).start), preedit);
    const int height = rowHeight();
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
        measureRow(textStore.block(block).length, layout->lineAt(0).naturalTextWidth());
    return *layouts.emplace(block, std::move(layout)).first->second;
}

int OutputTextView::rowsOf(qsizetype block)
{
    if (!wrapping)
        return 1;
    layoutOf(block);
    return rows.at(block);
}

void OutputTextView::trimLayouts()
{
    qint64 characters = 0;
    for (const auto &entry : layouts)
        characters += entry.second->text().size();
    if (qsizetype(layouts.size()) <= visibleRows() + spareLayouts &&
        characters <= spareLayoutCharacters)
        return;
    const qsizetype keepFrom = top.block - spareLayouts / 2;
    const qsizetype keepTo = top.block + visibleRows() + spareLayouts / 2;
    std::erase_if(
        layouts, [&](const auto &entry) { return entry.first < keepFrom || entry.first > keepTo; });
}

// ---- the position in the text

OutputTextView::Row OutputTextView::rowOf(qint64 position)
{
    const qsizetype block = textStore.blockAt(position);
    if (!wrapping)
        return {block, 0};
    const QTextLayout &layout = layoutOf(block);
    const OutputTextStore::Block b = textStore.block(block);
    const int local = int(std::min<qint64>(position - b.start, b.length));
    const QTextLine line = layout.lineForTextPosition(local);
    return {block, line.isValid() ? line.lineNumber() : std::max(0, layout.lineCount() - 1)};
}

OutputTextView::Row OutputTextView::moveRows(Row row, qint64 count)
{
    if (!wrapping)
        return {std::clamp<qsizetype>(row.block + count, 0, textStore.blockCount() - 1), 0};
    while (count > 0) {
        const int inBlock = rowsOf(row.block);
        if (row.line + count < inBlock) {
            row.line += int(count);
            return row;
        }
        if (row.block + 1 >= textStore.blockCount()) {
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

// Lays out what is in view and puts the top row where the scroll position says.
void OutputTextView::resolveTop()
{
    if (layoutWidth != textWidth()) {
        if (wrapping)
            rebuildRows();
        else
            layoutWidth = textWidth();
    }
    const int wanted = visibleRows();
    if (!followingEnd) {
        top.block = std::clamp<qsizetype>(top.block, 0, textStore.blockCount() - 1);
        top.line = std::clamp(top.line, 0, rowsOf(top.block) - 1);
        // A view that would show empty space below the end shows the end instead.
        qint64 shown = rowsOf(top.block) - top.line;
        for (qsizetype b = top.block + 1; shown < wanted && b < textStore.blockCount(); ++b)
            shown += rowsOf(b);
        if (shown < wanted && (top.block > 0 || top.line > 0))
            followingEnd = true;
    }
    if (followingEnd) {
        qint64 needed = wanted;
        qsizetype b = textStore.blockCount() - 1;
        while (true) {
            const int count = rowsOf(b);
            if (count >= needed || b == 0) {
                top = {b, int(std::max<qint64>(0, count - needed))};
                break;
            }
            needed -= count;
            --b;
        }
    }
    syncScrollBar();
}

void OutputTextView::setTop(Row row)
{
    top = row;
    followingEnd = false;
    resolveTop();
    if (!followingEnd && verticalScrollBar()->value() >= verticalScrollBar()->maximum())
        followingEnd = true;
    scheduleUpdate();
}

void OutputTextView::syncScrollBar()
{
    QScrollBar *bar = verticalScrollBar();
    const int page = visibleRows();
    const int maximum = int(std::clamp<qint64>(totalRows - page, 0, INT_MAX));
    const qint64 value = followingEnd ? maximum : rowsBefore(top.block) + top.line;
    syncingBar = true;
    bar->setRange(0, maximum);
    bar->setPageStep(page);
    bar->setSingleStep(1);
    bar->setValue(int(std::min<qint64>(value, maximum)));
    syncingBar = false;
    syncHorizontalBar();
}

// The longest row laid out tells how wide a character is in this text.
void OutputTextView::measureRow(qsizetype length, qreal width)
{
    const bool widest = width > widestRow;
    const bool longest = length > 0 && length >= measuredLength;
    widestRow = std::max(widestRow, width);
    if (longest) {
        measuredLength = length;
        measuredWidth = width;
    }
    if (widest || longest)
        syncHorizontalBar();
}

// The rows are as wide as the widest laid out so far, or as the longest block would be in
// characters as wide as those of the longest row laid out, whichever is more, so that the bar
// need not lay out them all.
void OutputTextView::syncHorizontalBar()
{
    if (wrapping)
        return;
    const qreal perCharacter =
        measuredLength > 0 ? measuredWidth / qreal(measuredLength) : averageCharWidth;
    const qreal estimate = qreal(textStore.longestBlock()) * perCharacter;
    const int content = int(std::min<qreal>(std::max(widestRow, estimate) + 2 * margin, INT_MAX));
    QScrollBar *bar = horizontalScrollBar();
    bar->setRange(0, std::max(0, content - viewport()->width()));
    bar->setPageStep(viewport()->width());
    bar->setSingleStep(std::max(1, int(averageCharWidth * 2)));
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
    if (bar->value() >= bar->maximum()) {
        followingEnd = true;
    } else {
        followingEnd = false;
        qint64 inBlock = 0;
        top.block = blockOfRow(bar->value(), &inBlock);
        top.line = int(inBlock);
    }
    scheduleUpdate();
}

void OutputTextView::scrollToEnd()
{
    followingEnd = true;
    syncScrollBar();
    scheduleUpdate();
}

void OutputTextView::ensureVisible(qint64 position)
{
    resolveTop();
    ensureColumnVisible(position);
    const Row row = rowOf(position);
    if (row.block < top.block || (row.block == top.block && row.line < top.line)) {
        setTop(row);
        return;
    }
    const int wanted = visibleRows();
    if (!wrapping) {
        if (row.block >= top.block + wanted)
            setTop(moveRows(row, -(wanted - 1)));
        return;
    }
    Row walk = top;
    for (int i = 0; i < wanted; ++i) {
        if (walk.block == row.block && walk.line == row.line)
            return;
        walk = moveRows(walk, 1);
    }
    setTop(moveRows(row, -(wanted - 1)));
}

// Without wrapping, scrolls sideways as little as needed to show the position.
void OutputTextView::ensureColumnVisible(qint64 position)
{
    if (wrapping)
        return;
    const qsizetype b = textStore.blockAt(position);
    const QTextLayout &layout = layoutOf(b);
    const int x = int(layout.lineAt(0).cursorToX(int(position - textStore.block(b).start)));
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
    const Row row = rowOf(position);
    if (row.block < top.block || (row.block == top.block && row.line < top.line))
        return QRect();
    qint64 y = margin + qint64(row.line - top.line) * rowHeight();
    if (wrapping) {
        for (qsizetype b = top.block; b < row.block && y < viewport()->height(); ++b)
            y += qint64(rowsOf(b)) * rowHeight();
    } else {
        y += qint64(row.block - top.block) * rowHeight();
    }
    if (y >= viewport()->height())
        return QRect();
    const QTextLayout &layout = layoutOf(row.block);
    const qreal x =
        layout.lineAt(row.line).cursorToX(int(position - textStore.block(row.block).start));
    return QRect(margin + int(x) - horizontalOffset(), int(y), 1, rowHeight());
}

qint64 OutputTextView::positionAt(const QPoint &point)
{
    resolveTop();
    const int y = point.y() - margin;
    const qint64 offset = y < 0 ? -((-y + rowHeight() - 1) / rowHeight()) : y / rowHeight();
    const Row row = moveRows(top, offset);
    const QTextLayout &layout = layoutOf(row.block);
    const QTextLine line = layout.lineAt(row.line);
    const int local = line.isValid() ? line.xToCursor(point.x() - margin + horizontalOffset()) : 0;
    return textStore.block(row.block).start + local;
}

// ---- painting

void OutputTextView::scheduleUpdate()
{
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
    const qsizetype caretBlock = textStore.blockAt(caret);
    const int height = viewport()->height();
    const int x = margin - horizontalOffset();
    qreal y = margin - qreal(top.line) * rowHeight();
    for (qsizetype b = top.block; b < textStore.blockCount() && y < height; ++b) {
        QTextLayout &layout = layoutOf(b);
        const OutputTextStore::Block block = textStore.block(b);
        const QPointF origin(x, y);
        QList<QTextLayout::FormatRange> selections;
        const qint64 from = std::max(selectionStart(), block.start);
        const qint64 to = std::min(selectionEnd(), block.start + block.length);
        if (from < to)
            selections.append({int(from - block.start), int(to - from), selected});
        layout.draw(&painter, origin, selections, textArea);
        if (showCaret && caretBlock == b) {
            const int at = int(caret - block.start) + (preedit.isEmpty() ? 0 : preeditCursor);
            layout.drawCursor(&painter, origin, at, readOnly ? 1 : 2);
        }
        y += qreal(rowsOf(b)) * rowHeight();
    }
    trimLayouts();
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
        widestRow = 0;
        measuredLength = 0;
        measuredWidth = 0;
        rebuildRows();
        resolveTop();
        scheduleUpdate();
    }
}

void OutputTextView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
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
            isNavigationKey(key->key()) || (!readOnly && (isEditKey(key) || isTypedText(key)))) {
            event->accept();
            return true;
        }
    }
    // An editable view takes Tab as a character; Shift+Tab still leaves it.
    if (event->type() == QEvent::KeyPress && !readOnly) {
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
    if (!readOnly && editByKey(event))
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
    if (!extend && !positionRect(caret).isValid() && key != Qt::Key_Home && key != Qt::Key_End) {
        const bool down = key == Qt::Key_Down || key == Qt::Key_PageDown || key == Qt::Key_Right;
        caret = positionAt(QPoint(margin, down ? viewport()->height() - margin - 1 : margin));
    }
    moveCaretTo(moveCaret(key, modifiers), extend);
    if (key == Qt::Key_End && (modifiers & Qt::ControlModifier))
        scrollToEnd();
}

qint64 OutputTextView::moveCaret(int key, Qt::KeyboardModifiers modifiers)
{
    const bool control = modifiers & Qt::ControlModifier;
    if (key == Qt::Key_Home && control)
        return 0;
    if (key == Qt::Key_End && control)
        return textStore.size();
    const qsizetype b = textStore.blockAt(caret);
    const OutputTextStore::Block block = textStore.block(b);
    const int local = int(caret - block.start);
    const QTextLayout::CursorMode mode =
        control ? QTextLayout::SkipWords : QTextLayout::SkipCharacters;
    switch (key) {
    case Qt::Key_Left:
        if (local > 0)
            return block.start + layoutOf(b).previousCursorPosition(local, mode);
        if (b == 0)
            return 0;
        if (textStore.block(b - 1).endsLine)
            return caret - 1;
        return textStore.block(b - 1).start +
               layoutOf(b - 1).previousCursorPosition(textStore.block(b - 1).length, mode);
    case Qt::Key_Right:
        if (local < block.length)
            return block.start + layoutOf(b).nextCursorPosition(local, mode);
        return block.endsLine ? caret + 1 : caret;
    case Qt::Key_Home:
    case Qt::Key_End: {
        // Without wrapping the rows of a line longer than a block are still one line.
        if (!wrapping)
            return key == Qt::Key_Home ? lineStart(b) : lineEnd(b);
        const QTextLine line = layoutOf(b).lineAt(rowOf(caret).line);
        if (key == Qt::Key_Home)
            return block.start + line.textStart();
        int end = line.textStart() + line.textLength();
        // A wrapped row ends before the blank it wrapped at.
        if (end < block.length && end > line.textStart() &&
            textStore.blockText(b).at(end - 1).isSpace())
            --end;
        return block.start + end;
    }
    default: {
        const Row from = rowOf(caret);
        const qreal x = layoutOf(from.block)
                            .lineAt(from.line)
                            .cursorToX(int(caret - textStore.block(from.block).start));
        qint64 count = key == Qt::Key_Up || key == Qt::Key_Down ? 1 : visibleRows();
        if (key == Qt::Key_Up || key == Qt::Key_PageUp)
            count = -count;
        const Row to = moveRows(from, count);
        if (key == Qt::Key_PageUp || key == Qt::Key_PageDown)
            setTop(moveRows(top, count));
        return textStore.block(to.block).start + layoutOf(to.block).lineAt(to.line).xToCursor(x);
    }
    }
}

qint64 OutputTextView::lineStart(qsizetype block) const
{
    while (block > 0 && !textStore.block(block - 1).endsLine)
        --block;
    return textStore.block(block).start;
}

qint64 OutputTextView::lineEnd(qsizetype block) const
{
    while (block + 1 < textStore.blockCount() && !textStore.block(block).endsLine)
        ++block;
    const OutputTextStore::Block last = textStore.block(block);
    return last.start + last.length;
}

void OutputTextView::moveCaretTo(qint64 position, bool keepAnchor)
{
    caret = std::clamp<qint64>(position, 0, textStore.size());
    if (!keepAnchor)
        anchor = caret;
    history.breakTyping();
    ensureVisible(caret);
    if (QAccessible::isActive()) {
        QAccessibleTextCursorEvent event(this, int(caret));
        QAccessible::updateAccessibility(&event);
    }
    scheduleUpdate();
    emit selectionChanged();
    if (keepAnchor)
        publishSelection();
}

// ---- mouse

void OutputTextView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const qint64 position = positionAt(event->position().toPoint());
    caret = position;
    if (!(event->modifiers() & Qt::ShiftModifier))
        anchor = position;
    dragging = true;
    history.breakTyping();
    scheduleUpdate();
    emit selectionChanged();
}

void OutputTextView::mouseMoveEvent(QMouseEvent *event)
{
    if (!dragging)
        return;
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
    if (!wrapping)
        x = dragPoint.x() < 0 ? dragPoint.x() : std::max(0, dragPoint.x() - area.right());
    return QPoint(x, y);
}

void OutputTextView::mouseReleaseEvent(QMouseEvent *event)
{
    // The middle button pastes the primary selection where the platform has one.
    if (event->button() == Qt::MiddleButton && !readOnly &&
        QApplication::clipboard()->supportsSelection()) {
        const QString text = QApplication::clipboard()->text(QClipboard::Selection);
        if (!text.isEmpty()) {
            setCursorPosition(positionAt(event->position().toPoint()));
            typeText(text, false);
        }
        return;
    }
    if (event->button() != Qt::LeftButton || !dragging)
        return;
    dragging = false;
    dragScroll.stop();
    publishSelection();
}

void OutputTextView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    selectWordAt(positionAt(event->position().toPoint()));
    dragging = false;
    publishSelection();
}

void OutputTextView::dragTo(const QPoint &point)
{
    dragPoint = point;
    const qint64 position = positionAt(point);
    if (position == caret)
        return;
    caret = position;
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
        setTop(moveRows(top, count != 0 ? count : (distance.y() < 0 ? -1 : 1)));
    }
    if (distance.x() != 0) {
        QScrollBar *bar = horizontalScrollBar();
        bar->setValue(bar->value() + std::clamp(distance.x(), -10, 10) * bar->singleStep() / 2);
    }
    dragTo(dragPoint);
}

void OutputTextView::selectWordAt(qint64 position)
{
    const qsizetype b = textStore.blockAt(position);
    const QString blockText = textStore.blockText(b).toString();
    const qint64 start = textStore.block(b).start;
    const int local = int(position - start);
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, blockText);
    words.setPosition(local);
    int from =
        words.isAtBoundary() && local < blockText.size() ? local : int(words.toPreviousBoundary());
    words.setPosition(local);
    int to = int(words.toNextBoundary());
    if (from < 0)
        from = 0;
    if (to < 0)
        to = int(blockText.size());
    select(start + from, start + to);
}

void OutputTextView::publishSelection()
{
    QClipboard *clipboard = QApplication::clipboard();
    if (hasSelection() && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

void OutputTextView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    if (!readOnly) {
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
    if (!readOnly) {
        QAction *pasteAction = menu.addAction(tr("&Paste"), this, &OutputTextView::paste);
        pasteAction->setShortcut(QKeySequence::Paste);
        pasteAction->setEnabled(!QApplication::clipboard()->text().isEmpty());
        QAction *deleteAction = menu.addAction(tr("Delete"), this, [this] {
            applyEdit(selectionStart(), selectionEnd(), QString(), false);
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
    if (!QAccessible::isActive())
        return;
    QAccessibleTextInsertEvent event(this, int(at), textStore.text(at, at + length));
    QAccessible::updateAccessibility(&event);
}
