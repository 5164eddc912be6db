#pragma once

#include <QByteArray>
#include <QString>

// The window side of the task monitor. The windows implement these and hand them to
// taskMonitor; the tool link knows them only through these interfaces.

// The task panes of the main window's status bar, by index.
class TaskPanes
{
public:
    enum Pane {
        MessagePane,
        LearnedPane,
        ProgressPane,
        ElapsedPane,
        CapsPane,
        NumPane,
        ScrollPane
    };
    static constexpr int paneCount = 7;

    virtual ~TaskPanes() = default;

    virtual void setPaneText(int pane, const QString &text) = 0;

protected:
    TaskPanes() = default;
    TaskPanes(const TaskPanes &) = default;
    TaskPanes &operator=(const TaskPanes &) = default;
};

// The output view as a run feeds it: bytes with CR LF line ends, in pieces cut anywhere.
class TaskOutput
{
public:
    virtual ~TaskOutput() = default;

    virtual void appendOutput(const QByteArray &bytes) = 0;
    // The text has ended: whatever is still held back is shown.
    virtual void finishOutput() = 0;
    // Empties the view and forgets what has not been shown yet.
    virtual void clearOutput() = 0;

protected:
    TaskOutput() = default;
    TaskOutput(const TaskOutput &) = default;
    TaskOutput &operator=(const TaskOutput &) = default;
};
