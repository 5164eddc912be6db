#include "app/COndrelDoc.h"

#include "app/COndrelView.h"
#include "platform/FileIo.h"
#include "platform/MemoryHeadroom.h"

#include <QFile>

COndrelDoc::COndrelDoc(COndrelView *outputView)
    : view(outputView)
{}

void COndrelDoc::newDocument()
{
    view->clearOutput();
}

qint64 COndrelDoc::memoryNeeded(qint64 size)
{
    constexpr qint64 buffers = 64 << 20;
    return 2 * size + size / 16 + buffers;
}

COndrelDoc::OpenResult COndrelDoc::openDocument(const QString &path)
{
    QFile file(path);
    if (!FileIo::openRegularFile(file))
        return OpenResult::Unreadable;
    // Refused before a byte is read when it cannot fit; an allocation that fails all the same
    // is caught while the file is read.
    const qint64 headroom = MemoryHeadroom::available();
    if (headroom >= 0 && memoryNeeded(file.size()) > headroom)
        return OpenResult::TooLarge;
    switch (view->showFile(file)) {
    case TextStoreFile::LoadStatus::Ok:
        return OpenResult::Opened;
    case TextStoreFile::LoadStatus::ReadFailed:
        return OpenResult::Unreadable;
    case TextStoreFile::LoadStatus::OutOfMemory:
        break;
    }
    return OpenResult::TooLarge;
}
