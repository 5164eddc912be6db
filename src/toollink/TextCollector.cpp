/*
 * Runs a tool to its end, then decodes the joined bytes in one go, so a character cut between two
 * pieces stays whole.
 */
#include "toollink/TextCollector.h"

#include "platform/TextCodec.h"

QString TextCollector::text() const
{
    return TextCodec::decode(bytes);
}

QString TextCollector::collect(const ToolRun::Invocation &invocation)
{
    TextCollector collector;
    ToolRun(invocation, collector).run();
    return collector.text();
}
