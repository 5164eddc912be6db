#include "toollink/EngineLink.h"

#include "platform/FileIo.h"
#include "platform/FileName.h"
#include "platform/FileSystem.h"
#include "platform/Messages.h"
#include "session/SessionSettings.h"
#include "toollink/LearningConsumer.h"
#include "toollink/TestingConsumer.h"
#include "toollink/ToolNames.h"

#include <QFile>

EngineLink::EngineLink()
    : ToolLink(ToolNames::kova(), &SessionSettings::kovaPort, &SessionSettings::kovaPath)
{}

void EngineLink::queryVersion()
{
    sessionSettings.kovaVersion = configuredVersion();
}

void EngineLink::showInformation(QObject *owner)
{
    showOutput(QStringLiteral("info"), owner);
}

void EngineLink::runLearning()
{
    LearningConsumer consumer;
    // The result of run() is dropped here, because checkLearning decides success from the report.
    ToolRun(invocation({QStringLiteral("learn"),
                        SessionSettings::toolFileArgument(sessionSettings.dataFile)}),
            consumer)
        .run();
}

void EngineLink::runTesting()
{
    TestingConsumer consumer;
    ToolRun(invocation({QStringLiteral("recognum"),
                        SessionSettings::toolFileArgument(sessionSettings.dataFile),
                        SessionSettings::toolFileArgument(sessionSettings.ruleFile)}),
            consumer)
        .run();
}

bool EngineLink::checkLearning() const
{
    return reportShowsSuccess(sessionSettings.trainingReportName, learningEndMarker);
}

bool EngineLink::checkTesting() const
{
    return reportShowsSuccess(sessionSettings.testingReportName, recognitionEndMarker);
}

bool EngineLink::reportShowsSuccess(const QString &reportName, const QByteArray &marker)
{
    if (reportName.isEmpty() || !FileSystem::exists(reportName))
        return false;
    QFile report(reportName);
    if (!FileIo::openRegularFile(report)) {
        showError(nullptr, FileError::openFailedNamed + FileName::display(reportName));
        return false;
    }
    // A 2500-byte report is read from offset 1500, while a 300-byte one is read whole from offset
    // 0.
    const qint64 size = qMin(report.size(), reportTailSize);
    // The extra zeroed byte ends the text even when all 1000 bytes are filled.
    char tail[reportTailSize + 1] = {};
    if (!report.seek(report.size() - size) || report.read(tail, size) < 0)
        showError(nullptr, FileError::readFailedNamed + FileName::display(reportName));
    report.close();
    return QByteArray(tail).contains(marker);
}
