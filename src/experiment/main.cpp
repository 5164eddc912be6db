// ondrel-experiment: runs an experiment's units on this machine and reports its results.
#include "crossval/LocalExecutor.h"
#include "experiment/ExperimentCommand.h"
#include "platform/FileIo.h"
#include "session/SessionSettings.h"
#include "toollink/EngineLink.h"
#include "toollink/PreprocessorLink.h"
#include "toollink/TaskMonitor.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <cstdio>

SessionSettings sessionSettings;
TaskMonitor taskMonitor;
EngineLink engineLink;
PreprocessorLink preprocessorLink;

namespace {

constexpr int maxJobs = 1024;

int usageError(const QString &text)
{
    std::fprintf(stderr, "ondrel-experiment: %s\nTry 'ondrel-experiment --help'.\n",
                 text.toLocal8Bit().constData());
    return ExperimentCommand::badInput;
}

// The tools named on the command line, else those of ondrel.cfg in the current folder, as
// Ondrel itself finds them.
ExperimentTools toolsFrom(const QCommandLineParser &parser, const QCommandLineOption &kova,
                          const QCommandLineOption &peltrix)
{
    SessionSettings configured;
    const FileIo::ReadResult config =
        FileIo::readWholeFile(QDir::current().filePath(QStringLiteral("ondrel.cfg")));
    if (config.status == FileIo::ReadStatus::Ok)
        configured.parseConfig(config.data);
    ExperimentTools tools;
    tools.kovaPath = parser.isSet(kova) ? parser.value(kova) : configured.kovaPath;
    tools.peltrixPath = parser.isSet(peltrix) ? parser.value(peltrix) : configured.peltrixPath;
    return tools;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ondrel-experiment"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ONDREL_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Runs an experiment: data files x parameter variants, repeated cross-validation with "
        "KOVA and PELTRIX, compared with a baseline by the corrected resampled t-test.\n\n"
        "Commands:\n"
        "  run FILE      run the units of the experiment FILE that have not succeeded yet\n"
        "  status DIR    say how many units of the experiment in DIR have succeeded\n"
        "  report DIR    print the results of the experiment in DIR, tab-separated\n\n"
        "Exit status: 0 every unit succeeded, 1 some failed or have not run, 2 bad input,\n"
        "128 + the signal's number when a run was stopped by SIGINT or SIGTERM."));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help."));
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version."));
    const QCommandLineOption jobs(QStringList{QStringLiteral("j"), QStringLiteral("jobs")},
                                  QStringLiteral("run: at most N units at once (default: the "
                                                 "number of processors)."),
                                  QStringLiteral("N"));
    const QCommandLineOption kova(QStringLiteral("kova"),
                                  QStringLiteral("run: KOVA's program (default: from ondrel.cfg "
                                                 "in the current folder)."),
                                  QStringLiteral("PATH"));
    const QCommandLineOption peltrix(QStringLiteral("peltrix"),
                                     QStringLiteral("run: PELTRIX's program (default: from "
                                                    "ondrel.cfg in the current folder)."),
                                     QStringLiteral("PATH"));
    const QCommandLineOption csv(QStringLiteral("csv"),
                                 QStringLiteral("report: also write the results as "
                                                "comma-separated values to FILE."),
                                 QStringLiteral("FILE"));
    const QCommandLineOption units(QStringLiteral("units"),
                                   QStringLiteral("report: write every unit's record as "
                                                  "comma-separated values to FILE."),
                                   QStringLiteral("FILE"));
    parser.addOptions({help, version, jobs, kova, peltrix, csv, units});
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("run, status or report."));
    parser.addPositionalArgument(
        QStringLiteral("target"),
        QStringLiteral("The experiment file (run) or its results folder."));

    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(parser.errorText());
    if (parser.isSet(help)) {
        std::fputs(parser.helpText().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("ondrel-experiment %s\n", ONDREL_VERSION);
        return 0;
    }
    const QStringList words = parser.positionalArguments();
    if (words.size() != 2)
        return usageError(words.isEmpty() ? QStringLiteral("a command and its file are needed")
                                          : QStringLiteral("a command takes one file or folder"));
    const QString &command = words[0];
    const bool running = command == QLatin1String("run");
    const bool reporting = command == QLatin1String("report");
    if (!running && !reporting && command != QLatin1String("status"))
        return usageError(QStringLiteral("unknown command %1").arg(command));
    for (const QCommandLineOption *option : {&jobs, &kova, &peltrix, &csv, &units}) {
        const bool forRun = option == &jobs || option == &kova || option == &peltrix;
        if (parser.isSet(*option) && (forRun ? !running : !reporting))
            return usageError(QStringLiteral("--%1 does not go with %2")
                                  .arg(option->names().constLast(), command));
    }
    int jobCount = LocalExecutor::defaultJobs();
    if (parser.isSet(jobs)) {
        bool number = false;
        jobCount = parser.value(jobs).toInt(&number);
        if (!number || jobCount < 1 || jobCount > maxJobs)
            return usageError(
                QStringLiteral("--jobs must be a whole number from 1 to %1").arg(maxJobs));
    }

    ExperimentCommand experiment(stdout, stderr);
    if (running)
        return experiment.run(words[1], jobCount, toolsFrom(parser, kova, peltrix));
    if (reporting)
        return experiment.report(words[1], parser.value(csv), parser.value(units));
    return experiment.status(words[1]);
}
