#include "commands/SessionCommands.h"

#include "platform/FileSystem.h"
#include "platform/Messages.h"
#include "platform/Ui.h"
#include "session/SessionSettings.h"
#include "toollink/EngineLink.h"
#include "toollink/TaskMonitor.h"

#include <QByteArray>

namespace SessionCommands {

namespace {

// One lookup of the name in its directory; the file is never opened.
bool reportPresent(const QString &name)
{
    return FileSystem::exists(name);
}

void forgetResults()
{
    sessionSettings.trainingReportName.clear();
    sessionSettings.trainingRuleName.clear();
    sessionSettings.testingReportName.clear();
}

// Asks for a file; the one chosen is put to use. False when the user cancelled.
bool chooseFile(QObject *owner, const QString &filter, void (*use)(const QString &))
{
    const QString path = Ui::instance().openFile(owner, filter);
    if (path.isEmpty())
        return false;
    use(path);
    return true;
}

// Asks for a file; the one chosen becomes current. Empty when the user cancelled.
QString selectFile(QObject *owner, const QString &filter, QString &current)
{
    const QString path = Ui::instance().openFile(owner, filter);
    if (!path.isEmpty())
        current = path;
    return path;
}

void reportOutcome(QObject *owner, bool succeeded)
{
    taskMonitor.setMessage(succeeded ? QStringLiteral("Work complete")
                                     : QStringLiteral("Work abnormal termination"));
    Ui::instance().message(owner,
                           succeeded ? QStringLiteral("KOVA task is been performed successfully")
                                     : QStringLiteral("KOVA task is not been completed"),
                           Caption::notification, Ui::Icon::Information);
}

void runLearning(TaskOrigin origin, QObject *owner)
{
    if (origin == TaskOrigin::Wizard)
        resetDataFilePanes();
    taskMonitor.clearOutput();
    taskMonitor.resetLearned();
    taskMonitor.resetProgress();
    engineLink.runLearning();
    sessionSettings.makeTrainingReportName();
    if (origin == TaskOrigin::Command)
        sessionSettings.makeTrainingRuleName();
    reportOutcome(owner, engineLink.checkLearning());
    sessionSettings.testingReportName.clear();
}

void runTesting(TaskOrigin origin, QObject *owner)
{
    taskMonitor.clearOutput();
    taskMonitor.resetLearned();
    taskMonitor.resetProgress();
    engineLink.runTesting();
    sessionSettings.makeTestingReportName();
    reportOutcome(owner, engineLink.checkTesting());
    sessionSettings.trainingReportName.clear();
    if (origin == TaskOrigin::Command)
        sessionSettings.trainingRuleName.clear();
}

} // namespace

bool openDataFile(QObject *owner)
{
    return chooseFile(owner, dataFileFilter, useDataFile);
}

void useDataFile(const QString &path)
{
    sessionSettings.dataFile = path;
    forgetResults();
    resetDataFilePanes();
}

bool openRuleFile(QObject *owner)
{
    return chooseFile(owner, ruleFileFilter, useRuleFile);
}

void useRuleFile(const QString &path)
{
    sessionSettings.ruleFile = path;
    sessionSettings.trainingRuleName.clear();
    taskMonitor.resetElapsed();
}

QString selectDataFile(QObject *owner)
{
    return selectFile(owner, dataFileFilter, sessionSettings.dataFile);
}

QString selectRuleFile(QObject *owner)
{
    return selectFile(owner, ruleFileFilter, sessionSettings.ruleFile);
}

void closeDataFile()
{
    if (sessionSettings.dataFile.isEmpty())
        return;
    sessionSettings.dataFile.clear();
    forgetResults();
}

void closeRuleFile()
{
    if (sessionSettings.ruleFile.isEmpty())
        return;
    sessionSettings.ruleFile.clear();
    sessionSettings.testingReportName.clear();
}

void resetDataFilePanes()
{
    taskMonitor.countConcepts();
    taskMonitor.resetProgress();
    taskMonitor.showProgress(QByteArray());
    taskMonitor.resetElapsed();
}

bool kovaConfigured()
{
    return sessionSettings.kovaConfigured();
}

bool peltrixConfigured()
{
    return sessionSettings.peltrixConfigured();
}

bool hasDataFile()
{
    return !sessionSettings.dataFile.isEmpty();
}

bool hasRuleFile()
{
    return !sessionSettings.ruleFile.isEmpty();
}

bool canTest()
{
    return hasDataFile() && hasRuleFile();
}

bool canCrossValidate()
{
    return hasDataFile() && kovaConfigured() && peltrixConfigured();
}

bool canShowRules()
{
    return hasRuleFile() && hasDataFile();
}

bool canRunExperiment()
{
    return kovaConfigured() && peltrixConfigured();
}

bool trainingReportPresent()
{
    return reportPresent(sessionSettings.trainingReportName);
}

bool trainingRulesPresent()
{
    return reportPresent(sessionSettings.trainingRuleName);
}

bool testingReportPresent()
{
    return reportPresent(sessionSettings.testingReportName);
}

void runTask(Task task, TaskOrigin origin, QObject *owner)
{
    if (task == Task::Learning)
        runLearning(origin, owner);
    else
        runTesting(origin, owner);
}

} // namespace SessionCommands
