#pragma once

#include "toollink/ToolRunConsumer.h"

// A task run whose text is shown as it arrives: the clock starts with the tool, and each piece
// updates the elapsed time before it is shown.
class TimedOutputConsumer : public ToolRunConsumer
{
public:
    void onStarted() override;
    void beforeReceive() override;
    void onPiece(const QByteArray &piece) override;
};
