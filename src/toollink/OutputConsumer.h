#pragma once

#include "toollink/ToolRun.h"
#include "toollink/ToolRunConsumer.h"

class QObject;

// The information and help runs: the tool's text goes to the output view, and the message
// pane is emptied at the end.
class OutputConsumer : public ToolRunConsumer
{
public:
    void beforeReceive() override;
    void onPiece(const QByteArray &piece) override;
    void onEnd() override;

    // Empties the output view and makes the run, announcing a port other than the default;
    // its messages are owned by owner.
    static void run(ToolRun::Parameters parameters, QObject *owner);
};
