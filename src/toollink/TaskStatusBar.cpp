/*
 * Builds one label per pane and keeps them by index, so that later calls can set or read a pane's
 * text. An index out of range yields no label: setting is then ignored and reading gives a null
 * string.
 */
#include "TaskStatusBar.h"

#include <QLabel>

namespace {

// Matched to the panes by position, so the order has to follow the Pane enum.
const char *const initialTexts[TaskStatusBar::paneCount] = {
    "For Help, press F1",
    " Learned concepts: 0 / 0     ",
    " Progress: 0 %    ",
    " Elapsed time: 0:00:00    ",
    "CAP",
    "NUM",
    "SCRL",
};

} // namespace

TaskStatusBar::TaskStatusBar(QWidget *parent)
    : QStatusBar(parent)
{
    for (int i = 0; i < paneCount; ++i) {
        // The bar is the label's parent and deletes it; the array only points to it.
        auto *label = new QLabel(QString::fromLatin1(initialTexts[i]), this);
        panes[i] = label;
        if (i == MessagePane) {
            addWidget(label, 1);
            continue;
        }
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // Each pane keeps the width of its initial text, trailing blanks included.
        label->setFixedWidth(label->fontMetrics().horizontalAdvance(label->text()) +
                             2 * label->frameWidth() + 2 * label->margin() + 4);
        addPermanentWidget(label);
    }
}

void TaskStatusBar::setPaneText(int index, const QString &text)
{
    if (QLabel *label = pane(index))
        label->setText(text);
}

QString TaskStatusBar::paneText(int index) const
{
    const QLabel *label = pane(index);
    return label ? label->text() : QString();
}

QLabel *TaskStatusBar::pane(int index) const
{
    return index >= 0 && index < paneCount ? panes[index] : nullptr;
}
