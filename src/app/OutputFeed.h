#pragma once

#include "app/OutputDecoder.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class OutputTextView;

// Appends a run's text to one output view. Text that arrives faster than the screen can show
// it is gathered and appended in order, in batches. While text keeps arriving, the view is
// brought up to date and painted at least every repaintInterval milliseconds, also when the
// run never returns to the event loop; when the tool pauses, what has arrived shows within
// that time too. Appending costs only the new text, however long the output already is.
class OutputFeed : public QObject
{
    Q_OBJECT

public:
    // The longest time text waits before it is shown and the window is painted.
    static constexpr int repaintInterval = 30;

    // A child of the view: it lives as long as the view.
    explicit OutputFeed(OutputTextView *view);

    void append(const QByteArray &bytes);
    // Shows everything held; the text has ended.
    void finish();
    // Shows what has arrived so far.
    void flush();
    // Forgets what has not been shown yet.
    void clear();

private:
    void show(const QString &text);
    void adaptBatchLimit(qsizetype size, qint64 nanoseconds);
    void repaintNow();

    OutputTextView *view;
    QByteArray pending;
    OutputDecoder decoder;
    QTimer flushTimer;
    QElapsedTimer sinceRepaint;
    // Appending costs time in proportion to the text. A batch is therefore as large as can be
    // appended in about a third of the repaint interval, as measured on the batches before it,
    // and no larger than a quarter of a megabyte, so that the text on its way costs little memory.
    static constexpr qsizetype minBatchLimit = 16 * 1024;
    static constexpr qsizetype maxBatchLimit = 256 * 1024;
    qsizetype batchLimit = 256 * 1024;
};
