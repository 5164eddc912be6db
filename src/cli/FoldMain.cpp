// ondrel-fold: runs one unit of an experiment on this machine and writes its result record
// into the experiment's folder. Any executor runs it on a node; it can be run by hand to
// repeat one unit.

#include "cli/ProgramStart.h"
#include "cli/ToolOptions.h"
#include "experiment/ExperimentFolder.h"
#include "experiment/ExperimentUnit.h"
#include "experiment/UnitRun.h"
#include "platform/PrintableText.h"
#include "platform/StopSignals.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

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

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    ProgramStart::describe(
        parser, QStringLiteral("ondrel-fold"),
        QStringLiteral("Runs one unit of an Ondrel experiment on this machine (PELTRIX's fold "
                       "files when they are not there yet, KOVA's learning and recognition) and "
                       "writes the unit's result record into the experiment's folder."));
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
    parser.addPositionalArgument(QStringLiteral("unit"), QStringLiteral("The unit's index."));
    if (!parser.parse(QCoreApplication::arguments()))
        return refuse(parser.errorText());
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(unitSucceeded);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
    const QStringList arguments = parser.positionalArguments();
    if (arguments.size() != 2)
        return refuse(QStringLiteral("give the experiment's folder and a unit index "
                                     "(ondrel-fold --help says more)"));

    const QString folder = QFileInfo(arguments[0]).absoluteFilePath();
    const ExperimentFile::Parsed opened = ExperimentFolder::open(folder);
    if (!opened.problems.isEmpty())
        return refuse(PrintableText::escaped(opened.problems.first().text()));
    bool isNumber = false;
    const int index = arguments[1].toInt(&isNumber);
    if (!isNumber || index < 0 || index >= opened.experiment.unitCount())
        return refuse(QStringLiteral("%1 is not a unit of the experiment in %2 (0 to %3)")
                          .arg(PrintableText::escaped(arguments[1]), PrintableText::escaped(folder))
                          .arg(opened.experiment.unitCount() - 1));

    UnitRun run(opened.experiment, ExperimentUnit::at(opened.experiment, index),
                toolsFrom(parser, kova, peltrix));
    StopSignals stops;
    QObject::connect(&stops, &StopSignals::stopRequested, &run, &UnitRun::cancel);
    QObject::connect(&run, &UnitRun::finished, &app, &QCoreApplication::quit);
    // The record waits until it is clear that the unit was not stopped from outside.
    run.setRecordDeferred(true);
    run.start();
    app.exec();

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
