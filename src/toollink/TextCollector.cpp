#include "TextCollector.h"

#include "TextCodec.h"

QString TextCollector::text() const
{
    return TextCodec::decode(bytes);
}
