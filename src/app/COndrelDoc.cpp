#include "app/COndrelDoc.h"

#include "app/COndrelView.h"
#include "platform/FileIo.h"
#include "platform/TextCodec.h"
#include "toollink/OutputFeed.h"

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
