/*
 * Carries a learning or testing task from start to closing message: clear the monitor, run KOVA,
 * name the report, check it, tell the user. The steps share state through the session settings,
 * where the check finds the report name. After each task the report name of the other kind is
 * cleared, so the session names only the latest report.
 */
#include "toollink/TaskCommands.h"

#include "platform/Messages.h"
#include "platform/Ui.h"
#include "session/SessionSettings.h"
#include "toollink/EngineLink.h"
#include "toollink/TaskMonitor.h"

void TaskCommands::startLearning(QObject *owner)
{
    prepareTask();
    engineLink.runLearning();
    // The report name has to be made before checkLearning, which returns false for an empty name.
    sessionSettings.makeTrainingReportName();
    sessionSettings.makeTrainingRuleName();
    reportOutcome(owner, engineLink.checkLearning());
    // With this name empty, checkTesting returns false until a testing task names its report
    // again.
    sessionSettings.testingReportName.clear();
}

void TaskCommands::startTesting(QObject *owner)
{
    prepareTask();
    engineLink.runTesting();
    sessionSettings.makeTestingReportName();
    reportOutcome(owner, engineLink.checkTesting());
    sessionSettings.trainingReportName.clear();
    sessionSettings.trainingRuleName.clear();
}

void TaskCommands::wizardLearning(QObject *owner)
{
    taskMonitor.countConcepts();
    taskMonitor.showProgress(QByteArray());
    taskMonitor.resetElapsed();
    prepareTask();
    engineLink.runLearning();
    sessionSettings.makeTrainingReportName();
    reportOutcome(owner, engineLink.checkLearning());
    sessionSettings.testingReportName.clear();
}

void TaskCommands::wizardTesting(QObject *owner)
{
    prepareTask();
    engineLink.runTesting();
    sessionSettings.makeTestingReportName();
    reportOutcome(owner, engineLink.checkTesting());
    sessionSettings.trainingReportName.clear();
}

void TaskCommands::prepareTask()
{
    taskMonitor.clearOutput();
    taskMonitor.resetLearned();
}

void TaskCommands::reportOutcome(QObject *owner, bool succeeded)
{
    taskMonitor.setMessage(succeeded ? QStringLiteral("Work complete")
                                     : QStringLiteral("Work abnormal termination"));
    Ui::instance().message(owner,
                           succeeded ? QStringLiteral("KOVA task is been performed successfully")
                                     : QStringLiteral("KOVA task is not been completed"),
                           Caption::notification, Ui::Icon::Information);
}
