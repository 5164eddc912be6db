#include "app/OutputFeed.h"

#include "textview/OutputTextView.h"

OutputFeed::OutputFeed(OutputTextView *outputView)
    : QObject(outputView)
    , view(outputView)
{
    flushTimer.setSingleShot(true);
    flushTimer.setInterval(repaintInterval);
    connect(&flushTimer, &QTimer::timeout, this, &OutputFeed::flush);
}

void OutputFeed::append(const QByteArray &bytes)
{
    pending += bytes;
    if (!sinceRepaint.isValid() || sinceRepaint.elapsed() >= repaintInterval) {
        flush();
        repaintNow();
    } else if (pending.size() >= batchLimit) {
        flush();
    } else if (!flushTimer.isActive()) {
        // Shows the text when the run waits for more, should the tool pause.
        flushTimer.start();
    }
}

void OutputFeed::finish()
{
    flushTimer.stop();
    QString text = decoder.take(pending);
    pending.clear();
    text += decoder.finish();
    show(text);
}

void OutputFeed::flush()
{
    flushTimer.stop();
    if (pending.isEmpty())
        return;
    const QString text = decoder.take(pending);
    pending.clear();
    show(text);
}

void OutputFeed::clear()
{
    flushTimer.stop();
    pending.clear();
    decoder.reset();
}

void OutputFeed::show(const QString &text)
{
    QElapsedTimer showing;
    showing.start();
    view->appendText(text);
    view->scrollToEnd();
    adaptBatchLimit(text.size(), showing.nsecsElapsed());
}

void OutputFeed::adaptBatchLimit(qsizetype size, qint64 nanoseconds)
{
    // A small batch tells little about the cost of a large one.
    if (size < minBatchLimit || nanoseconds <= 0)
        return;
    const qint64 target = qint64(repaintInterval) * 1000000 / 3;
    batchLimit = qBound(minBatchLimit, qsizetype(size * target / nanoseconds), maxBatchLimit);
}

// A tool that keeps data waiting never lets the run return to the event loop, so the window
// is painted from here. Painting the view paints every other part of its window that waits
// for it, such as the status panes, and handles no user input.
void OutputFeed::repaintNow()
{
    sinceRepaint.start();
    view->viewport()->repaint();
}
