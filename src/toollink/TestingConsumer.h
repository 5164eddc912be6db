#pragma once

#include "toollink/TimedOutputConsumer.h"

// The testing run: a timed task run that also empties the learned-concepts and progress panes
// when the tool has started.
class TestingConsumer : public TimedOutputConsumer
{
public:
    void onStarted() override;
};
