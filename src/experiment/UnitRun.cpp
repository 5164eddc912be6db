#include "experiment/UnitRun.h"

#include "experiment/FoldReports.h"
#include "experiment/ObjectShuffle.h"
#include "params/ParameterVariant.h"
#include "platform/FileIo.h"
#include "platform/TextCodec.h"
#include "session/SessionSettings.h"
#include "toollink/EngineLink.h"
#include "toollink/PreprocessorLink.h"
#include "toolprocess/ToolProcessRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>

namespace {

constexpr int toolTextLines = 3;

// The tool's last words on one line, so that a failure fits a table cell and a log line.
QString lastWords(const QByteArray &text)
{
    QStringList lines;
    for (const QString &line : TextCodec::decode(text).split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    }
    return lines.mid(qMax(qsizetype(0), lines.size() - toolTextLines)).join(QStringLiteral(" | "));
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// A name of its own for a partition in the making: several processes, on several machines,
// may make the same one at once, and only the first rename wins.
QString makingName(const QString &finalFolder)
{
    static int counter = 0;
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
    runTool(Step::Partition, {SessionSettings::toolFileArgument(copy), QStringLiteral("kfold"),
                              QString::number(experiment.folds)});
}

void UnitRun::onPartitionEnded()
{
    const QString base = madePartition + QStringLiteral("/data_fold");
    QString missing;
    for (int fold = 1; fold <= experiment.folds && missing.isEmpty(); ++fold) {
        for (const char *part : {"_train.dat", "_test.dat"}) {
            const QString file = base + QString::number(fold) + QLatin1String(part);
            if (missing.isEmpty() && !QFileInfo::exists(file))
                missing = QFileInfo(file).fileName();
        }
    }
    if (run->outcome() != ToolProcessRun::Outcome::Completed || !missing.isEmpty()) {
        const QByteArray said = run->text().isEmpty() ? run->consoleText() : run->text();
        fail(run->outcome() != ToolProcessRun::Outcome::Completed
                 ? run->failureText()
                 : tr("PELTRIX did not write %1.").arg(missing),
             said);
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
    runTool(Step::Learning,
            {QStringLiteral("learn"), SessionSettings::toolFileArgument(unitFile("train.dat"))});
}

void UnitRun::onLearningEnded()
{
    result.learningSeconds = double(clock.elapsed()) / 1000.0;
    result.learningExit =
        run->outcome() == ToolProcessRun::Outcome::Completed ? run->exitCode() : -1;
    if (!reportSucceeded(unitFile("train.out"), EngineLink::learningEndMarker, "learning"))
        return;
    runTool(Step::Recognition,
            {QStringLiteral("recognum"), SessionSettings::toolFileArgument(unitFile("test.dat")),
             SessionSettings::toolFileArgument(unitFile("train.rul"))});
}

void UnitRun::onRecognitionEnded()
{
    result.recognitionSeconds = double(clock.elapsed()) / 1000.0;
    result.recognitionExit =
        run->outcome() == ToolProcessRun::Outcome::Completed ? run->exitCode() : -1;
    if (!reportSucceeded(unitFile("test.rec"), EngineLink::recognitionEndMarker, "recognition"))
        return;
    const FoldReports::Recognition recognition =
        FoldReports::readRecognition(FileIo::readWholeFile(unitFile("test.rec")).data);
    const FoldReports::Rules rules =
        FoldReports::countRules(FileIo::readWholeFile(unitFile("train.rul")).data);
    if (!recognition.found || recognition.objects == 0) {
        fail(tr("KOVA's recognition report test.rec gives no accuracy."));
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

bool UnitRun::reportSucceeded(const QString &report, const char *marker, const char *what)
{
    const QByteArray said = run->text().isEmpty() ? run->consoleText() : run->text();
    const QString name = QFileInfo(report).fileName();
    if (run->outcome() != ToolProcessRun::Outcome::Completed)
        fail(run->failureText(), said);
    else if (!QFileInfo::exists(report))
        fail(tr("KOVA's %1 wrote no report %2 (exit code %3).")
                 .arg(QLatin1String(what), name)
                 .arg(run->exitCode()),
             said);
    else if (!FoldReports::endsWithMarker(FileIo::readWholeFile(report).data, marker))
        fail(tr("KOVA's %1 report %2 lacks its end marker (exit code %3).")
                 .arg(QLatin1String(what), name)
                 .arg(run->exitCode()),
             said);
    else
        return true;
    return false;
}

void UnitRun::runTool(Step toolStep, const QStringList &commandPart)
{
    if (run)
        run->deleteLater();
    step = toolStep;
    clock.start();
    const bool partition = toolStep == Step::Partition;
    run = new ToolProcessRun(partition ? preprocessorLink.tool() : engineLink.tool(),
                             partition ? tools.peltrixPath : tools.kovaPath, commandPart,
                             tools.connectTimeout, this);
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
    if (const QString said = lastWords(toolText); !said.isEmpty())
        result.failure += QLatin1Char(' ') + tr("The tool said: %1").arg(said);
    finish();
}

void UnitRun::finish()
{
    if (ended)
        return;
    ended = true;
    removeMadePartition();
    if (!cancelled) {
        QDir().mkpath(layout.recordsFolder());
        if (!result.write(layout.recordPath(target))) {
            result.succeeded = false;
            result.failure =
                tr("The result record %1 cannot be written.").arg(layout.recordPath(target));
        }
    }
    emit finished();
}

void UnitRun::removeMadePartition()
{
    if (!madePartition.isEmpty() && QFileInfo(madePartition).isDir())
        QDir(madePartition).removeRecursively();
    if (!madePartition.isEmpty() && !QFileInfo::exists(madePartition))
        madePartition.clear();
}
