#include "toollink/TextCollector.h"

#include "platform/TextCodec.h"

QString TextCollector::text() const
{
    return TextCodec::decode(bytes);
}

QString TextCollector::collect(const ToolRun::Parameters &parameters)
{
    TextCollector collector;
    ToolRun(parameters, collector).run();
    return collector.text();
}
