#pragma once

#include "toollink/ToolRunConsumer.h"

// The information and help runs: the tool's text goes to the output view, and the message
// pane is emptied at the end.
class OutputConsumer : public ToolRunConsumer
{
public:
    void beforeReceive() override;
    void onPiece(const QByteArray &piece) override;
    void onEnd() override;
};
