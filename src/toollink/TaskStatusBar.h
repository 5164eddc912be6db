#pragma once

#include <QStatusBar>

class QLabel;

// The main window's status bar: the message pane, which takes the free width, then the
// learned-concepts, progress and elapsed-time panes and the three lock-key indicators.
class TaskStatusBar : public QStatusBar
{
    Q_OBJECT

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

    explicit TaskStatusBar(QWidget *parent = nullptr);

    void setPaneText(int pane, const QString &text);
    QString paneText(int pane) const;
    QLabel *pane(int index) const;

private:
    QLabel *panes[paneCount] = {};
};
