/*
 * Passes the tool's text unchanged to the task monitor, between a waiting message and an empty
 * one.
 */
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
