#include "app/COndrelView.h"

#include "toollink/TaskMonitor.h"

COndrelView::COndrelView(QWidget *parent)
    : QPlainTextEdit(parent)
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
    taskMonitor.view = this;
}

COndrelView::~COndrelView()
{
    if (taskMonitor.view == this)
        taskMonitor.view = nullptr;
}
