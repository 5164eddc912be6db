#include "COndrelDoc.h"

#include "COndrelView.h"

COndrelDoc::COndrelDoc(COndrelView *outputView)
    : view(outputView)
{
}

void COndrelDoc::newDocument()
{
    view->clear();
}

bool COndrelDoc::openDocument(const QString &)
{
    return false;
}
