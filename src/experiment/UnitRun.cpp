#include "experiment/UnitRun.h"

#include "experiment/FoldReports.h"
#include "experiment/ObjectShuffle.h"
#include "params/ParameterVariant.h"
#include "platform/FileIo.h"
#include "toolprocess/ToolProcessRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>

#include <atomic>

namespace {

// A record's failure is one line, so that it fits a table cell and a log line.
constexpr int toolTextLines = 3;

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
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
    return !QFileInfo(
                ExperimentLayout(experiment.folder).partitionFolder(unit.dataFile, unit.repetition))
                .isDir();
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
    if (!QDir().mkpath(madePartition) ||
        !writeFile(copy, ObjectShuffle::shuffled(data.data, experiment.seed, target.repetition))) {
        fail(tr("The partition folder %1 cannot be written.").arg(madePartition));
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
    if (!QDir().rename(madePartition, finalFolder) && !QFileInfo(finalFolder).isDir()) {
        fail(tr("The partition folder %1 cannot be made.").arg(finalFolder));
        return;
    }
    removeMadePartition();
    emit partitioned();
    startLearning();
}

void UnitRun::startLearning()
{
    const QString folder = layout.unitFolder(target);
    QDir(folder).removeRecursively(); // what a stopped run left
    const QList<QByteArray> &statements = experiment.variants.value(target.variant).statements;
    for (const auto &[part, name] :
         {std::pair{"_train.dat", "train.dat"}, std::pair{"_test.dat", "test.dat"}}) {
        const QString fold = layout.foldFile(target.dataFile, target.repetition, target.fold, part);
        const FileIo::ReadResult data = FileIo::readWholeFile(fold);
        if (data.status != FileIo::ReadStatus::Ok) {
            fail(tr("The fold file %1 cannot be read.").arg(fold));
            return;
        }
        (QLatin1String(name) == QLatin1String("train.dat") ? result.trainingObjects
                                                           : result.testingObjects) =
            int(ObjectShuffle::objectCount(data.data));
        if (!QDir().mkpath(folder) ||
            !writeFile(unitFile(name), applyStatements(data.data, statements))) {
            fail(tr("The unit's folder %1 cannot be written.").arg(folder));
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
    QDir().mkpath(layout.recordsFolder());
    if (!result.write(layout.recordPath(target))) {
        result.succeeded = false;
        result.failure =
            tr("The result record %1 cannot be written.").arg(layout.recordPath(target));
    }
}

void UnitRun::removeMadePartition()
{
    if (!madePartition.isEmpty() && QFileInfo(madePartition).isDir())
        QDir(madePartition).removeRecursively();
    if (!madePartition.isEmpty() && !QFileInfo::exists(madePartition))
        madePartition.clear();
}
