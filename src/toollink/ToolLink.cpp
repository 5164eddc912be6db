/*
 * Fills in the invocation for a run of one tool and makes the runs that several tools have in
 * common. The short invocation overload takes port and path from the session and hands them to the
 * long one. Version queries return their text to the caller, while showOutput sends it to the
 * output view through taskMonitor.
 */
#include "toollink/ToolLink.h"

#include "session/SessionSettings.h"
#include "toollink/OutputConsumer.h"
#include "toollink/TaskMonitor.h"
#include "toollink/TextCollector.h"

#include <utility>

ToolLink::ToolLink(ToolRun::Tool tool, qint32 SessionSettings::*port,
                   QString SessionSettings::*path)
    : names(std::move(tool))
    , portSetting(port)
    , pathSetting(path)
{}

ToolRun::Invocation ToolLink::invocation(qint32 port, const QString &path,
                                         const QStringList &commandPart,
                                         ToolRun::Reporting reporting) const
{
    ToolRun::Invocation run;
    run.tool = names;
    run.port = port;
    run.programPath = path;
    run.commandPart = commandPart;
    run.reporting = reporting;
    return run;
}

ToolRun::Invocation ToolLink::invocation(const QStringList &commandPart,
                                         ToolRun::Reporting reporting) const
{
    // The member pointers are resolved on each call, so a port or path changed in the session
    // applies from the next run.
    return invocation(sessionSettings.*portSetting, sessionSettings.*pathSetting, commandPart,
                      reporting);
}

QString ToolLink::testSettings(qint32 port, const QString &path) const
{
    // Uses the port and path passed in, so settings can be tried without being stored in the
    // session.
    return TextCollector::collect(
        invocation(port, path, {QStringLiteral("version")}, ToolRun::Reporting::Errors));
}

QString ToolLink::configuredVersion() const
{
    // A tool that connects and then says nothing must not hold the program before its window
    // exists.
    ToolRun::Invocation run = invocation({QStringLiteral("version")}, ToolRun::Reporting::None);
    run.silenceLimit = ToolRun::versionSilenceLimit();
    return TextCollector::collect(run);
}

void ToolLink::showOutput(const QString &commandWord, QObject *owner) const
{
    ToolRun::Invocation run = invocation({commandWord});
    run.messageOwner = owner;
    run.announcePort = true;
    // Emptied before the run, so that its text does not follow that of an earlier one.
    taskMonitor.clearOutput();
    OutputConsumer consumer;
    ToolRun(run, consumer).run();
}
