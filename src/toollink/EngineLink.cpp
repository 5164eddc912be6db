#include "EngineLink.h"

#include "OutputConsumer.h"
#include "SessionSettings.h"
#include "TaskMonitor.h"
#include "TextCollector.h"

ToolRun::Parameters EngineLink::parameters(qint32 port, const QString &path,
                                           const QStringList &commandPart,
                                           ToolRun::Reporting reporting)
{
    ToolRun::Parameters p;
    p.port = port;
    p.programPath = path;
    p.programFileName = QStringLiteral("kova.exe");
    p.shortName = QStringLiteral("kova");
    p.commandPart = commandPart;
    p.reporting = reporting;
    p.toolName = QStringLiteral("KOVA");
    return p;
}

void EngineLink::queryVersion()
{
    TextCollector collector;
    ToolRun(parameters(sessionSettings.kovaPort, sessionSettings.kovaPath,
                       {QStringLiteral("version")}, ToolRun::Reporting::None),
            collector)
        .run();
    sessionSettings.kovaVersion = collector.text();
}

QString EngineLink::testSettings(qint32 port, const QString &path)
{
    TextCollector collector;
    ToolRun(parameters(port, path, {QStringLiteral("version")}, ToolRun::Reporting::Errors),
            collector)
        .run();
    return collector.text();
}

void EngineLink::showInformation(QWidget *owner)
{
    taskMonitor.clearOutput();
    ToolRun::Parameters p = parameters(sessionSettings.kovaPort, sessionSettings.kovaPath,
                                       {QStringLiteral("info")}, ToolRun::Reporting::Full);
    p.messageOwner = owner;
    p.announcePort = true;
    OutputConsumer consumer;
    ToolRun(p, consumer).run();
}

// The learning and testing runs and their result checks arrive with the task monitor.
void EngineLink::runLearning() {}

void EngineLink::runTesting() {}

bool EngineLink::checkLearning() const
{
    return false;
}

bool EngineLink::checkTesting() const
{
    return false;
}
