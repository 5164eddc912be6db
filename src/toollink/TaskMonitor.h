#pragma once

#include <QByteArray>
#include <QString>

class QPlainTextEdit;
class TaskStatusBar;

// Writes the task panes of the status bar and appends tool text to the output view while a
// run lasts; keeps the start time, the learned count and the concept count.
class TaskMonitor
{
public:
    TaskMonitor();
    virtual ~TaskMonitor() = default;
    TaskMonitor(const TaskMonitor &) = default;
    TaskMonitor &operator=(const TaskMonitor &) = default;

    void appendOutput(const QByteArray &piece);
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
    void resetElapsed();

    QPlainTextEdit *view = nullptr;     // not owned; set when the output view is created
    TaskStatusBar *statusBar = nullptr; // not owned; set when the main frame is created
    qint64 startTime;                   // seconds since the epoch
    qint32 learnedCount = 0;
    qint32 conceptCount = 0;

private:
    void setPane(int pane, const QString &text);
};

extern TaskMonitor taskMonitor;
