#include "TaskMonitor.h"

#include "TaskStatusBar.h"

#include <QDateTime>
#include <QPlainTextEdit>
#include <QScrollBar>

TaskMonitor::TaskMonitor()
    : startTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)).toSecsSinceEpoch())
{}

// The remaining operations arrive with the task monitor's own work; these are the ones the
// tool runs need already.
void TaskMonitor::appendOutput(const QByteArray &piece)
{
    if (!view)
        return;
    view->moveCursor(QTextCursor::End);
    view->insertPlainText(QString::fromLatin1(piece));
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
}

void TaskMonitor::setMessage(const QString &text)
{
    setPane(TaskStatusBar::MessagePane, text);
}

void TaskMonitor::startClock()
{
    startTime = QDateTime::currentSecsSinceEpoch();
}

void TaskMonitor::showElapsed() {}

void TaskMonitor::countConcepts() {}

void TaskMonitor::countLearned(const QByteArray &) {}

void TaskMonitor::showProgress(const QByteArray &) {}

void TaskMonitor::resetLearned()
{
    learnedCount = 0;
}

void TaskMonitor::clearOutput()
{
    if (view)
        view->clear();
}

void TaskMonitor::clearLearnedPane()
{
    setPane(TaskStatusBar::LearnedPane, QString());
}

void TaskMonitor::clearProgressPane()
{
    setPane(TaskStatusBar::ProgressPane, QString());
}

void TaskMonitor::resetElapsed()
{
    setPane(TaskStatusBar::ElapsedPane, QStringLiteral(" Elapsed time: 0:00:00 "));
}

void TaskMonitor::setPane(int pane, const QString &text)
{
    if (statusBar)
        statusBar->setPaneText(pane, text);
}
