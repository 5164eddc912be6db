/*
 * Shows the built-in help in a browser that keeps a history: Back steps through it and Contents
 * loads the contents page. Closing destroys the window, so a pointer kept to it must be one that
 * notices, such as QPointer.
 */
#include "app/HelpWindow.h"

#include "resources/HelpTexts.h"

#include <QAction>
#include <QTextBrowser>
#include <QToolBar>
#include <QVBoxLayout>

HelpWindow::HelpWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
    , pages(new QTextBrowser(this))
{
    setWindowTitle(tr("Ondrel Help"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *bar = new QToolBar(this);
    QAction *back = bar->addAction(QIcon::fromTheme(QStringLiteral("go-previous")), tr("Back"));
    QAction *home = bar->addAction(QIcon::fromTheme(QStringLiteral("go-home")), tr("Contents"));
    connect(back, &QAction::triggered, pages, &QTextBrowser::backward);
    connect(home, &QAction::triggered, this, &HelpWindow::showHome);
    connect(pages, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    // backwardAvailable reports only later changes, so the starting state is set by hand.
    back->setEnabled(false);
    // A help window is looked at and put away; Escape puts it away as it does a dialog.
    auto *closeWindow = new QAction(tr("Close"), this);
    closeWindow->setShortcut(QKeySequence(Qt::Key_Escape));
    closeWindow->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(closeWindow, &QAction::triggered, this, &QWidget::close);
    // The action is in no menu or toolbar; its shortcut works only once a widget holds it.
    addAction(closeWindow);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(pages);
    pages->setOpenExternalLinks(true);
    resize(640, 560);
}

void HelpWindow::showHome()
{
    pages->setSource(helpContentsPage());
    show();
    // Brings forward a window that was already open behind others.
    raise();
    activateWindow();
}
