#pragma once

#include <QString>
#include <QtGlobal>

class COndrelView;

// The output document: its content is the view's text, and it keeps nothing of its own.
class COndrelDoc
{
public:
    enum class OpenResult {
        Opened,
        Unreadable, // not a regular file, or it cannot be read whole
        TooLarge    // its text would not fit in the memory the program can have
    };

    explicit COndrelDoc(COndrelView *view);

    // Empties the view.
    void newDocument();
    // Shows the file's text in the view; on a failure the view is unchanged.
    OpenResult openDocument(const QString &path);

    // The memory that showing a file of `size` bytes takes at most: two bytes a character,
    // the blocks' bookkeeping and the reading's buffers.
    static qint64 memoryNeeded(qint64 size);

private:
    COndrelView *view;
};
