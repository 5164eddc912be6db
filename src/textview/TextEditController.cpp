#include "textview/TextEditController.h"

#include "textview/TextRowLayout.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QTextBoundaryFinder>
#include <QTextLayout>

TextEditController::TextEditController(OutputTextStore &textStore, TextRowLayout &rowLayout,
                                       QObject *parent)
    : QObject(parent)
    , store(textStore)
    , layout(rowLayout)
{}

void TextEditController::setReadOnly(bool on)
{
    readOnly = on;
    if (on) {
        preeditText.clear();
        layout.setPreedit(caretPosition, preeditText);
    }
}

QString TextEditController::selectedText() const
{
    return store.text(selectionStart(), selectionEnd());
}

// Every move of the caret goes through here, so that text being composed stays at the caret.
void TextEditController::setSelection(qint64 anchor, qint64 caret)
{
    anchorPosition = anchor;
    caretPosition = caret;
    if (!preeditText.isEmpty())
        layout.setPreedit(caretPosition, preeditText);
}

void TextEditController::select(qint64 anchor, qint64 position)
{
    setSelection(std::clamp<qint64>(anchor, 0, store.size()),
                 std::clamp<qint64>(position, 0, store.size()));
    history.breakTyping();
}

void TextEditController::moveCaretTo(qint64 position, bool keepAnchor)
{
    const qint64 caret = std::clamp<qint64>(position, 0, store.size());
    setSelection(keepAnchor ? anchorPosition : caret, caret);
    history.breakTyping();
}

bool TextEditController::placeCaret(qint64 position)
{
    if (position == caretPosition)
        return false;
    setSelection(anchorPosition, position);
    return true;
}

qint64 TextEditController::positionAfterKey(qint64 from, int key, Qt::KeyboardModifiers modifiers,
                                            int pageRows)
{
    const bool control = modifiers & Qt::ControlModifier;
    if (key == Qt::Key_Home && control)
        return 0;
    if (key == Qt::Key_End && control)
        return store.size();
    const qsizetype b = store.blockAt(from);
    const OutputTextStore::Block block = store.block(b);
    const int local = int(from - block.start);
    const QTextLayout::CursorMode mode =
        control ? QTextLayout::SkipWords : QTextLayout::SkipCharacters;
    switch (key) {
    case Qt::Key_Left:
        if (local > 0)
            return block.start + layout.layoutOf(b).previousCursorPosition(local, mode);
        if (b == 0)
            return 0;
        if (store.block(b - 1).endsLine)
            return from - 1;
        return store.block(b - 1).start +
               layout.layoutOf(b - 1).previousCursorPosition(store.block(b - 1).length, mode);
    case Qt::Key_Right:
        if (local < block.length)
            return block.start + layout.layoutOf(b).nextCursorPosition(local, mode);
        return block.endsLine ? from + 1 : from;
    case Qt::Key_Home:
        // Without wrapping the rows of a line longer than a block are still one line.
        return layout.isWrapping() ? layout.rowStart(from) : lineStart(b);
    case Qt::Key_End:
        return layout.isWrapping() ? layout.rowEnd(from) : lineEnd(b);
    default: {
        const TextRowLayout::Row row = layout.rowOf(from);
        const qreal x = layout.xOf(row, from);
        qint64 count = key == Qt::Key_Up || key == Qt::Key_Down ? 1 : pageRows;
        if (key == Qt::Key_Up || key == Qt::Key_PageUp)
            count = -count;
        return layout.positionAt(layout.moveRows(row, count), x);
    }
    }
}

qint64 TextEditController::lineStart(qsizetype block) const
{
    while (block > 0 && !store.block(block - 1).endsLine)
        --block;
    return store.block(block).start;
}

qint64 TextEditController::lineEnd(qsizetype block) const
{
    while (block + 1 < store.blockCount() && !store.block(block).endsLine)
        ++block;
    const OutputTextStore::Block last = store.block(block);
    return last.start + last.length;
}

std::pair<qint64, qint64> TextEditController::wordAt(qint64 position) const
{
    const qsizetype b = store.blockAt(position);
    const QString blockText = store.blockText(b).toString();
    const qint64 start = store.block(b).start;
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
    return {start + from, start + to};
}

void TextEditController::textReset()
{
    typedLineEnd = store.commonLineEnd();
    history.clear();
}

void TextEditController::textCleared()
{
    setSelection(0, 0);
    history.clear();
}

bool TextEditController::replaceText(qint64 from, qint64 to, const QString &text)
{
    if (readOnly)
        return false;
    from = std::clamp<qint64>(from, 0, store.size());
    to = std::clamp<qint64>(to, from, store.size());
    return applyEdit(from, to, EditHistory::withLineEnds(text, typedLineEnd), false);
}

bool TextEditController::typeText(const QString &text, bool typed)
{
    if (readOnly)
        return false;
    return applyEdit(selectionStart(), selectionEnd(),
                     EditHistory::withLineEnds(text, typedLineEnd), typed);
}

bool TextEditController::deleteSelection()
{
    return !readOnly && applyEdit(selectionStart(), selectionEnd(), QString(), false);
}

bool TextEditController::deleteByKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (readOnly)
        return false;
    if (hasSelection())
        return deleteSelection();
    const qint64 end = deletionEnd(key, modifiers);
    return applyEdit(std::min(caretPosition, end), std::max(caretPosition, end), QString(), false);
}

// Where Backspace, Delete and their word forms stop, from the caret.
qint64 TextEditController::deletionEnd(int key, Qt::KeyboardModifiers modifiers)
{
    const bool words = modifiers & Qt::ControlModifier;
    if (key == Qt::Key_Backspace) {
        if (caretPosition == 0)
            return 0;
        if (words)
            return positionAfterKey(caretPosition, Qt::Key_Left, modifiers, 0);
        // One character back, as text editors take it: a pair of surrogates is one.
        const QString before = store.text(std::max<qint64>(0, caretPosition - 2), caretPosition);
        return caretPosition - (before.size() == 2 && before.at(1).isLowSurrogate() &&
                                        before.at(0).isHighSurrogate()
                                    ? 2
                                    : 1);
    }
    return positionAfterKey(caretPosition, Qt::Key_Right, modifiers, 0);
}

bool TextEditController::undo()
{
    if (readOnly || !history.canUndo())
        return false;
    const EditHistory::Edit &edit = history.undo();
    changeText(edit.at, edit.insertedEnd(), edit.removed);
    setSelection(edit.anchorBefore, edit.caretBefore);
    return true;
}

bool TextEditController::redo()
{
    if (readOnly || !history.canRedo())
        return false;
    const EditHistory::Edit &edit = history.redo();
    const qint64 end = changeText(edit.at, edit.removedEnd(), edit.inserted);
    setSelection(end, end);
    return true;
}

void TextEditController::copy() const
{
    if (hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

bool TextEditController::cut()
{
    if (readOnly || !hasSelection())
        return false;
    copy();
    return deleteSelection();
}

bool TextEditController::paste()
{
    if (readOnly)
        return false;
    const QString pasted = QGuiApplication::clipboard()->text();
    return !pasted.isEmpty() && typeText(pasted, false);
}

void TextEditController::publishSelection() const
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (hasSelection() && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

bool TextEditController::commitInput(const QInputMethodEvent &event)
{
    if (readOnly || (event.commitString().isEmpty() && event.replacementLength() <= 0))
        return false;
    qint64 from = selectionStart();
    qint64 to = selectionEnd();
    if (event.replacementLength() > 0 && !hasSelection()) {
        from = std::clamp<qint64>(caretPosition + event.replacementStart(), 0, store.size());
        to = std::clamp<qint64>(from + event.replacementLength(), from, store.size());
    }
    return applyEdit(from, to, EditHistory::withLineEnds(event.commitString(), typedLineEnd),
                     false);
}

void TextEditController::setPreedit(const QInputMethodEvent &event)
{
    preeditText = event.preeditString();
    preeditCursorPosition = int(preeditText.size());
    for (const QInputMethodEvent::Attribute &attribute : event.attributes()) {
        if (attribute.type == QInputMethodEvent::Cursor)
            preeditCursorPosition = attribute.start;
    }
    layout.setPreedit(caretPosition, preeditText);
    layout.forgetLayout(store.blockAt(caretPosition));
}

bool TextEditController::applyEdit(qint64 from, qint64 to, const QString &raw, bool typed)
{
    if (from == to && raw.isEmpty())
        return false;
    history.record({from, store.rawText(from, to), raw, anchorPosition, caretPosition}, typed);
    const qint64 end = changeText(from, to, raw);
    setSelection(end, end);
    return true;
}

// Returns where the new text ends, from the store's size rather than by counting the line
// breaks of a text that may be the whole file again.
qint64 TextEditController::changeText(qint64 from, qint64 to, const QString &raw)
{
    emit textAboutToBeReplaced(from, to);
    const qint64 sizeBefore = store.size();
    const qsizetype blocksBefore = store.blockCount();
    const qsizetype firstBlock = store.blockAt(from);
    const qsizetype lastBlock = store.blockAt(to);
    store.replace(from, to, raw);
    layout.textReplaced(firstBlock, lastBlock, blocksBefore);
    const qint64 end = to + store.size() - sizeBefore;
    emit textReplaced(from, end);
    return end;
}
