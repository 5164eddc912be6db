#pragma once

#include "toollink/TaskDisplay.h"

#include <QStatusBar>

class QLabel;

// The main window's status bar: the message pane, which takes the free width, then the
// learned-concepts, progress and elapsed-time panes and the three lock-key indicators. What a
// run writes in the message pane stays until a command's prompt replaces it; after the
// prompt, the pane shows the idle message.
// Panes 1 to 6 keep the width of their initial texts, trailing blanks included. The lock
// keys' states cannot be read portably, so their indicators always show greyed.
class TaskStatusBar : public QStatusBar, public TaskPanes
{
    Q_OBJECT

public:
    explicit TaskStatusBar(QWidget *parent = nullptr);

    void setPaneText(int pane, const QString &text) override;
    QString paneText(int pane) const;
    QLabel *pane(int index) const;

    static QString initialText(int pane);

protected:
    void changeEvent(QEvent *event) override;

private:
    void fitPaneWidths();

    QLabel *panes[paneCount] = {};
};
