/*
 * Presents an output text view to Qt's accessibility layer as multi-line text. A factory
 * registered with Qt builds the wrapper, which keeps no text or state of its own, so its answers
 * come from the view or the view's store at the time of the call. Offsets are store positions
 * narrowed to int, in which a line break of whatever kind counts as one character. The look-ups
 * before, at and after an offset share boundsAt to find a piece, and the edits all end in the
 * view's replaceText.
 */
#include "textview/OutputTextAccessible.h"

#include "textview/OutputTextView.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

// Null for other classes lets Qt go on to its other factories. Qt also asks with the names of base
// classes, so a subclass of the view can end up here too. The static_cast rests on the name match.
QAccessibleInterface *outputTextFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("OutputTextView") && object && object->isWidgetType())
        return new OutputTextAccessible(static_cast<OutputTextView *>(object));
    return nullptr;
}

// Words and sentences are looked for this far around an offset, so that asking for one in a
// long line never scans the whole line.
constexpr int lookAround = 4096;

} // namespace

OutputTextAccessible::OutputTextAccessible(OutputTextView *outputView)
    : QAccessibleWidget(outputView, QAccessible::EditableText)
{}

void OutputTextAccessible::install()
{
    // The initialiser of a function-local static runs once, on the first call, so later calls
    // register nothing more.
    static const bool installed = [] {
        QAccessible::installFactory(outputTextFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

OutputTextView *OutputTextAccessible::view() const
{
    return static_cast<OutputTextView *>(widget());
}

QAccessible::State OutputTextAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = view()->isReadOnly();
    s.editable = !view()->isReadOnly();
    s.multiLine = true;
    s.selectableText = true;
    s.focusable = true;
    return s;
}

QString OutputTextAccessible::text(QAccessible::Text type) const
{
    if (type == QAccessible::Value)
        return view()->toPlainText();
    return QAccessibleWidget::text(type);
}

void *OutputTextAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // Each base sits at its own place in the object and a void pointer carries no type, so the
    // cast has to name exactly the interface asked for.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    // The answer follows the view at the time of the call: a read-only view still offers its text,
    // but no editing interface.
    if (type == QAccessible::EditableTextInterface && !view()->isReadOnly())
        return static_cast<QAccessibleEditableTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

// Just index 0 can name a selection; another index, or a view without a selection, gives the empty
// range 0 to 0.
void OutputTextAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || !view()->hasSelection())
        return;
    *startOffset = int(view()->selectionStart());
    *endOffset = int(view()->selectionEnd());
}

int OutputTextAccessible::selectionCount() const
{
    return view()->hasSelection() ? 1 : 0;
}

void OutputTextAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

// Setting the caret to where it already stands is what drops the selection.
void OutputTextAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        view()->setCursorPosition(view()->cursorPosition());
}

void OutputTextAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex == 0)
        view()->select(startOffset, endOffset);
}

int OutputTextAccessible::cursorPosition() const
{
    return int(view()->cursorPosition());
}

void OutputTextAccessible::setCursorPosition(int position)
{
    view()->setCursorPosition(position);
}

QString OutputTextAccessible::text(int startOffset, int endOffset) const
{
    return view()->store().text(startOffset, endOffset);
}

int OutputTextAccessible::characterCount() const
{
    // The interface counts in int and the store in 64 bits, so a longer text is reported as
    // INT_MAX characters.
    return int(std::min<qint64>(view()->characterCount(), INT_MAX));
}

void OutputTextAccessible::boundsAt(int offset, QAccessible::TextBoundaryType type, int *start,
                                    int *end) const
{
    const OutputTextStore &store = view()->store();
    const int size = characterCount();
    offset = std::clamp(offset, 0, size);
    if (type == QAccessible::NoBoundary) {
        *start = 0;
        *end = size;
        return;
    }
    if (type == QAccessible::CharBoundary) {
        *start = offset;
        *end = std::min(size, offset + 1);
        // A surrogate pair is given whole when the offset is on its first half. The test of *end
        // comes first, so the text read here has a character at 0.
        if (*end < size && store.text(offset, offset + 1).at(0).isHighSurrogate())
            ++*end;
        return;
    }
    if (type == QAccessible::LineBoundary || type == QAccessible::ParagraphBoundary) {
        // A line runs from after one line break to its own, which it includes.
        qsizetype b = store.blockAt(offset);
        // One line may be cut into several blocks, so both walks go on until a block that ends a
        // line. In "ab\ncd", offset 1 gives 0 to 3 and offset 4 gives 3 to 5.
        while (b > 0 && !store.block(b - 1).endsLine)
            --b;
        qsizetype last = store.blockAt(offset);
        while (last + 1 < store.blockCount() && !store.block(last).endsLine)
            ++last;
        const OutputTextStore::Block &lastBlock = store.block(last);
        *start = int(store.block(b).start);
        *end = int(std::min<qint64>(size, lastBlock.start + lastBlock.length +
                                              (lastBlock.endsLine ? 1 : 0)));
        return;
    }
    // A word or sentence that reaches past this window is cut at the window's edge.
    const int from = std::max(0, offset - lookAround);
    const int to = std::min(size, offset + lookAround);
    const QString around = store.text(from, to);
    QTextBoundaryFinder finder(type == QAccessible::WordBoundary ? QTextBoundaryFinder::Word
                                                                 : QTextBoundaryFinder::Sentence,
                               around);
    finder.setPosition(offset - from);
    // An offset on a boundary starts its own piece; elsewhere the piece starts at the boundary
    // before. In "one two", offsets 4 and 5 both give 4 to 7.
    qsizetype before = finder.isAtBoundary() ? offset - from : finder.toPreviousBoundary();
    // The search backward may have moved the finder, so it returns to the offset first. A result
    // of -1 in either direction stands for the edge of the window.
    finder.setPosition(offset - from);
    qsizetype after = finder.toNextBoundary();
    *start = from + int(before < 0 ? 0 : before);
    *end = after < 0 ? to : from + int(after);
}

QString OutputTextAccessible::piece(int start, int end, int *startOffset, int *endOffset) const
{
    *startOffset = start;
    *endOffset = end;
    return text(start, end);
}

QString OutputTextAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                           int *startOffset, int *endOffset) const
{
    int start = 0;
    int end = 0;
    boundsAt(offset, boundaryType, &start, &end);
    return piece(start, end, startOffset, endOffset);
}

QString OutputTextAccessible::textBeforeOffset(int offset,
                                               QAccessible::TextBoundaryType boundaryType,
                                               int *startOffset, int *endOffset) const
{
    int start = 0;
    int end = 0;
    boundsAt(offset, boundaryType, &start, &end);
    if (start == 0 || boundaryType == QAccessible::NoBoundary)
        return piece(0, 0, startOffset, endOffset);
    // The offset just before a piece lies in the piece wanted. In "ab\ncd" by lines, offset 4
    // finds start 3, and offset 2 then gives 0 to 3.
    boundsAt(start - 1, boundaryType, &start, &end);
    return piece(start, end, startOffset, endOffset);
}

QString OutputTextAccessible::textAfterOffset(int offset,
                                              QAccessible::TextBoundaryType boundaryType,
                                              int *startOffset, int *endOffset) const
{
    int start = 0;
    int end = 0;
    boundsAt(offset, boundaryType, &start, &end);
    if (end >= characterCount() || boundaryType == QAccessible::NoBoundary) {
        const int size = characterCount();
        return piece(size, size, startOffset, endOffset);
    }
    // The end is exclusive, so it is already the first offset of the next piece.
    boundsAt(end, boundaryType, &start, &end);
    return piece(start, end, startOffset, endOffset);
}

QRect OutputTextAccessible::characterRect(int offset) const
{
    const QRect at = view()->positionRect(offset);
    if (!at.isValid())
        return QRect();
    // The character reaches to the next position if that is further right in the same row;
    // otherwise the rectangle of its own position stays. QRect's right edge is inclusive, so left
    // edges of 10 and 18 give right 17 and width 8.
    const QRect next = view()->positionRect(offset + 1);
    QRect character = at;
    if (next.isValid() && next.top() == at.top() && next.left() > at.left())
        character.setRight(next.left() - 1);
    return QRect(view()->viewport()->mapToGlobal(character.topLeft()), character.size());
}

int OutputTextAccessible::offsetAtPoint(const QPoint &point) const
{
    const QPoint local = view()->viewport()->mapFromGlobal(point);
    // A point outside the viewport has no offset, which -1 tells the caller.
    if (!view()->viewport()->rect().contains(local))
        return -1;
    return int(view()->positionAt(local));
}

void OutputTextAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    // The start comes last, so that it has the final say where both ends do not fit in view
    // together.
    view()->ensureVisible(endIndex);
    view()->ensureVisible(startIndex);
}

// No attributes are reported: the string and the range are both empty.
QString OutputTextAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = offset;
    return QString();
}

void OutputTextAccessible::deleteText(int startOffset, int endOffset)
{
    view()->replaceText(startOffset, endOffset, QString());
}

void OutputTextAccessible::insertText(int offset, const QString &text)
{
    view()->replaceText(offset, offset, text);
}

void OutputTextAccessible::replaceText(int startOffset, int endOffset, const QString &text)
{
    view()->replaceText(startOffset, endOffset, text);
}
