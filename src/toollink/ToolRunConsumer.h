#pragma once

#include <QByteArray>

// The four steps by which one kind of tool run uses what the run does.
class ToolRunConsumer
{
public:
    virtual ~ToolRunConsumer() = default;

    // After the tool has been started.
    virtual void onStarted() {}
    // Before each receive.
    virtual void beforeReceive() {}
    // With each piece of text, the empty piece of the last receive included.
    virtual void onPiece(const QByteArray &piece) { Q_UNUSED(piece); }
    // After both sockets are closed.
    virtual void onEnd() {}
};
