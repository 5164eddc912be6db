#include "EngineLink.h"

#include "LearningConsumer.h"
#include "OutputConsumer.h"
#include "SessionSettings.h"
#include "TaskMonitor.h"
#include "TestingConsumer.h"
#include "TextCollector.h"
#include "Ui.h"

#include <QFile>
#include <QFileInfo>

namespace {

void showReportError(const QString &text, const QString &reportName)
{
    Ui::instance().message(nullptr, text + reportName, QStringLiteral("ERROR MESSAGE:"),
                           Ui::Icon::Error);
}

} // namespace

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

void EngineLink::showInformation(QWidget *owner)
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
        showReportError(QStringLiteral("An error has occurred while opening the file:\n"),
                        reportName);
        return false;
    }
    const qint64 size = qMin(report.size(), reportTailSize);
    char tail[reportTailSize + 1] = {};
    if (!report.seek(report.size() - size) || report.read(tail, size) < 0)
        showReportError(QStringLiteral("An error has occurred while reading file:\n"), reportName);
    report.close();
    return QByteArray(tail).contains(marker);
}
