#include "toollink/ToolNames.h"

namespace ToolNames {

ToolRun::Tool kova()
{
    return {QStringLiteral("kova.exe"), QStringLiteral("kova"), QStringLiteral("KOVA")};
}

ToolRun::Tool peltrix()
{
    return {QStringLiteral("peltrix.exe"), QStringLiteral("peltrix"), QStringLiteral("PELTRIX")};
}

} // namespace ToolNames
