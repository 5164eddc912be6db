/*
 * Forwards a run's events to the shared taskMonitor; onStarted has to come before onPiece, whose
 * elapsed time counts from it.
 */
#include "toollink/TimedOutputConsumer.h"

#include "toollink/TaskMonitor.h"

void TimedOutputConsumer::onStarted()
{
    taskMonitor.startClock();
}

void TimedOutputConsumer::beforeReceive()
{
    taskMonitor.setMessage(QStringLiteral("Work in progress..."));
}

void TimedOutputConsumer::onPiece(const QByteArray &piece)
{
    taskMonitor.showElapsed();
    taskMonitor.appendOutput(piece);
}
