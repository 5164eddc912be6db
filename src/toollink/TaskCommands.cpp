#include "TaskCommands.h"

#include "EngineLink.h"
#include "SessionSettings.h"
#include "TaskMonitor.h"
#include "Ui.h"

void TaskCommands::startLearning(QWidget *owner)
{
    prepareTask();
    engineLink.runLearning();
    sessionSettings.makeTrainingReportName();
    sessionSettings.makeTrainingRuleName();
    reportOutcome(owner, engineLink.checkLearning());
    sessionSettings.testingReportName.clear();
}

void TaskCommands::startTesting(QWidget *owner)
{
    prepareTask();
    engineLink.runTesting();
    sessionSettings.makeTestingReportName();
    reportOutcome(owner, engineLink.checkTesting());
    sessionSettings.trainingReportName.clear();
    sessionSettings.trainingRuleName.clear();
}

void TaskCommands::wizardLearning(QWidget *owner)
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

void TaskCommands::wizardTesting(QWidget *owner)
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

void TaskCommands::reportOutcome(QWidget *owner, bool succeeded)
{
    taskMonitor.setMessage(succeeded ? QStringLiteral("Work complete")
                                     : QStringLiteral("Work abnormal termination"));
    Ui::instance().message(owner,
                           succeeded ? QStringLiteral("KOVA task is been performed successfully")
                                     : QStringLiteral("KOVA task is not been completed"),
                           QStringLiteral("Notification message"), Ui::Icon::Information);
}
