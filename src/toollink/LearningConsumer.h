#pragma once

#include "toollink/TimedOutputConsumer.h"

// The learning run: a timed task run in which each piece also updates the learned count and
// the progress before it is shown.
class LearningConsumer : public TimedOutputConsumer
{
public:
    void onPiece(const QByteArray &piece) override;
};
