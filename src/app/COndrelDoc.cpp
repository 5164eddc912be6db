#include "COndrelDoc.h"

#include "COndrelView.h"
#include "FileIo.h"
#include "OutputFeed.h"
#include "TextCodec.h"

COndrelDoc::COndrelDoc(COndrelView *outputView)
    : view(outputView)
{}

void COndrelDoc::newDocument()
{
    OutputFeed::of(view)->clear();
    view->clear();
}

bool COndrelDoc::openDocument(const QString &path)
{
    const FileIo::ReadResult file = FileIo::readWholeFile(path);
    if (file.status != FileIo::ReadStatus::Ok)
        return false;
    OutputFeed::of(view)->clear();
    view->setPlainText(TextCodec::decode(file.data));
    return true;
}
