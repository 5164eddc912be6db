/*
 * Keeps the edits in one list that done divides: those before it can be undone, the rest redone.
 * undo and redo only move that border and return the edit; applying it to the text is the caller's
 * work. record cuts off the redoable rest, then joins or appends.
 */
#include "textview/EditHistory.h"

void EditHistory::record(const Edit &edit, bool typed)
{
    edits.resize(done);
    // Typing over a selection and going on is one edit, as in other editors.
    const bool joins = typed && typing && !edits.isEmpty() && edit.removed.isEmpty() &&
                       edits.back().insertedEnd() == edit.at && !edit.inserted.contains(u'\n') &&
                       !edit.inserted.contains(u'\r');
    if (joins)
        edits.back().inserted += edit.inserted;
    else
        edits.append(edit);
    done = edits.size();
    typing = typed;
}

const EditHistory::Edit &EditHistory::undo()
{
    typing = false;
    return edits.at(--done);
}

const EditHistory::Edit &EditHistory::redo()
{
    typing = false;
    return edits.at(done++);
}

void EditHistory::clear()
{
    edits.clear();
    done = 0;
    typing = false;
}

qint64 EditHistory::positionsOf(const QString &raw)
{
    // A CR LF is two characters but one position, so a, CR LF, b counts 4 - 1 = 3.
    return raw.size() - raw.count(QStringLiteral("\r\n"));
}

QString EditHistory::withLineEnds(const QString &text, OutputTextStore::LineEnd lineEnd)
{
    const QStringView end = OutputTextStore::lineEndText(lineEnd);
    QString raw;
    raw.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            raw += end;
            // Skips the LF of a pair, which would otherwise give a second line end.
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else {
            raw += c;
        }
    }
    return raw;
}
