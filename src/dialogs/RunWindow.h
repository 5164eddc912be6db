#pragma once

#include "platform/ExchangeDialog.h"

// A window whose run of the tools goes on while it is open: Close, Escape and the close box
// ask before they stop the run, and a window whose run is being stopped closes once the run
// has ended, so that no tool outlives it.
class RunWindow : public ExchangeDialog
{
    Q_OBJECT

public:
    using ExchangeDialog::ExchangeDialog;

    virtual bool isRunning() const = 0;
    // Asks before a run is stopped, and whatever else the window must ask; true when the
    // window may close.
    bool confirmClose();
    // Closes without asking: at once, or once the stopped run has ended.
    void closeConfirmed();
    // Close, Escape and the close box: confirmClose(), then closeConfirmed().
    void reject() override;

protected:
    // Stops every tool of the run; runEnded() follows once they have stopped.
    virtual void stopRun() = 0;
    // What a close asks before it stops the run, to be answered Yes or No.
    virtual QString stopQuestion() const = 0;
    // What the window asks besides, such as whether to save its changes; true to close.
    virtual bool mayClose() { return true; }
    // The window's run has ended: a close that waited for it happens now.
    void runEnded();

private:
    bool askToStopRun();

    bool closeWhenEnded = false;
};
