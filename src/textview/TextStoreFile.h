#pragma once

#include "textview/OutputTextStore.h"

#include <QByteArray>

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
QByteArray toBytes(const OutputTextStore &store, const TextFileForm &form);

} // namespace TextStoreFile
