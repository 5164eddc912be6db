#include "dialogs/RunWindow.h"

#include "platform/Messages.h"
#include "platform/Ui.h"

bool RunWindow::confirmClose()
{
    if (closeWhenEnded)
        return true; // the user has agreed already; the tools are stopping
    if (isRunning() && !askToStopRun())
        return false;
    return mayClose();
}

void RunWindow::closeConfirmed()
{
    if (isRunning()) {
        closeWhenEnded = true;
        stopRun();
        return;
    }
    QDialog::reject();
}

void RunWindow::reject()
{
    if (confirmClose())
        closeConfirmed();
}

bool RunWindow::askToStopRun()
{
    return Ui::instance().message(this, stopQuestion(), Caption::confirmation, Ui::Icon::Question,
                                  Ui::Buttons::YesNo) == Ui::Button::Yes;
}

void RunWindow::runEnded()
{
    if (closeWhenEnded)
        QDialog::reject();
}
