#include "experiment/UnitRun.h"

#include "experiment/ExperimentFolder.h"
#include "experiment/FoldReports.h"
#include "experiment/ObjectShuffle.h"
#include "params/ParameterVariant.h"
#include "platform/FileIo.h"
#include "platform/FileName.h"
#include "platform/SafeFolder.h"
#include "toolprocess/ToolProcessRun.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>

#include <atomic>

namespace {

// A record's failure is one line, so that it fits a table cell and a log line.
constexpr int toolTextLines = 3;

// The experiment's folder, in which no link is followed.
SafeFolder resultsFolder(const ExperimentLayout &layout)
{
    SafeFolder folder;
    folder.open(layout.folder());
    return folder;
}

// A name of its own for a partition in the making: several processes, on several machines,
// may make the same one at once, and only the first rename wins. Units of one process run in
// several threads.
QString makingName(const QString &finalFolder)
{
    static std::atomic<int> counter = 0;
    const QFileInfo info(finalFolder);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.') +
           QString::number(QCoreApplication::applicationPid()) + QLatin1Char('.') +
           QString::number(++counter);
}

} // namespace

UnitRun::UnitRun(const Experiment &unitExperiment, const ExperimentUnit &unit,
                 const ExperimentTools &unitTools, QObject *parent)
    : QObject(parent)
    , experiment(unitExperiment)
    , target(unit)
    , tools(unitTools)
    , layout(unitExperiment.folder)
{
    result.unit = unit.index;
    result.dataFile = experiment.dataFiles.value(unit.dataFile);
    result.variant = experiment.variants.value(unit.variant).name;
    result.repetition = unit.repetition;
    result.fold = unit.fold;
}

UnitRun::~UnitRun()
{
    delete run; // kills a tool that still runs
    removeMadePartition();
}

bool UnitRun::needsPartition(const Experiment &experiment, const ExperimentUnit &unit)
{
    const ExperimentLayout layout(experiment.folder);
    return resultsFolder(layout).entry(layout.below(layout.partitionFolder(
               unit.dataFile, unit.repetition))) != SafeFolder::Entry::Folder;
}

void UnitRun::start()
{
    // Not at once: a unit that fails at its first step ends after start() has returned.
    QTimer::singleShot(0, this, &UnitRun::begin);
}

void UnitRun::begin()
{
    if (ended || cancelled)
        return;
    clock.start();
    const QString partition = layout.partitionFolder(target.dataFile, target.repetition);
    if (resultsFolder(layout).entry(layout.below(partition)) == SafeFolder::Entry::Link) {
        fail(tr("The partition folder %1 is a symbolic link, which is not followed.")
                 .arg(FileName::display(partition)));
        return;
    }
    if (needsPartition(experiment, target))
        startPartition();
    else
        startLearning();
}

void UnitRun::cancel()
{
    if (ended || cancelled)
        return;
    cancelled = true;
    if (run)
        run->cancel();
    else
        QTimer::singleShot(0, this, &UnitRun::finish);
}

int UnitRun::toolSignal() const
{
    // A crashed run's exit code is the signal's number.
    return run && run->outcome() == ToolProcessRun::Outcome::Crashed ? run->exitCode() : 0;
}

QString UnitRun::unitFile(const char *name) const
{
    return layout.unitFolder(target) + QLatin1Char('/') + QLatin1String(name);
}

void UnitRun::startPartition()
{
    const QString finalFolder = layout.partitionFolder(target.dataFile, target.repetition);
    madePartition = makingName(finalFolder);
    const FileIo::ReadResult data = FileIo::readWholeFile(result.dataFile);
    if (data.status != FileIo::ReadStatus::Ok) {
        fail(tr("The data file %1 cannot be read.").arg(result.dataFile));
        return;
    }
    const QString copy = madePartition + QStringLiteral("/data.dat");
    SafeFolder results = resultsFolder(layout);
    if (!results.makeFolders(layout.below(madePartition), experiment.sharedFolder) ||
        !results.writeFile(layout.below(copy), ObjectShuffle::shuffled(data.data, experiment.seed,
                                                                       target.repetition))) {
        fail(tr("The partition folder %1 cannot be written: %2.")
                 .arg(FileName::display(madePartition), results.errorString()));
        return;
    }
    runTool(Step::Partition, FoldPipeline::partitionCommand(copy, experiment.folds));
}

void UnitRun::onPartitionEnded()
{
    const QStringList failure = FoldPipeline::partitionFailure(
        *run, madePartition + QStringLiteral("/data"), experiment.folds);
    if (!failure.isEmpty()) {
        fail(failure.join(QLatin1Char(' ')), FoldPipeline::toolText(*run));
        return;
    }
    const QString finalFolder = layout.partitionFolder(target.dataFile, target.repetition);
    // Another unit may have made the same partition meanwhile: its folder stands, and is
    // the same, since the shuffle and PELTRIX's dealing depend on nothing else.
    SafeFolder results = resultsFolder(layout);
    if (!results.rename(layout.below(madePartition), layout.below(finalFolder)) &&
        results.entry(layout.below(finalFolder)) != SafeFolder::Entry::Folder) {
        fail(tr("The partition folder %1 cannot be made: %2.")
                 .arg(FileName::display(finalFolder), results.errorString()));
        return;
    }
    removeMadePartition();
    emit partitioned();
    startLearning();
}

void UnitRun::startLearning()
{
    const QString folder = layout.unitFolder(target);
    SafeFolder results = resultsFolder(layout);
    // What a stopped run left goes; a link in the unit's place is neither entered nor removed.
    if (!results.removeTree(layout.below(folder))) {
        fail(tr("The unit's folder cannot be cleared: %1.").arg(results.errorString()));
        return;
    }
    const QList<QByteArray> &statements = experiment.variants.value(target.variant).statements;
    for (const auto &[part, name] :
         {std::pair{"_train.dat", "train.dat"}, std::pair{"_test.dat", "test.dat"}}) {
        const QString fold = layout.foldFile(target.dataFile, target.repetition, target.fold, part);
        const FileIo::ReadResult data = results.readFile(layout.below(fold));
        if (data.status != FileIo::ReadStatus::Ok) {
            fail(tr("The fold file cannot be read: %1.").arg(results.errorString()));
            return;
        }
        (QLatin1String(name) == QLatin1String("train.dat") ? result.trainingObjects
                                                           : result.testingObjects) =
            int(ObjectShuffle::objectCount(data.data));
        if (!results.makeFolders(layout.below(folder), experiment.sharedFolder) ||
            !results.writeFile(layout.below(unitFile(name)),
                               applyStatements(data.data, statements))) {
            fail(tr("The unit's folder cannot be written: %1.").arg(results.errorString()));
            return;
        }
    }
    runTool(Step::Learning, FoldPipeline::learningCommand(unitFile("train.dat")));
}

void UnitRun::onLearningEnded()
{
    result.learningSeconds = double(clock.elapsed()) / 1000.0;
    result.learningExit =
        run->outcome() == ToolProcessRun::Outcome::Completed ? run->exitCode() : -1;
    QByteArray report;
    if (!reportSucceeded(unitFile("train.out"), &report))
        return;
    runTool(Step::Recognition,
            FoldPipeline::recognitionCommand(unitFile("test.dat"), unitFile("train.rul")));
}

void UnitRun::onRecognitionEnded()
{
    result.recognitionSeconds = double(clock.elapsed()) / 1000.0;
    result.recognitionExit =
        run->outcome() == ToolProcessRun::Outcome::Completed ? run->exitCode() : -1;
    QByteArray report;
    if (!reportSucceeded(unitFile("test.rec"), &report))
        return;
    const FoldReports::Recognition recognition = FoldReports::readRecognition(report);
    const FoldReports::Rules rules =
        FoldReports::countRules(FileIo::readWholeFile(unitFile("train.rul")).data);
    if (const QString failure = FoldPipeline::accuracyFailure(recognition, unitFile("test.rec"));
        !failure.isEmpty()) {
        fail(failure);
        return;
    }
    result.objects = recognition.objects;
    result.correct = recognition.correct;
    result.concepts = recognition.concepts;
    result.confusion =
        QList<QList<int>>(recognition.concepts.size(), QList<int>(recognition.concepts.size(), 0));
    for (const auto &[given, predicted] : recognition.outcomes) {
        const qsizetype row = recognition.concepts.indexOf(given);
        const qsizetype column = recognition.concepts.indexOf(predicted);
        if (row >= 0 && column >= 0)
            ++result.confusion[row][column];
    }
    result.rules = rules.rules;
    result.literals = rules.literals;
    result.succeeded = true;
    finish();
}

bool UnitRun::reportSucceeded(const QString &reportPath, QByteArray *report)
{
    const QString failure = FoldPipeline::reportFailure(*run, reportPath, step, report);
    if (!failure.isEmpty())
        fail(failure, FoldPipeline::toolText(*run));
    return failure.isEmpty();
}

void UnitRun::runTool(Step toolStep, const QStringList &commandPart)
{
    if (run)
        run->deleteLater();
    step = toolStep;
    clock.start();
    run = new ToolProcessRun(FoldPipeline::tool(toolStep),
                             toolStep == Step::Partition ? tools.peltrixPath : tools.kovaPath,
                             commandPart, tools.connectTimeout, this);
    connect(run, &ToolProcessRun::started, this, [this] { emit toolStarted(run->processId()); });
    connect(run, &ToolProcessRun::finished, this, [this] {
        if (cancelled) {
            finish();
            return;
        }
        switch (step) {
        case Step::Partition:
            onPartitionEnded();
            break;
        case Step::Learning:
            onLearningEnded();
            break;
        case Step::Recognition:
            onRecognitionEnded();
            break;
        }
    });
    run->start();
}

void UnitRun::fail(const QString &what, const QByteArray &toolText)
{
    result.succeeded = false;
    result.failure = what;
    if (const QStringList said = FoldPipeline::lastWords(toolText, toolTextLines); !said.isEmpty())
        result.failure += QLatin1Char(' ') + FoldPipeline::saidBy(step) + QLatin1Char(' ') +
                          said.join(QStringLiteral(" | "));
    finish();
}

void UnitRun::finish()
{
    if (ended)
        return;
    ended = true;
    removeMadePartition();
    if (!cancelled && !recordDeferred)
        writeRecord();
    emit finished();
}

void UnitRun::writeRecord()
{
    if (QString why; !ExperimentFolder::writeRecord(experiment, result, &why)) {
        result.succeeded = false;
        result.failure = tr("The result record cannot be written: %1.").arg(why);
    }
}

void UnitRun::removeMadePartition()
{
    if (!madePartition.isEmpty() && resultsFolder(layout).removeTree(layout.below(madePartition)))
        madePartition.clear();
}
