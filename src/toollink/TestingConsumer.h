#pragma once

#include "toollink/ToolRunConsumer.h"

// The testing run: the clock starts with the tool, the learned-concepts and progress panes
// are emptied, and each piece updates the elapsed time before it is shown.
class TestingConsumer : public ToolRunConsumer
{
public:
    void onStarted() override;
    void beforeReceive() override;
    void onPiece(const QByteArray &piece) override;
};
