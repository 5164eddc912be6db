#include "PreprocessorLink.h"

#include "SessionSettings.h"
#include "TextCollector.h"

ToolRun::Parameters PreprocessorLink::parameters(qint32 port, const QString &path,
                                                 const QStringList &commandPart,
                                                 ToolRun::Reporting reporting)
{
    ToolRun::Parameters p;
    p.port = port;
    p.programPath = path;
    p.programFileName = QStringLiteral("peltrix.exe");
    p.shortName = QStringLiteral("peltrix");
    p.commandPart = commandPart;
    p.reporting = reporting;
    p.toolName = QStringLiteral("PELTRIX");
    return p;
}

void PreprocessorLink::queryVersion()
{
    TextCollector collector;
    ToolRun(parameters(sessionSettings.peltrixPort, sessionSettings.peltrixPath,
                       {QStringLiteral("version")}, ToolRun::Reporting::None),
            collector)
        .run();
    sessionSettings.peltrixVersion = collector.text();
}

QString PreprocessorLink::testSettings(qint32 port, const QString &path)
{
    TextCollector collector;
    ToolRun(parameters(port, path, {QStringLiteral("version")}, ToolRun::Reporting::Errors),
            collector)
        .run();
    return collector.text();
}
