#include "toollink/PreprocessorLink.h"

#include "session/SessionSettings.h"
#include "toollink/OutputConsumer.h"
#include "toollink/TextCollector.h"

ToolRun::Parameters PreprocessorLink::parameters(qint32 port, const QString &path,
                                                 const QStringList &commandPart,
                                                 ToolRun::Reporting reporting)
{
    static const ToolRun::Tool tool{QStringLiteral("peltrix.exe"), QStringLiteral("peltrix"),
                                    QStringLiteral("PELTRIX")};
    return ToolRun::parametersFor(tool, port, path, commandPart, reporting);
}

void PreprocessorLink::queryVersion()
{
    sessionSettings.peltrixVersion =
        TextCollector::collect(parameters(sessionSettings.peltrixPort, sessionSettings.peltrixPath,
                                          {QStringLiteral("version")}, ToolRun::Reporting::None));
}

QString PreprocessorLink::testSettings(qint32 port, const QString &path)
{
    return TextCollector::collect(
        parameters(port, path, {QStringLiteral("version")}, ToolRun::Reporting::Errors));
}

void PreprocessorLink::showInformation(QObject *owner)
{
    showOutputRun(QStringLiteral("info"), owner);
}

void PreprocessorLink::showHelp(QObject *owner)
{
    showOutputRun(QStringLiteral("help"), owner);
}

void PreprocessorLink::showOutputRun(const QString &commandWord, QObject *owner)
{
    OutputConsumer::run(parameters(sessionSettings.peltrixPort, sessionSettings.peltrixPath,
                                   {commandWord}, ToolRun::Reporting::Full),
                        owner);
}
