#include "app/COndrelView.h"

#include "app/OutputFeed.h"
#include "toollink/TaskMonitor.h"

#include <QFontDatabase>

COndrelView::COndrelView(QWidget *parent)
    : OutputTextView(parent)
    , feed(new OutputFeed(this))
{
    // Files dropped on the view go to the main window, which opens them.
    setAcceptDrops(false);
    viewport()->setAcceptDrops(false);
    // The tools print tables (reports, help) whose columns line up only in a fixed font.
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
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

TextStoreFile::LoadStatus COndrelView::showFile(QIODevice &file)
{
    // A byte order mark stays in the text, as in the tools' output.
    const TextStoreFile::FileLoad loaded = loadFile(file, true);
    if (loaded.status == TextStoreFile::LoadStatus::Ok)
        feed->clear();
    return loaded.status;
}
