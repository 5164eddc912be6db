#include "app/TaskStatusBar.h"

#include <QEvent>
#include <QLabel>

namespace {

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
        auto *label = new QLabel(initialText(i), this);
        panes[i] = label;
        if (i == MessagePane) {
            addWidget(label, 1);
            continue;
        }
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setIndent(0);
        label->setMargin(0);
        label->setTextFormat(Qt::PlainText);
        if (i >= CapsPane) {
            label->setAlignment(Qt::AlignCenter);
            label->setEnabled(false);
        }
        addPermanentWidget(label);
    }
    fitPaneWidths();
    // A command's prompt covers the message pane while its item is highlighted; when it goes,
    // the pane shows the idle message again, not what a run wrote before it.
    connect(this, &QStatusBar::messageChanged, this, [this](const QString &message) {
        if (message.isEmpty())
            setPaneText(MessagePane, initialText(MessagePane));
    });
}

QString TaskStatusBar::initialText(int pane)
{
    return pane >= 0 && pane < paneCount ? QString::fromLatin1(initialTexts[pane]) : QString();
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

void TaskStatusBar::changeEvent(QEvent *event)
{
    QStatusBar::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitPaneWidths();
}

// Each pane is as wide as its initial text, trailing blanks included, so that later counts
// are written into a width that does not change.
void TaskStatusBar::fitPaneWidths()
{
    for (int i = LearnedPane; i < paneCount; ++i) {
        QLabel *label = panes[i];
        if (!label)
            continue;
        const QMargins margins = label->contentsMargins();
        label->setFixedWidth(label->fontMetrics().horizontalAdvance(initialText(i)) +
                             margins.left() + margins.right());
    }
}
