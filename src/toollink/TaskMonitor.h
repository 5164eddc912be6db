#pragma once

#include "toollink/TaskDisplay.h"

#include <QByteArray>
#include <QString>

// Writes the task panes of the status bar and appends tool text to the output view while a
// run lasts; keeps the start time, the learned count and the concept count. The panes and the
// view are reached through the interfaces the window side implements; with none attached,
// what would go there is dropped.
class TaskMonitor
{
public:
    TaskMonitor();
    virtual ~TaskMonitor() = default;
    TaskMonitor(const TaskMonitor &) = default;
    TaskMonitor &operator=(const TaskMonitor &) = default;

    // Appends the piece with CR LF line ends and keeps the end in view.
    void appendOutput(const QByteArray &piece);
    // The run's text has ended: the view shows whatever it still holds back.
    void finishOutput();
    void setMessage(const QString &text);
    void startClock();
    void showElapsed();
    void countConcepts();
    void countLearned(const QByteArray &piece);
    void showProgress(const QByteArray &piece);
    void resetLearned();
    void clearOutput();
    void clearLearnedPane();
    void clearProgressPane();
    // Pane 2 at 0 percent: no progress of an earlier task or data file stays in view.
    void resetProgress();
    void resetElapsed();

    // The window side, not owned. The main window hands over its status bar; the output view
    // attaches itself for its lifetime. Detaching something not attached changes nothing.
    void attachPanes(TaskPanes *panes) { statusPanes = panes; }
    void detachPanes(const TaskPanes *panes);
    void attachOutput(TaskOutput *output) { outputView = output; }
    void detachOutput(const TaskOutput *output);
    TaskPanes *panes() const { return statusPanes; }
    TaskOutput *output() const { return outputView; }

    // What a piece that reports progress says: covered / total "positive ex".
    struct ProgressReport
    {
        bool found = false; // the piece holds "positive ex"
        qint64 covered = 0;
        qint64 total = 0;
    };

    // Each LF that does not follow a CR gets one; an LF at the very start of the piece stays.
    static QByteArray normaliseLineEnds(const QByteArray &piece);
    static QString elapsedText(qint64 seconds);
    static QString learnedText(qint32 learned, qint32 concepts);
    static QString progressText(qint64 percent);
    // The number of concepts listed by the concept_list statement in a data file's text.
    static qint32 conceptsInText(const QByteArray &text);
    static qint32 learnedInPiece(const QByteArray &piece);
    static ProgressReport progressInPiece(const QByteArray &piece);

    qint64 startTime; // seconds since the epoch
    qint32 learnedCount = 0;
    qint32 conceptCount = 0;

private:
    // A pane text with the numbers it was made from: every piece writes the panes, and most
    // pieces leave the numbers as they were.
    struct ShownNumbers
    {
        qint64 first = -1;
        qint64 second = -1;
        QString text;
    };

    void setPane(int pane, const QString &text);
    void showLearned();

    TaskPanes *statusPanes = nullptr;
    TaskOutput *outputView = nullptr;
    ShownNumbers elapsedShown;
    ShownNumbers learnedShown;
};

extern TaskMonitor taskMonitor;
