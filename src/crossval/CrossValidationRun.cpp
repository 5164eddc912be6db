#include "crossval/CrossValidationRun.h"

#include "platform/FileIo.h"
#include "platform/FileName.h"
#include "platform/FileSystem.h"
#include "platform/SafeFolder.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

namespace {

constexpr int toolTextLines = 12;        // the window has room for a tool's last lines
constexpr int memoryWaitInterval = 1000; // ms

QString toolSaid(const QByteArray &text)
{
    return FoldPipeline::lastWords(text, toolTextLines).join(QLatin1Char('\n'));
}

} // namespace

CrossValidationRun::CrossValidationRun(QObject *parent)
    : QObject(parent)
{
    memoryWait.setInterval(memoryWaitInterval);
    connect(&memoryWait, &QTimer::timeout, this, &CrossValidationRun::startNextFolds);
}

CrossValidationRun::~CrossValidationRun()
{
    // Each run kills its tool when it is destroyed; a result it leaves would be half-written.
    for (const ActiveRun &entry : std::as_const(active)) {
        entry.run->disconnect(this);
        delete entry.run;
        if (entry.step == Step::Partition)
            removePartition();
        else
            removeStepResults(entry.fold, entry.step);
    }
}

QString CrossValidationRun::workingFolderFor(const QString &dataFile)
{
    const QFileInfo info(FileSystem::absoluteName(dataFile));
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral("_crossval");
}

int CrossValidationRun::defaultParallel()
{
    return qMax(1, QThread::idealThreadCount());
}

bool CrossValidationRun::isActive() const
{
    return runState == State::Partitioning || runState == State::RunningFolds;
}

int CrossValidationRun::foldsEnded() const
{
    int ended = 0;
    for (const FoldResult &fold : results)
        ended += fold.state == FoldResult::State::Done || fold.state == FoldResult::State::Failed;
    return ended;
}

int CrossValidationRun::runsEnded() const
{
    int ended = 0;
    for (const FoldResult &fold : results) {
        if (fold.state == FoldResult::State::Done || fold.state == FoldResult::State::Failed)
            ended += 2;
        else if (learned.value(fold.fold - 1))
            ended += 1;
    }
    return ended;
}

int CrossValidationRun::foldsRunning() const
{
    int running = 0;
    for (const ActiveRun &entry : active)
        running += entry.step != Step::Partition;
    return running;
}

bool CrossValidationRun::waitingForMemory() const
{
    return runState == State::RunningFolds && nextFold <= setup.folds &&
           foldSlots.waitingForMemory([this] { return memoryInUse(); });
}

double CrossValidationRun::elapsedSeconds() const
{
    if (elapsedMs >= 0)
        return double(elapsedMs) / 1000.0;
    return clock.isValid() ? double(clock.elapsed()) / 1000.0 : 0.0;
}

QString CrossValidationRun::foldStem(int fold) const
{
    return folder + QLatin1Char('/') + stem + QStringLiteral("_fold") + QString::number(fold);
}

QString CrossValidationRun::foldFile(int fold, const char *part) const
{
    return FoldPipeline::foldFile(folder + QLatin1Char('/') + stem, fold, part);
}

void CrossValidationRun::start(const Setup &runSetup)
{
    if (isActive())
        return;
    setup = runSetup;
    setup.parallel = qMax(1, setup.parallel);
    failureText.clear();
    results.clear();
    foldClocks.clear();
    learned.clear();
    active.clear();
    nextFold = 1;
    foldSlots = RunSlots(setup.parallel, setup.memory);
    foldSlots.setEstimate(setup.estimatedPeak);
    elapsedMs = -1;
    clock.start();
    folder = workingFolderFor(setup.dataFile);
    stem = QFileInfo(setup.dataFile).completeBaseName();
    for (int fold = 1; fold <= setup.folds; ++fold) {
        FoldResult result;
        result.fold = fold;
        results << result;
        foldClocks << QElapsedTimer();
        learned << false;
    }
    runState = State::Partitioning;
    if (!prepareFolder()) {
        QMetaObject::invokeMethod(
            this, [this] { endRun(State::Failed); }, Qt::QueuedConnection);
        return;
    }
    startPartition();
}

void CrossValidationRun::clear()
{
    if (isActive())
        return;
    runState = State::Idle;
    failureText.clear();
    results.clear();
    foldClocks.clear();
    learned.clear();
    clock.invalidate();
    elapsedMs = -1;
}

void CrossValidationRun::cancel()
{
    if (!isActive())
        return;
    runState = State::Cancelled;
    memoryWait.stop();
    for (FoldResult &fold : results) {
        if (fold.state == FoldResult::State::Waiting || fold.state == FoldResult::State::Running)
            fold.state = FoldResult::State::Cancelled;
    }
    if (active.isEmpty()) {
        QMetaObject::invokeMethod(
            this, [this] { endRun(State::Cancelled); }, Qt::QueuedConnection);
        return;
    }
    for (const ActiveRun &entry : std::as_const(active))
        entry.run->cancel();
}

bool CrossValidationRun::prepareFolder()
{
    if (!FileSystem::isFile(setup.dataFile)) {
        failureText =
            tr("The data file %1 cannot be found.").arg(FileName::display(setup.dataFile));
        return false;
    }
    if (!FileSystem::makePath(folder)) {
        failureText = tr("The working folder %1 cannot be created.").arg(FileName::display(folder));
        return false;
    }
    SafeFolder working;
    if (!working.open(folder)) {
        failureText = tr("The working folder cannot be opened: %1.").arg(working.errorString());
        return false;
    }
    // The tools write their files here as any program does, following links: none may be here.
    for (const QByteArray &name : working.entries()) {
        if (working.entry(name) == SafeFolder::Entry::Link) {
            failureText =
                tr("The working folder %1 holds a symbolic link, %2, which is not "
                   "followed: remove it and start again.")
                    .arg(FileName::display(folder), FileName::display(FileName::fromNative(name)));
            return false;
        }
    }
    removeEarlierFolds();
    const QString copy = folder + QLatin1Char('/') + stem + QStringLiteral(".dat");
    const FileIo::ReadResult data = FileIo::readWholeFile(setup.dataFile);
    if (data.status != FileIo::ReadStatus::Ok ||
        !working.writeFile(FileName::toNative(stem + QStringLiteral(".dat")), data.data)) {
        failureText = tr("The data file cannot be copied to %1: %2.")
                          .arg(FileName::display(copy), data.status != FileIo::ReadStatus::Ok
                                                            ? tr("it cannot be read")
                                                            : working.errorString());
        return false;
    }
    return true;
}

void CrossValidationRun::startPartition()
{
    removePartition();
    const QString copy = folder + QLatin1Char('/') + stem + QStringLiteral(".dat");
    auto *run = new ToolProcessRun(FoldPipeline::tool(Step::Partition), setup.peltrixPath,
                                   FoldPipeline::partitionCommand(copy, setup.folds),
                                   setup.connectTimeout, this);
    active << ActiveRun{0, Step::Partition, run};
    connect(run, &ToolProcessRun::started, this,
            [this, run] { emit toolStarted(0, Step::Partition, run->processId(), run->port()); });
    connect(run, &ToolProcessRun::finished, this, &CrossValidationRun::onPartitionEnded);
    run->start();
}

void CrossValidationRun::onPartitionEnded()
{
    ToolProcessRun *run = active.takeFirst().run;
    run->deleteLater();
    if (runState == State::Cancelled) {
        removePartition();
        endRun(State::Cancelled);
        return;
    }
    failureText = partitionFailure(*run);
    if (!failureText.isEmpty()) {
        endRun(State::Failed);
        return;
    }
    runState = State::RunningFolds;
    emit partitioned();
    startNextFolds();
}

// PELTRIX's own words first, since they say why; then how it ended and what is missing.
QString CrossValidationRun::partitionFailure(const ToolProcessRun &run) const
{
    QStringList parts =
        FoldPipeline::partitionFailure(run, folder + QLatin1Char('/') + stem, setup.folds);
    if (parts.isEmpty())
        return QString();
    if (const QString said = toolSaid(FoldPipeline::toolText(run)); !said.isEmpty())
        parts.prepend(FoldPipeline::saidBy(Step::Partition) + QLatin1Char('\n') + said +
                      QLatin1Char('\n'));
    return parts.join(QLatin1Char('\n'));
}

void CrossValidationRun::startNextFolds()
{
    if (runState != State::RunningFolds)
        return;
    const bool wasWaiting = memoryWait.isActive();
    const RunSlots::InUseReader inUse = [this] { return memoryInUse(); };
    int startable = nextFold <= setup.folds ? foldSlots.startable(inUse) : 0;
    for (; startable > 0 && nextFold <= setup.folds; --startable) {
        const int fold = nextFold++;
        results[fold - 1].state = FoldResult::State::Running;
        foldClocks[fold - 1].start();
        foldSlots.runStarted();
        startStep(fold, Step::Learning,
                  FoldPipeline::learningCommand(foldFile(fold, "_train.dat")));
    }
    if (active.isEmpty() && nextFold > setup.folds) {
        memoryWait.stop();
        endRun(State::Completed);
        return;
    }
    // A run that ends asks again; memory that other programs free is seen on the timer.
    if (nextFold <= setup.folds && foldSlots.waitingForMemory(inUse))
        memoryWait.start();
    else
        memoryWait.stop();
    if (wasWaiting != memoryWait.isActive())
        emit progressed();
}

qint64 CrossValidationRun::memoryInUse() const
{
    qint64 inUse = 0;
    for (const ActiveRun &entry : active)
        inUse += entry.step == Step::Partition ? 0 : entry.run->memoryInUse();
    return inUse;
}

void CrossValidationRun::startStep(int fold, Step step, const QStringList &commandPart)
{
    removeStepResults(fold, step);
    auto *run = new ToolProcessRun(FoldPipeline::tool(step), setup.kovaPath, commandPart,
                                   setup.connectTimeout, this);
    active << ActiveRun{fold, step, run};
    connect(run, &ToolProcessRun::started, this, [this, run, fold, step] {
        emit toolStarted(fold, step, run->processId(), run->port());
    });
    connect(run, &ToolProcessRun::finished, this, [this, run] { onStepEnded(run); });
    run->start();
}

void CrossValidationRun::onStepEnded(ToolProcessRun *run)
{
    qsizetype index = 0;
    while (index < active.size() && active[index].run != run)
        ++index;
    if (index == active.size())
        return;
    const ActiveRun entry = active.takeAt(index);
    run->deleteLater();
    if (runState == State::Cancelled) {
        removeStepResults(entry.fold, entry.step);
        if (active.isEmpty())
            endRun(State::Cancelled);
        return;
    }
    const bool learning = entry.step == Step::Learning;
    if (learning) {
        learned[entry.fold - 1] = true;
        foldSlots.notePeak(run->peakMemory());
    }
    // A run that did not complete leaves nothing whole; a report that is not stays to be read.
    if (run->outcome() != ToolProcessRun::Outcome::Completed)
        removeStepResults(entry.fold, entry.step);
    QByteArray reportBytes;
    if (const QString failure = FoldPipeline::reportFailure(
            *run, foldFile(entry.fold, learning ? "_train.out" : "_test.rec"), entry.step,
            &reportBytes);
        !failure.isEmpty()) {
        failFold(entry.fold, entry.step, failure, FoldPipeline::toolText(*run));
    } else if (learning) {
        startStep(entry.fold, Step::Recognition,
                  FoldPipeline::recognitionCommand(foldFile(entry.fold, "_test.dat"),
                                                   foldFile(entry.fold, "_train.rul")));
        emit progressed();
        startNextFolds(); // the fold keeps its slot, but its peak may make room for more
        return;
    } else {
        finishFold(entry.fold, reportBytes);
    }
    foldSlots.runFinished(run->peakMemory());
    startNextFolds();
}

void CrossValidationRun::finishFold(int fold, const QByteArray &recognitionReport)
{
    FoldResult &result = results[fold - 1];
    result.seconds = double(foldClocks[fold - 1].elapsed()) / 1000.0;
    result.recognition = FoldReports::readRecognition(recognitionReport);
    result.rules =
        FoldReports::countRules(FileIo::readWholeFile(foldFile(fold, "_train.rul")).data);
    if (const QString failure =
            FoldPipeline::accuracyFailure(result.recognition, foldFile(fold, "_test.rec"));
        !failure.isEmpty()) {
        result.state = FoldResult::State::Failed;
        result.failure =
            tr("Fold %1, %2: %3").arg(fold).arg(FoldPipeline::stepName(Step::Recognition), failure);
    } else {
        result.state = FoldResult::State::Done;
    }
    emit foldFinished(fold);
}

void CrossValidationRun::failFold(int fold, Step step, const QString &what,
                                  const QByteArray &toolText)
{
    FoldResult &result = results[fold - 1];
    result.state = FoldResult::State::Failed;
    result.seconds = double(foldClocks[fold - 1].elapsed()) / 1000.0;
    result.failure = tr("Fold %1, %2: %3").arg(fold).arg(FoldPipeline::stepName(step), what);
    const QString said = toolSaid(toolText);
    if (!said.isEmpty())
        result.failure += QLatin1Char('\n') + FoldPipeline::saidBy(step) + QLatin1Char('\n') + said;
    emit foldFinished(fold);
}

void CrossValidationRun::removeStepResults(int fold, Step step) const
{
    const QList<const char *> parts = step == Step::Learning
                                          ? QList<const char *>{"_train.out", "_train.rul"}
                                          : QList<const char *>{"_test.rec"};
    for (const char *part : parts)
        FileSystem::remove(foldFile(fold, part));
}

// An earlier run may have had more folds: its files beyond this run's count would stand
// beside this run's as if they belonged to it.
void CrossValidationRun::removeEarlierFolds() const
{
    // The stem is compared as it stands: a name may hold bytes that are not UTF-8, which no
    // pattern matches.
    static const QRegularExpression foldPart(
        QStringLiteral("^_fold\\d+_(train|test)\\.(dat|out|rul|rec)$"));
    for (const QString &name : FileSystem::fileNames(folder)) {
        if (name.startsWith(stem) &&
            foldPart.match(QStringView(name).sliced(stem.size())).hasMatch())
            FileSystem::remove(folder + QLatin1Char('/') + name);
    }
}

void CrossValidationRun::removePartition() const
{
    FileSystem::remove(folder + QLatin1Char('/') + stem + QStringLiteral(".txt"));
    for (int fold = 1; fold <= setup.folds; ++fold) {
        for (const char *part : {"_train.dat", "_test.dat"})
            FileSystem::remove(foldFile(fold, part));
    }
}

void CrossValidationRun::endRun(State state)
{
    if (state != State::Cancelled && runState == State::Cancelled)
        state = State::Cancelled;
    runState = state;
    memoryWait.stop();
    elapsedMs = clock.elapsed();
    if (state != State::Completed) {
        // Only a cancel stops folds; a failed partition leaves them never started.
        const FoldResult::State left =
            state == State::Cancelled ? FoldResult::State::Cancelled : FoldResult::State::NotRun;
        for (FoldResult &fold : results) {
            if (fold.state == FoldResult::State::Waiting ||
                fold.state == FoldResult::State::Running)
                fold.state = left;
        }
    }
    emit finished();
}
