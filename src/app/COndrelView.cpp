#include "app/COndrelView.h"

#include "app/OutputFeed.h"
#include "toollink/TaskMonitor.h"

COndrelView::COndrelView(QWidget *parent)
    : QPlainTextEdit(parent)
    , feed(new OutputFeed(this))
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The text changes only by the program, so there is nothing to undo; an undo history of a
    // long run would also hold the whole output a second time.
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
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
