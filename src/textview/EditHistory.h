#pragma once

#include "textview/OutputTextStore.h"

#include <QList>
#include <QString>

// The user's edits of a text, for undo and redo. Each keeps what it removed and what it
// inserted with their own line ends, so that taking it back gives back the very characters,
// and where the selection was before it. Typing goes into one edit until something else is
// done.
class EditHistory
{
public:
    struct Edit
    {
        qint64 at = 0;
        QString removed;  // with its own line ends
        QString inserted; // likewise
        qint64 anchorBefore = 0;
        qint64 caretBefore = 0;

        qint64 insertedEnd() const { return at + positionsOf(inserted); }
        qint64 removedEnd() const { return at + positionsOf(removed); }
    };

    // Drops what was undone, then keeps the edit; typed text that goes on where the last typed
    // text ended, removing nothing and with no line break in it, joins that edit.
    void record(const Edit &edit, bool typed);
    // Whatever comes next is an edit of its own.
    void breakTyping() { typing = false; }
    void clear();

    bool canUndo() const { return done > 0; }
    bool canRedo() const { return done < edits.size(); }
    // The edit to take back or to make again; only when there is one.
    const Edit &undo();
    const Edit &redo();

    // How many positions a text with its own line ends takes: a CR LF is one.
    static qint64 positionsOf(const QString &raw);
    // The text with each of its line breaks (LF, CR LF, a lone CR) as the given line end.
    static QString withLineEnds(const QString &text, OutputTextStore::LineEnd lineEnd);

private:
    QList<Edit> edits;
    qsizetype done = 0;
    bool typing = false;
};
