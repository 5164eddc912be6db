#include "dialogs/RunPanel.h"

#include "platform/Controls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// The last widget of the window's focus chain that lies in area and takes focus by Tab.
QWidget *lastFocusIn(QWidget *area)
{
    QWidget *last = nullptr;
    QWidget *window = area->window();
    for (QWidget *widget = window->nextInFocusChain(); widget != window;
         widget = widget->nextInFocusChain()) {
        if ((widget == area || area->isAncestorOf(widget)) &&
            (widget->focusPolicy() & Qt::TabFocus))
            last = widget;
    }
    return last;
}

} // namespace

RunPanel::RunPanel(const ControlIds &ids, QWidget *parent)
    : QWidget(parent)
    , rows(new QVBoxLayout(this))
{
    rows->setContentsMargins(0, 0, 0, 0);
    progress = makeControl<QProgressBar>(ids.progress, this);
    status = makeControl<QLabel>(ids.status, this);
    status->setWordWrap(true);
    rows->addWidget(progress);
    rows->addWidget(status);
    problems = makeControl<QPlainTextEdit>(ids.problems, this);
    problems->setReadOnly(true);
    start = makeButton(ids.start, tr("Start"), this);
    cancel = makeButton(ids.cancel, tr("Cancel"), this);
    start->setDefault(true);
}

void RunPanel::addStatusRow(QWidget *row)
{
    rows->addWidget(row);
}

void RunPanel::setResults(QWidget *results, const QString &problemsPlaceholder)
{
    problems->setPlaceholderText(problemsPlaceholder);
    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(results);
    splitter->addWidget(problems);
    splitter->setStretchFactor(0, 4);
    splitter->setStretchFactor(1, 1);
    rows->addWidget(splitter, 1);
    if (QWidget *last = lastFocusIn(results))
        setTabOrder(last, problems);
}

void RunPanel::addButtons(const QList<QPushButton *> &leading, const QList<QPushButton *> &trailing)
{
    rows->addLayout(makeButtonRow(trailing, QList<QPushButton *>(leading) << start << cancel));
    QList<QWidget *> order{problems};
    for (QPushButton *button : leading)
        order << button;
    chainTabOrder(order << start << cancel);
}

void RunPanel::showRunning(bool active, bool stopping)
{
    start->setEnabled(!active);
    cancel->setEnabled(active && !stopping);
}

void RunPanel::showProgress(int done, int total)
{
    progress->setRange(0, qMax(1, total));
    progress->setValue(done);
}

void RunPanel::showStatus(const QString &text)
{
    status->setText(text);
}

void RunPanel::showProblems(const QString &text)
{
    problems->setPlainText(text);
}

void RunPanel::addProblem(const QString &text)
{
    problems->appendPlainText(text);
}

void RunPanel::clearProblems()
{
    problems->clear();
}
