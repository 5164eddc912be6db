/*
 * Lets the base class start the clock, then blanks two panes.
 */
#include "toollink/TestingConsumer.h"

#include "toollink/TaskMonitor.h"

void TestingConsumer::onStarted()
{
    TimedOutputConsumer::onStarted();
    taskMonitor.clearLearnedPane();
    taskMonitor.clearProgressPane();
}
