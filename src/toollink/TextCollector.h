#pragma once

#include "toollink/ToolRun.h"
#include "toollink/ToolRunConsumer.h"

#include <QString>

// Collects the whole text of a run whose text is kept rather than shown: the version query
// and the settings test.
class TextCollector : public ToolRunConsumer
{
public:
    void onPiece(const QByteArray &piece) override { bytes += piece; }

    QString text() const;

    // Makes the run and returns all the text it received.
    static QString collect(const ToolRun::Invocation &invocation);

private:
    QByteArray bytes;
};
