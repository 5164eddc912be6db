#pragma once

#include "toollink/ToolRunConsumer.h"

// The learning run: the clock starts with the tool, and each piece updates the elapsed time,
// the learned count and the progress before it is shown.
class LearningConsumer : public ToolRunConsumer
{
public:
    void onStarted() override;
    void beforeReceive() override;
    void onPiece(const QByteArray &piece) override;
};
