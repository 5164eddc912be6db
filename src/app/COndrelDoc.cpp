/*
 * Fills or empties an output view that it does not own; a file is read whole and decoded before
 * the view is touched.
 */
#include "app/COndrelDoc.h"

#include "app/COndrelView.h"
#include "platform/FileIo.h"
#include "platform/TextCodec.h"

COndrelDoc::COndrelDoc(COndrelView *outputView)
    : view(outputView)
{}

void COndrelDoc::newDocument()
{
    view->clearOutput();
}

bool COndrelDoc::openDocument(const QString &path)
{
    const FileIo::ReadResult file = FileIo::readWholeFile(path);
    if (file.status != FileIo::ReadStatus::Ok)
        return false;
    view->showText(TextCodec::decode(file.data));
    return true;
}
