#pragma once

#include "textview/EditHistory.h"
#include "textview/OutputTextStore.h"

#include <QObject>
#include <QString>

#include <algorithm>
#include <utility>

class QInputMethodEvent;
class TextRowLayout;

// The caret, the selection and the user's edits of a text in a store shown in rows: moving
// and selecting, typing, deleting, cut, copy and paste, input methods, and undo and redo. Each
// line keeps the line end it came with, and line breaks the user types or pastes take the
// text's most common one. While read-only it moves and selects but changes nothing. It tells
// whoever shows the text of every change through its signals and its return values, and
// leaves scrolling, painting and the widget's own signals to them.
class TextEditController : public QObject
{
    Q_OBJECT

public:
    TextEditController(OutputTextStore &store, TextRowLayout &layout, QObject *parent = nullptr);

    bool isReadOnly() const { return readOnly; }
    void setReadOnly(bool on);

    qint64 anchor() const { return anchorPosition; }
    qint64 caret() const { return caretPosition; }
    bool hasSelection() const { return anchorPosition != caretPosition; }
    qint64 selectionStart() const { return std::min(anchorPosition, caretPosition); }
    qint64 selectionEnd() const { return std::max(anchorPosition, caretPosition); }
    QString selectedText() const;

    // Selects from anchor to position, both kept within the text; the caret is at position.
    void select(qint64 anchor, qint64 position);
    // Moves the caret; the selection goes with it unless the anchor is kept.
    void moveCaretTo(qint64 position, bool keepAnchor);
    // Moves the caret alone, keeping the anchor and typing that goes on; says whether it moved.
    bool placeCaret(qint64 position);
    // Where a navigation key takes the caret from a position, a page being so many rows.
    qint64 positionAfterKey(qint64 from, int key, Qt::KeyboardModifiers modifiers, int pageRows);
    // The word, or the run of other characters, around a position.
    std::pair<qint64, qint64> wordAt(qint64 position) const;

    // After the store took a new text: nothing to undo, and line breaks typed as the new
    // text's common line end.
    void textReset();
    // After the store was emptied: the caret at the start, and nothing to undo.
    void textCleared();

    // These return whether the text changed; none changes a read-only text.
    // Puts text in place of the characters from one position to another, its line breaks
    // as the common line end.
    bool replaceText(qint64 from, qint64 to, const QString &text);
    // Puts text in place of the selection; typed text joins typing that goes on.
    bool typeText(const QString &text, bool typed);
    bool deleteSelection();
    // What Backspace or Delete does, with Ctrl by words: the selection if there is one,
    // otherwise from the caret.
    bool deleteByKey(int key, Qt::KeyboardModifiers modifiers);
    bool undo();
    bool redo();
    bool cut();
    bool paste();
    void copy() const;
    // Offers the selection as the platform's primary selection, where it has one.
    void publishSelection() const;
    bool isUndoAvailable() const { return history.canUndo(); }
    bool isRedoAvailable() const { return history.canRedo(); }

    // What an input method commits, in place of the selection or of the text it names.
    bool commitInput(const QInputMethodEvent &event);
    // What it is composing, shown at the caret until it commits.
    void setPreedit(const QInputMethodEvent &event);
    const QString &preedit() const { return preeditText; }
    int preeditCursor() const { return preeditCursorPosition; }

signals:
    // The characters from one position to another are about to be replaced.
    void textAboutToBeReplaced(qint64 from, qint64 to);
    // The text from one position to another is what replaced them.
    void textReplaced(qint64 from, qint64 to);

private:
    qint64 deletionEnd(int key, Qt::KeyboardModifiers modifiers);
    qint64 lineStart(qsizetype block) const;
    qint64 lineEnd(qsizetype block) const;
    void setSelection(qint64 anchor, qint64 caret);
    bool applyEdit(qint64 from, qint64 to, const QString &raw, bool typed);
    qint64 changeText(qint64 from, qint64 to, const QString &raw);

    OutputTextStore &store;
    TextRowLayout &layout;
    bool readOnly = true;
    qint64 anchorPosition = 0;
    qint64 caretPosition = 0;
    OutputTextStore::LineEnd typedLineEnd = OutputTextStore::LineEnd::CrLf;
    EditHistory history;
    QString preeditText;
    int preeditCursorPosition = 0;
};
