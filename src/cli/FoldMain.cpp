// ondrel-fold: runs units of an experiment on this machine, one after another, and writes
// each one's result record into the experiment's folder as it ends. An array task on a node
// runs it on its chunk of units; it can be run by hand to repeat one unit.

#include "cli/ProgramStart.h"
#include "cli/ToolOptions.h"
#include "experiment/ExperimentFolder.h"
#include "experiment/ExperimentUnit.h"
#include "experiment/UnitRun.h"
#include "platform/PrintableText.h"
#include "platform/StopSignals.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>

#include <algorithm>
#include <csignal>
#include <cstdio>

namespace {

enum ExitStatus { unitSucceeded = 0, unitFailed = 1, badUsage = 2 };

using ProgramStart::say;

int refuse(const QString &text)
{
    say(text);
    return badUsage;
}

// The stop signal (SIGINT, SIGTERM, SIGHUP) that ended the unit's tool, or 0.
int stopSignalOf(const UnitRun &run)
{
    const int signal = run.record().succeeded ? 0 : run.toolSignal();
    return signal == SIGINT || signal == SIGTERM || signal == SIGHUP ? signal : 0;
}

// Runs the unit to its end; its exit status, or 128 + the signal that stopped it.
int runUnit(const Experiment &experiment, int index, const ExperimentTools &tools,
            StopSignals &stops)
{
    UnitRun run(experiment, ExperimentUnit::at(experiment, index), tools);
    QEventLoop loop;
    QObject::connect(&stops, &StopSignals::stopRequested, &run, &UnitRun::cancel);
    QObject::connect(&run, &UnitRun::finished, &loop, &QEventLoop::quit);
    // The record waits until it is clear that the unit was not stopped from outside.
    run.setRecordDeferred(true);
    run.start();
    loop.exec();

    // A scheduler that stops the job signals the tool as well as this program, in no set
    // order: a tool killed by a stop signal means the unit was stopped, not that it failed.
    stops.takeArrived();
    const int stoppedBy = stops.received() != 0 ? stops.received() : stopSignalOf(run);
    if (run.wasCancelled() || stoppedBy != 0) {
        say(QStringLiteral("unit %1 stopped before its end; no record written").arg(index));
        return 128 + stoppedBy;
    }
    run.writeRecord();
    if (!run.record().succeeded) {
        say(QStringLiteral("unit %1 (%2) failed: %3")
                .arg(QString::number(index), PrintableText::escaped(run.unit().name()),
                     run.record().failure));
        return unitFailed;
    }
    return unitSucceeded;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    ProgramStart::describe(
        parser, QStringLiteral("ondrel-fold"),
        QStringLiteral("Runs units of an Ondrel experiment on this machine, one after another "
                       "(PELTRIX's fold files when they are not there yet, KOVA's learning and "
                       "recognition), and writes each unit's result record into the "
                       "experiment's folder as it ends."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption kova(QStringLiteral("kova"),
                                  QStringLiteral("The KOVA program (kova.exe) to run."),
                                  QStringLiteral("path"));
    const QCommandLineOption peltrix(QStringLiteral("peltrix"),
                                     QStringLiteral("The PELTRIX program (peltrix.exe) to run."),
                                     QStringLiteral("path"));
    parser.addOption(kova);
    parser.addOption(peltrix);
    parser.addPositionalArgument(QStringLiteral("folder"),
                                 QStringLiteral("The experiment's folder."));
    parser.addPositionalArgument(
        QStringLiteral("units"),
        QStringLiteral("The units' indexes: one, or ranges such as 0-9,12,20-24."));
    if (!parser.parse(QCoreApplication::arguments()))
        return refuse(parser.errorText());
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(unitSucceeded);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
    const QStringList arguments = parser.positionalArguments();
    if (arguments.size() != 2)
        return refuse(QStringLiteral("give the experiment's folder and the units' indexes "
                                     "(ondrel-fold --help says more)"));

    const QString folder = QFileInfo(arguments[0]).absoluteFilePath();
    const ExperimentFile::Parsed opened = ExperimentFolder::open(folder);
    if (!opened.problems.isEmpty())
        return refuse(PrintableText::escaped(opened.problems.first().text()));
    const std::optional<QList<int>> units = ExperimentUnit::indexesIn(arguments[1]);
    const int last = opened.experiment.unitCount() - 1;
    if (!units ||
        std::any_of(units->begin(), units->end(), [last](int index) { return index > last; }))
        return refuse(QStringLiteral("%1 are not units of the experiment in %2 (0 to %3)")
                          .arg(PrintableText::escaped(arguments[1]), PrintableText::escaped(folder))
                          .arg(last));
    const ExperimentTools tools = toolsFrom(parser, kova, peltrix);
    StopSignals stops;
    int status = unitSucceeded;
    for (int index : *units) {
        stops.takeArrived();
        if (stops.received() != 0) {
            say(QStringLiteral("stopped before unit %1; no record written").arg(index));
            return 128 + stops.received();
        }
        const int unitStatus = runUnit(opened.experiment, index, tools, stops);
        if (unitStatus > unitFailed)
            return unitStatus;
        status = std::max(status, unitStatus);
    }
    return status;
}
