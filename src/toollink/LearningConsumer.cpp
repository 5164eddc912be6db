/*
 * Each piece refreshes elapsed time, learned count and progress before joining the output.
 */
#include "toollink/LearningConsumer.h"

#include "toollink/TaskMonitor.h"

void LearningConsumer::onPiece(const QByteArray &piece)
{
    taskMonitor.showElapsed();
    taskMonitor.countLearned(piece);
    taskMonitor.showProgress(piece);
    taskMonitor.appendOutput(piece);
}
