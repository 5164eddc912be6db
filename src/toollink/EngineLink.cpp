#include "toollink/EngineLink.h"

#include "platform/Messages.h"
#include "session/SessionSettings.h"
#include "toollink/LearningConsumer.h"
#include "toollink/OutputConsumer.h"
#include "toollink/TaskMonitor.h"
#include "toollink/TestingConsumer.h"
#include "toollink/TextCollector.h"

#include <QFile>
#include <QFileInfo>

ToolRun::Parameters EngineLink::parameters(qint32 port, const QString &path,
                                           const QStringList &commandPart,
                                           ToolRun::Reporting reporting)
{
    static const ToolRun::Tool tool{QStringLiteral("kova.exe"), QStringLiteral("kova"),
                                    QStringLiteral("KOVA")};
    return ToolRun::parametersFor(tool, port, path, commandPart, reporting);
}

void EngineLink::queryVersion()
{
    sessionSettings.kovaVersion =
        TextCollector::collect(parameters(sessionSettings.kovaPort, sessionSettings.kovaPath,
                                          {QStringLiteral("version")}, ToolRun::Reporting::None));
}

QString EngineLink::testSettings(qint32 port, const QString &path)
{
    return TextCollector::collect(
        parameters(port, path, {QStringLiteral("version")}, ToolRun::Reporting::Errors));
}

void EngineLink::showInformation(QObject *owner)
{
    OutputConsumer::run(parameters(sessionSettings.kovaPort, sessionSettings.kovaPath,
                                   {QStringLiteral("info")}, ToolRun::Reporting::Full),
                        owner);
}

void EngineLink::runLearning()
{
    LearningConsumer consumer;
    ToolRun(parameters(sessionSettings.kovaPort, sessionSettings.kovaPath,
                       {QStringLiteral("learn"),
                        SessionSettings::toolFileArgument(sessionSettings.dataFile)},
                       ToolRun::Reporting::Full),
            consumer)
        .run();
}

void EngineLink::runTesting()
{
    TestingConsumer consumer;
    ToolRun(parameters(sessionSettings.kovaPort, sessionSettings.kovaPath,
                       {QStringLiteral("recognum"),
                        SessionSettings::toolFileArgument(sessionSettings.dataFile),
                        SessionSettings::toolFileArgument(sessionSettings.ruleFile)},
                       ToolRun::Reporting::Full),
            consumer)
        .run();
}

bool EngineLink::checkLearning() const
{
    return reportShowsSuccess(sessionSettings.trainingReportName, "End of the learning process");
}

bool EngineLink::checkTesting() const
{
    return reportShowsSuccess(sessionSettings.testingReportName, "End of recognition process");
}

bool EngineLink::reportShowsSuccess(const QString &reportName, const QByteArray &marker)
{
    if (reportName.isEmpty() || !QFileInfo::exists(reportName))
        return false;
    QFile report(reportName);
    if (!report.open(QIODevice::ReadOnly)) {
        showError(nullptr, FileError::openFailedNamed + reportName);
        return false;
    }
    const qint64 size = qMin(report.size(), reportTailSize);
    char tail[reportTailSize + 1] = {};
    if (!report.seek(report.size() - size) || report.read(tail, size) < 0)
        showError(nullptr, FileError::readFailedNamed + reportName);
    report.close();
    return QByteArray(tail).contains(marker);
}
