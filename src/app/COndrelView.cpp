#include "app/COndrelView.h"

#include "app/OutputFeed.h"
#include "toollink/TaskMonitor.h"

COndrelView::COndrelView(QWidget *parent)
    : OutputTextView(parent)
    , feed(new OutputFeed(this))
{
    // Files dropped on the view go to the main window, which opens them.
    setAcceptDrops(false);
    viewport()->setAcceptDrops(false);
    taskMonitor.attachOutput(this);
}

COndrelView::~COndrelView()
{
    taskMonitor.detachOutput(this);
}

void COndrelView::appendOutput(const QByteArray &bytes)
{
    feed->append(bytes);
}

void COndrelView::finishOutput()
{
    feed->finish();
}

void COndrelView::clearOutput()
{
    feed->clear();
    clear();
}

void COndrelView::showText(const QString &text)
{
    feed->clear();
    setPlainText(text);
}
