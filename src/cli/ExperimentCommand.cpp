#include "cli/ExperimentCommand.h"

#include "executors/ExecutorFactory.h"
#include "executors/ProgressText.h"
#include "experiment/ExperimentFolder.h"
#include "experiment/ExperimentLayout.h"
#include "experiment/ExperimentSummary.h"
#include "experiment/ExperimentTables.h"
#include "experiment/ExperimentUnit.h"
#include "experiment/ExportProvenance.h"
#include "platform/FileName.h"
#include "platform/FolderLock.h"
#include "platform/PrintableText.h"
#include "platform/SafeFolder.h"
#include "platform/StopSignals.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <tuple>
#include <unistd.h>

ExperimentCommand::ExperimentCommand(std::FILE *outStream, std::FILE *errStream, QObject *parent)
    : QObject(parent)
    , out(outStream)
    , err(errStream)
    , terminal(::isatty(::fileno(errStream)) == 1)
{}

void ExperimentCommand::say(std::FILE *stream, const QString &line)
{
    if (barShown && stream == err) {
        std::fputs("\r\033[K", err); // the bar gives way to the line and comes back after it
        barShown = false;
    }
    // Names and tools' messages reach these lines: none of their control characters may act
    // on the terminal. A message's own line breaks stay.
    std::fputs(PrintableText::escaped(line, u"\n").toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

// A table's cells hold names; its tabs and line ends (CR LF in the CSV form) are its own. A
// line break inside a quoted CSV cell is a name's, and is shown escaped like any other.
void ExperimentCommand::printTable(const QString &table, bool csvQuoting)
{
    QString shown;
    shown.reserve(table.size());
    bool quoted = false;
    for (qsizetype i = 0; i < table.size(); ++i) {
        const QChar c = table.at(i);
        quoted = quoted != (csvQuoting && c == QLatin1Char('"'));
        const bool layout = !quoted && (c == QLatin1Char('\n') || c == QLatin1Char('\t') ||
                                        (c == QLatin1Char('\r') && i + 1 < table.size() &&
                                         table.at(i + 1) == QLatin1Char('\n')));
        shown += layout ? QString(c) : PrintableText::escaped(QStringView(&c, 1));
    }
    const QByteArray bytes = shown.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out);
    std::fflush(out);
}

void ExperimentCommand::sayProblems(const QList<ExperimentFile::Problem> &problems)
{
    for (const ExperimentFile::Problem &problem : problems)
        say(err, PrintableText::escaped(problem.text()));
}

bool ExperimentCommand::toolsUsable(const ExperimentTools &tools)
{
    bool usable = true;
    for (const auto &[path, name, option] :
         {std::tuple{tools.kovaPath, "KOVA", "--kova"},
          std::tuple{tools.peltrixPath, "PELTRIX", "--peltrix"}}) {
        const QFileInfo program(path);
        if (path.isEmpty())
            say(err, tr("%1 is not configured: name its program with %2 PATH, or run in a folder "
                        "whose ondrel.cfg names it.")
                         .arg(QLatin1String(name), QLatin1String(option)));
        else if (!program.isFile() || !program.isExecutable())
            say(err, tr("%1's program %2 cannot be found or run.")
                         .arg(QLatin1String(name), PrintableText::escaped(path)));
        else
            continue;
        usable = false;
    }
    return usable;
}

std::unique_ptr<ExperimentExecutor>
ExperimentCommand::makeExecutor(const SlurmSettings &slurm, int jobs, const ExperimentTools &tools)
{
    std::unique_ptr<ExperimentExecutor> executor = ExecutorFactory::make(slurm, tools, jobs);
    connect(executor.get(), &ExperimentExecutor::message, this,
            [this](const QString &text) { say(err, text); });
    connect(executor.get(), &ExperimentExecutor::unitStateChanged, this,
            &ExperimentCommand::onUnitStateChanged);
    return executor;
}

int ExperimentCommand::run(const QString &file, int jobs, const ExperimentTools &tools,
                           const SlurmOverrides &cluster, ExperimentFolder::Removed removed,
                           bool sharedFolder)
{
    const ExperimentFile::Parsed parsed = ExperimentFile::read(file);
    if (!parsed.problems.isEmpty()) {
        sayProblems(parsed.problems);
        return badInput;
    }
    if (!toolsUsable(tools))
        return badInput;
    experiment = parsed.experiment;
    experiment.sharedFolder = experiment.sharedFolder || sharedFolder;
    if (!prepareFolder(removed))
        return badInput;
    QStringList warnings;
    const QList<int> pending = ExperimentFolder::pendingUnits(experiment, &warnings);
    for (const QString &warning : std::as_const(warnings))
        say(err, tr("Warning: %1").arg(warning));
    total = int(pending.size());
    const SlurmSettings slurm = cluster.appliedTo(experiment.slurm);
    if (const QStringList problems = slurm.problems(); !problems.isEmpty()) {
        say(err,
            tr("%1: %2").arg(PrintableText::escaped(file), problems.join(QStringLiteral("; "))));
        return badInput;
    }
    const QString where = !slurm.runOnCluster ? tr("%1 at once").arg(jobs)
                          : slurm.maxRunning > 0
                              ? tr("on the Slurm cluster, %1 at once").arg(slurm.maxRunning)
                              : tr("on the Slurm cluster");
    say(err, tr("%1: %2 of %3 units to run, %4; results in %5")
                 .arg(experimentName())
                 .arg(pending.size())
                 .arg(experiment.unitCount())
                 .arg(where)
                 .arg(folderText()));

    const std::unique_ptr<ExperimentExecutor> running = makeExecutor(slurm, jobs, tools);
    ExperimentExecutor &executor = *running;
    StopSignals stops;
    QEventLoop loop;
    connect(&executor, &ExperimentExecutor::unitEnded, this, &ExperimentCommand::onUnitEnded);
    connect(&executor, &ExperimentExecutor::finished, &loop, &QEventLoop::quit);
    // A second signal while the tools stop (Ctrl+C pressed again, or a signal to the whole
    // process group) changes nothing and says nothing more.
    bool stopping = false;
    connect(&stops, &StopSignals::stopRequested, &executor, [this, &executor, &stopping] {
        if (!executor.isActive() || stopping)
            return;
        stopping = true;
        say(err, tr("Stopping: every tool this run started is stopped, the finished units "
                    "are kept."));
        executor.cancel();
    });
    clock.start();
    executor.submit(experiment, pending);
    showProgress();
    loop.exec();
    if (barShown)
        say(err, QString());
    if (!executor.failure().isEmpty()) {
        say(err, executor.failure());
        return clusterUnusable;
    }
    if (stops.received() != 0) {
        say(err,
            tr("Stopped after %1 of %2 units; run it again to do the rest.").arg(ended).arg(total));
        return 128 + stops.received();
    }
    const ExperimentSummary summary = folderSummary();
    QList<ExperimentTables::Table> tables{ExperimentTables::accuracyMatrix(summary),
                                          ExperimentTables::scoreTable(summary)};
    if (const QString note = ExperimentTables::holmNote(summary.experiment); !note.isEmpty())
        tables << ExperimentTables::Table{{note}};
    printTable(CrossValidationTables::tablesToTabSeparated(tables));
    return outcome();
}

void ExperimentCommand::onUnitEnded(int unit, bool unitSucceeded)
{
    ++ended;
    const ExperimentUnit target = ExperimentUnit::at(experiment, unit);
    const QString description = PrintableText::escaped(target.description(experiment));
    const std::optional<UnitRecord> record = ExperimentFolder::record(experiment, target);
    if (!unitSucceeded) {
        ++failed;
        say(err, tr("Failed: %1: %2").arg(description, record ? record->failure : QString()));
    } else if (!terminal) {
        say(err, tr("Done %1/%2: %3: %4 %")
                     .arg(ended)
                     .arg(total)
                     .arg(description,
                          record ? QString::number(record->accuracy(), 'f', 2) : QString()));
    }
    showProgress();
}

// Units that wait on a cluster say why, once each time the reasons change, so that a user
// whose units do not start sees what holds them (a partition, resources, a limit).
void ExperimentCommand::onUnitStateChanged(int unit, const QString &state)
{
    unitStates.insert(unit, state);
    // The states of one look at the queue arrive together: they are summed up once after it.
    if (!pendingSaying) {
        pendingSaying = true;
        QTimer::singleShot(0, this, &ExperimentCommand::sayWhyUnitsWait);
    }
}

void ExperimentCommand::sayWhyUnitsWait()
{
    pendingSaying = false;
    const QString reasons = ProgressText::pendingReasons(unitStates);
    if (reasons == reasonsSaid)
        return;
    reasonsSaid = reasons;
    if (!reasons.isEmpty()) {
        say(err, ProgressText::pendingSummary(unitStates));
        showProgress();
    }
}

void ExperimentCommand::showProgress()
{
    if (!terminal)
        return;
    std::fputs(("\r\033[K" + ProgressText::bar(ended, total, failed, clock.elapsed() / 1000, 30,
                                               ProgressText::stateCounts(unitStates)))
                   .toLocal8Bit()
                   .constData(),
               err);
    std::fflush(err);
    barShown = true;
}

bool ExperimentCommand::prepareFolder(ExperimentFolder::Removed removed)
{
    const ExperimentFolder::Change change = ExperimentFolder::changeFrom(experiment);
    if (const QList<ExperimentFile::Problem> problems =
            ExperimentFolder::prepare(experiment, removed, &folderLock);
        !problems.isEmpty()) {
        for (ExperimentFile::Problem problem : problems) {
            // The experiment, then the folder as its file names it and where that is.
            if (problem.file == experiment.folder)
                problem.file = folderText();
            say(err, tr("%1: %2").arg(experimentName(), problem.text()));
        }
        if (!change.removed.isEmpty() && removed == ExperimentFolder::Removed::Refuse)
            say(err, tr("Run it with --drop-removed to drop what the experiment no longer has, "
                        "or give it another folder."));
        return false;
    }
    if (!change.removed.isEmpty())
        say(err, tr("Dropped the records of %n unit(s): %1.", nullptr, int(change.droppedRecords))
                     .arg(change.removed.join(QStringLiteral("; "))));
    return true;
}

QString ExperimentCommand::experimentName() const
{
    return PrintableText::escaped(QFileInfo(experiment.filePath).fileName());
}

// The summary of the folder's records, read one at a time.
ExperimentSummary ExperimentCommand::folderSummary() const
{
    Experiment marked = experiment;
    marked.holmCorrection = holmCorrection.value_or(experiment.holmCorrection);
    return ExperimentSummary::of(marked, [this](int index) {
        return ExperimentFolder::record(experiment, ExperimentUnit::at(experiment, index));
    });
}

// The results folder as the experiment file names it, and where that is when it differs.
QString ExperimentCommand::folderText() const
{
    const QString folder = PrintableText::escaped(FileName::display(experiment.folder));
    if (experiment.folderGiven.isEmpty() || experiment.folderGiven == experiment.folder)
        return folder;
    return tr("%1 (%2)").arg(PrintableText::escaped(FileName::display(experiment.folderGiven)),
                             folder);
}

bool ExperimentCommand::openFolder(const QString &folder)
{
    const ExperimentFile::Parsed parsed = ExperimentFolder::open(folder);
    if (!parsed.problems.isEmpty()) {
        sayProblems(parsed.problems);
        return false;
    }
    experiment = parsed.experiment;
    if (const QString why = ExperimentFolder::planTooLarge(experiment); !why.isEmpty()) {
        say(err,
            tr("%1: %2").arg(PrintableText::escaped(FileName::display(experiment.folder)), why));
        return false;
    }
    return true;
}

int ExperimentCommand::outcome()
{
    int failures = 0;
    int missing = 0;
    for (int index = 0; index < experiment.unitCount(); ++index) {
        const ExperimentUnit unit = ExperimentUnit::at(experiment, index);
        const std::optional<UnitRecord> record = ExperimentFolder::record(experiment, unit);
        if (!record) {
            ++missing;
        } else if (!record->succeeded) {
            ++failures;
            say(err,
                tr("Failed: %1: %2")
                    .arg(PrintableText::escaped(unit.description(experiment)), record->failure));
        }
    }
    if (failures > 0 || missing > 0)
        say(err, tr("%1 of %2 units succeeded, %3 failed, %4 not run.")
                     .arg(experiment.unitCount() - failures - missing)
                     .arg(experiment.unitCount())
                     .arg(failures)
                     .arg(missing));
    return failures > 0 || missing > 0 ? someFailed : succeeded;
}

int ExperimentCommand::status(const QString &folder)
{
    if (!openFolder(folder))
        return badInput;
    say(out, tr("Experiment: %1").arg(PrintableText::escaped(experiment.folder)));
    say(out, tr("Data files: %1; variants: %2; %3 × %4 folds; %5 units")
                 .arg(experiment.dataFiles.size())
                 .arg(experiment.variants.size())
                 .arg(experiment.repetitions)
                 .arg(experiment.folds)
                 .arg(experiment.unitCount()));
    const ExperimentSummary summary = folderSummary();
    say(out, tr("Succeeded: %1; failed: %2; not run: %3")
                 .arg(summary.succeeded())
                 .arg(summary.failed())
                 .arg(summary.missing()));
    return outcome();
}

int ExperimentCommand::report(const QString &folder, const QString &csvFile,
                              const QString &unitsFile, bool acrossDataFiles,
                              ReportFormats::Format format)
{
    if (!openFolder(folder))
        return badInput;
    const ExperimentSummary summary = folderSummary();
    printTable(QString::fromUtf8(ReportFormats::report(format, summary, acrossDataFiles)),
               format == ReportFormats::Format::Csv);
    const QByteArray head = ExportProvenance::of(experiment).csvHead();
    for (const auto &[path, bytes] :
         {std::pair{csvFile, head + ReportFormats::report(ReportFormats::Format::Csv, summary,
                                                          acrossDataFiles)},
          std::pair{unitsFile,
                    unitsFile.isEmpty()
                        ? QByteArray()
                        : head + CrossValidationTables::tablesToCsv({ExperimentTables::unitTable(
                                     ExperimentFolder::records(experiment))})}}) {
        if (path.isEmpty())
            continue;
        // Replaced whole: a link at the name is replaced too, and what it pointed to stays.
        const QFileInfo target(path);
        SafeFolder beside;
        if (!beside.open(target.absolutePath()) ||
            !beside.writeFile(FileName::toNative(target.fileName()), bytes)) {
            say(err, tr("%1: the file cannot be written: %2")
                         .arg(PrintableText::escaped(path), beside.errorString()));
            return badInput;
        }
    }
    return summary.failed() > 0 || summary.missing() > 0 ? someFailed : succeeded;
}
