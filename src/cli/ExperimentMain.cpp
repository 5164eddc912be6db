// ondrel-experiment: runs an experiment's units on this machine and reports its results.
#include "cli/ExperimentCommand.h"
#include "cli/ProgramStart.h"
#include "cli/ToolOptions.h"
#include "executors/ExecutorFactory.h"
#include "experiment/ReportFormats.h"
#include "platform/FileName.h"
#include "platform/PrintableText.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <optional>
#include <tuple>

namespace {

constexpr int maxJobs = 1024;

int usageError(const QString &text)
{
    ProgramStart::say(text);
    std::fputs("Try 'ondrel-experiment --help'.\n", stderr);
    return ExperimentCommand::badInput;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    ProgramStart::describe(
        parser, QStringLiteral("ondrel-experiment"),
        QStringLiteral(
            "Runs an experiment: data files x parameter variants, repeated cross-validation with "
            "KOVA and PELTRIX, compared with a baseline by the corrected resampled t-test.\n\n"
            "Commands:\n"
            "  run FILE      run the units of the experiment FILE that have not succeeded yet\n"
            "  status DIR    say how many units of the experiment in DIR have succeeded\n"
            "  report DIR    print the results of the experiment in DIR, tab-separated (or as\n"
            "                --format says); with --stats, compare the variants across the data\n"
            "                files too\n\n"
            "Exit status: 0 every unit succeeded, 1 some failed or have not run, 2 bad input,\n"
            "3 the cluster cannot run the units (a requirement not met, which is explained,\n"
            "or jobs it refuses), 128 + the signal's number when a run was stopped by SIGINT\n"
            "or SIGTERM."));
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
                                                "comma-separated values to FILE (replaced)."),
                                 QStringLiteral("FILE"));
    const QCommandLineOption units(QStringLiteral("units"),
                                   QStringLiteral("report: write every unit's record as "
                                                  "comma-separated values to FILE (replaced)."),
                                   QStringLiteral("FILE"));
    const QCommandLineOption stats(QStringLiteral("stats"),
                                   QStringLiteral("report: also compare the variants across the "
                                                  "data files (ranks, Friedman, Nemenyi, Holm, "
                                                  "Wilcoxon)."));
    const QCommandLineOption format(QStringLiteral("format"),
                                    QStringLiteral("report: print the results as tsv (the "
                                                   "default), csv, markdown or latex (the "
                                                   "accuracy table, for booktabs)."),
                                    QStringLiteral("NAME"));
    const QCommandLineOption marks(QStringLiteral("marks"),
                                   QStringLiteral("run, report: the marks against the baseline "
                                                  "on each data file: uncorrected (each "
                                                  "variant's own test) or holm (Holm's "
                                                  "correction across the variants compared "
                                                  "with the baseline); default: as the file "
                                                  "says, else uncorrected."),
                                   QStringLiteral("NAME"));
    const QCommandLineOption executor(QStringLiteral("executor"),
                                      QStringLiteral("run: where the units run: local (this "
                                                     "machine) or slurm (a Slurm cluster, through "
                                                     "sbatch); default: as the file says, else "
                                                     "local."),
                                      QStringLiteral("NAME"));
    const QCommandLineOption partition(QStringLiteral("partition"),
                                       QStringLiteral("run on slurm: the partition to submit to."),
                                       QStringLiteral("P"));
    const QCommandLineOption time(QStringLiteral("time"),
                                  QStringLiteral("run on slurm: each array task's time limit (a "
                                                 "task runs about --task-seconds of units, at "
                                                 "most half the limit), as sbatch --time takes "
                                                 "it (minutes, HH:MM:SS, D-HH:MM)."),
                                  QStringLiteral("T"));
    const QCommandLineOption memory(QStringLiteral("mem-per-unit"),
                                    QStringLiteral("run on slurm: each unit's memory, such as "
                                                   "500M or 2G."),
                                    QStringLiteral("M"));
    const QCommandLineOption cpus(QStringLiteral("cpus-per-unit"),
                                  QStringLiteral("run on slurm: each unit's CPUs (default 1)."),
                                  QStringLiteral("C"));
    const QCommandLineOption maxRunning(QStringLiteral("max-running"),
                                        QStringLiteral("run on slurm: at most N units at once "
                                                       "(the array's %N; default: as the "
                                                       "cluster allows)."),
                                        QStringLiteral("N"));
    const QCommandLineOption taskSeconds(QStringLiteral("task-seconds"),
                                         QStringLiteral("run on slurm: pack the units into array "
                                                        "tasks of about S seconds each (default "
                                                        "60)."),
                                         QStringLiteral("S"));
    const QCommandLineOption retries(QStringLiteral("retries"),
                                     QStringLiteral("run on slurm: at most N follow-up arrays for "
                                                    "the units that did not succeed (default "
                                                    "2)."),
                                     QStringLiteral("N"));
    const QCommandLineOption dropRemoved(
        QStringLiteral("drop-removed"),
        QStringLiteral("run: drop the records of units the experiment no longer has (data "
                       "files, variants or repetitions removed or changed since the folder's "
                       "results were made); without it such a run is refused."));
    const QCommandLineOption shared(QStringLiteral("shared-folder"),
                                    QStringLiteral("run: accept a results folder that other users "
                                                   "may change, such as a group's folder on a "
                                                   "cluster (no link in it is followed still)."));
    parser.addOptions({help,   version, jobs,  kova,       peltrix,     executor, partition,
                       time,   memory,  cpus,  maxRunning, taskSeconds, retries,  dropRemoved,
                       shared, csv,     units, stats,      format,      marks});
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("run, status or report."));
    parser.addPositionalArgument(
        QStringLiteral("target"),
        QStringLiteral("The experiment file (run) or its results folder."));

    if (!parser.parse(FileName::arguments(argc, argv)))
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
    if (parser.isSet(marks) && !running && !reporting)
        return usageError(QStringLiteral("--marks does not go with %1").arg(command));
    for (const QCommandLineOption *option :
         {&jobs, &kova, &peltrix, &executor, &partition, &time, &memory, &cpus, &maxRunning,
          &taskSeconds, &retries, &dropRemoved, &shared, &csv, &units, &stats, &format}) {
        const bool forRun =
            option != &csv && option != &units && option != &stats && option != &format;
        if (parser.isSet(*option) && (forRun ? !running : !reporting))
            return usageError(QStringLiteral("--%1 does not go with %2")
                                  .arg(option->names().constLast(), command));
    }
    int jobCount = ExecutorFactory::defaultJobs();
    if (parser.isSet(jobs)) {
        bool number = false;
        jobCount = parser.value(jobs).toInt(&number);
        if (!number || jobCount < 1 || jobCount > maxJobs)
            return usageError(
                QStringLiteral("--jobs must be a whole number from 1 to %1").arg(maxJobs));
    }

    SlurmOverrides cluster;
    if (parser.isSet(executor)) {
        const QString name = parser.value(executor);
        if (name != QLatin1String("local") && name != QLatin1String("slurm"))
            return usageError(QStringLiteral("--executor must be local or slurm"));
        cluster.runOnCluster = name == QLatin1String("slurm");
    }
    if (parser.isSet(partition))
        cluster.partition = parser.value(partition);
    if (parser.isSet(time))
        cluster.timeLimit = parser.value(time);
    if (parser.isSet(memory))
        cluster.memoryPerUnit = parser.value(memory);
    for (auto [option, value, least] : {std::tuple{&cpus, &cluster.cpusPerUnit, 1},
                                        std::tuple{&maxRunning, &cluster.maxRunning, 0},
                                        std::tuple{&taskSeconds, &cluster.taskSeconds, 1},
                                        std::tuple{&retries, &cluster.retries, 0}}) {
        if (!parser.isSet(*option))
            continue;
        bool number = false;
        *value = parser.value(*option).toInt(&number);
        if (!number || **value < least)
            return usageError(QStringLiteral("--%1 must be a whole number of %2 or more")
                                  .arg(option->names().constLast())
                                  .arg(least));
    }

    const std::optional<ReportFormats::Format> reportFormat = ReportFormats::formatNamed(
        parser.isSet(format) ? parser.value(format) : QStringLiteral("tsv"));
    if (!reportFormat)
        return usageError(QStringLiteral("--format must be tsv, csv, markdown or latex"));

    std::optional<bool> holmCorrection;
    if (parser.isSet(marks)) {
        const QString name = parser.value(marks);
        if (name != QLatin1String("uncorrected") && name != QLatin1String("holm"))
            return usageError(QStringLiteral("--marks must be uncorrected or holm"));
        holmCorrection = name == QLatin1String("holm");
    }

    ExperimentCommand experiment(stdout, stderr);
    experiment.setHolmCorrection(holmCorrection);
    if (running)
        return experiment.run(words[1], jobCount, toolsFrom(parser, kova, peltrix), cluster,
                              parser.isSet(dropRemoved) ? ExperimentFolder::Removed::Drop
                                                        : ExperimentFolder::Removed::Refuse,
                              parser.isSet(shared));
    if (reporting)
        return experiment.report(words[1], parser.value(csv), parser.value(units),
                                 parser.isSet(stats), *reportFormat);
    return experiment.status(words[1]);
}
