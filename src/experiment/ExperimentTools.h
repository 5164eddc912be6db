#pragma once

#include "toolprocess/ToolProcessRun.h"

#include <QString>

// Where the tools are, for every executor's units.
struct ExperimentTools
{
    QString kovaPath;
    QString peltrixPath;
    int connectTimeout = ToolProcessRun::defaultConnectTimeout;
};
