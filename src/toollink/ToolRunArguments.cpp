// ToolRun's functions on text, in a unit of their own: programs that start the tools without
// the window program's objects link these alone.
#include "toollink/ToolRun.h"

QStringList ToolRun::argumentVector(const Invocation &invocation)
{
    QStringList vector{invocation.tool.shortName, QStringLiteral("server")};
    if (invocation.port != portNotPassed)
        vector << QString::number(invocation.port);
    vector << invocation.commandPart;
    return vector;
}

QString ToolRun::toolDirectory(const QString &programPath, const QString &programFileName)
{
    const qsizetype at = programPath.indexOf(programFileName, 0, Qt::CaseSensitive);
    return at < 0 || programFileName.isEmpty() ? QString() : programPath.left(at);
}
