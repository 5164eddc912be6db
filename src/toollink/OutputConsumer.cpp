#include "toollink/OutputConsumer.h"

#include "toollink/TaskMonitor.h"

void OutputConsumer::beforeReceive()
{
    taskMonitor.setMessage(QStringLiteral("Receiving data..."));
}

void OutputConsumer::onPiece(const QByteArray &piece)
{
    taskMonitor.appendOutput(piece);
}

void OutputConsumer::onEnd()
{
    taskMonitor.setMessage(QString());
}

void OutputConsumer::run(ToolRun::Parameters parameters, QObject *owner)
{
    taskMonitor.clearOutput();
    parameters.messageOwner = owner;
    parameters.announcePort = true;
    OutputConsumer consumer;
    ToolRun(parameters, consumer).run();
}
