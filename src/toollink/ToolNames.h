#pragma once

#include "toollink/ToolRun.h"

// The two tools as every run names them, for the links and for the programs that run the tools
// without the window program's objects.
namespace ToolNames {

ToolRun::Tool kova();
ToolRun::Tool peltrix();

} // namespace ToolNames
