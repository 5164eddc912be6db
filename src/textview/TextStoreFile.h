#pragma once

#include "textview/OutputTextStore.h"

#include <QByteArray>

class QIODevice;

// What a file's bytes were decoded as, so that they can be given back.
struct TextFileForm
{
    bool utf8 = true;
    bool byteOrderMark = false;
};

// A file's bytes in a text store and back. They are UTF-8 when they are valid UTF-8 (a byte
// order mark before them is kept aside) and Latin-1 otherwise; each line keeps its own line
// end, so that bytes loaded and given back unchanged are the same bytes.
namespace TextStoreFile {

TextFileForm load(OutputTextStore &store, const QByteArray &bytes);

enum class LoadStatus { Ok, ReadFailed, OutOfMemory };

struct FileLoad
{
    LoadStatus status = LoadStatus::Ok;
    TextFileForm form;
};

// The same straight from an open file, read a block at a time, so that nothing beside the
// store ever holds the file's text; a file that is not UTF-8 is read again as Latin-1. A byte
// order mark stays in the text when keepByteOrderMark says so. On a failure, memory that
// could not be had included, the store is left empty.
FileLoad loadFile(OutputTextStore &store, QIODevice &file, bool keepByteOrderMark = false);
QByteArray toBytes(const OutputTextStore &store, const TextFileForm &form);

} // namespace TextStoreFile
