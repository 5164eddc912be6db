#include "toollink/TestingConsumer.h"

#include "toollink/TaskMonitor.h"

void TestingConsumer::onStarted()
{
    taskMonitor.startClock();
    taskMonitor.clearLearnedPane();
    taskMonitor.clearProgressPane();
}

void TestingConsumer::beforeReceive()
{
    taskMonitor.setMessage(QStringLiteral("Work in progress..."));
}

void TestingConsumer::onPiece(const QByteArray &piece)
{
    taskMonitor.showElapsed();
    taskMonitor.appendOutput(piece);
}
