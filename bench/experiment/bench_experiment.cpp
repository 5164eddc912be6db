// An experiment's units as the local executor runs them.
//
// 1. The bundled tools on vote and iris under three variants, two repetitions of ten folds
//    (120 small units): one unit at a time against as many at once as the machine has cores,
//    each setting run several times, alternating. Prints the median and range of the wall
//    times and the speed-up of the medians; the accuracies must not depend on the setting.
//    With --data DIR, the same for credit-g.dat and segment-challenge.dat from DIR (Weka's
//    examples converted with arff2dat) under two variants: 80 larger units.
// 2. The executor's own cost per unit: units whose tools do their work at once (a program
//    that writes the files and exits), one at a time and as many at once as cores. Prints the
//    wall time per unit, the processor time the coordinating thread spent per unit (the
//    executor's bookkeeping, which the workers' unit work does not count in) and that of the
//    whole process (the coordinating thread and the workers, without the tools).
// 3. With --plan, planning alone: ondrel-experiment refusing a 10^8-unit experiment under a
//    1 GiB address-space limit (wall time, the program's peak resident memory); then a folder
//    of 10^5 records: the memory its records and their --units table take (against the 2 KB a
//    unit the plan check counts) and the summary made a record at a time, the time to read
//    them, and the time to prepare the experiment grown by a variant and find its pending
//    units.
// Exits non-zero when a unit fails or the settings disagree.
//
// usage: bench_experiment [--runs N] [--data DIR] [--plan]

#include "executors/LocalExecutor.h"
#include "experiment/ExperimentFolder.h"
#include "experiment/ExperimentLayout.h"
#include "experiment/ExperimentSummary.h"
#include "experiment/ExperimentTables.h"
#include "experiment/UnitRecord.h"
#include "toolprocess/ProcessMemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <sys/resource.h>

namespace {

struct Measured
{
    double seconds = 0;
    double processorSeconds = 0;   // of this process alone
    double coordinatorSeconds = 0; // of the thread that runs the executor
    QString accuracies;
    bool ok = false;
};

double ownProcessorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double threadProcessorSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

Measured runOnce(Experiment experiment, const QString &folder, const ExperimentTools &tools,
                 int jobs)
{
    QDir(folder).removeRecursively();
    experiment.folder = folder;
    Measured measured;
    if (!ExperimentFolder::prepare(experiment).isEmpty())
        return measured;
    LocalExecutor executor(tools, jobs);
    QEventLoop loop;
    QObject::connect(&executor, &ExperimentExecutor::finished, &loop, &QEventLoop::quit);
    const double processorBefore = ownProcessorSeconds();
    const double coordinatorBefore = threadProcessorSeconds();
    QElapsedTimer clock;
    clock.start();
    executor.submit(experiment, ExperimentFolder::pendingUnits(experiment));
    loop.exec();
    measured.seconds = double(clock.nsecsElapsed()) / 1e9;
    measured.processorSeconds = ownProcessorSeconds() - processorBefore;
    measured.coordinatorSeconds = threadProcessorSeconds() - coordinatorBefore;
    measured.ok = ExperimentFolder::pendingUnits(experiment).isEmpty();
    const ExperimentSummary summary =
        ExperimentSummary::of(experiment, ExperimentFolder::records(experiment));
    for (const QStringList &row : ExperimentTables::accuracyMatrix(summary))
        measured.accuracies += row.join(QLatin1Char('\t')) + QLatin1Char('\n');
    return measured;
}

struct Spread
{
    double median = 0;
    double low = 0;
    double high = 0;
};

Spread spreadOf(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return {n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2, values.first(),
            values.last()};
}

void print(const char *label, const Spread &spread, const char *unit)
{
    std::printf("%-34s median %8.3f %s, range %.3f to %.3f\n", label, spread.median, unit,
                spread.low, spread.high);
}

bool compareSettings(const QString &work, int runs, const QString &dataDir,
                     const QStringList &names, int variants)
{
    Experiment experiment;
    for (const QString &name : names)
        experiment.dataFiles << dataDir + QLatin1Char('/') + name;
    experiment.variants = QList<ExperimentVariant>{
        {QStringLiteral("maxstar 5"), {"maxstar(5)."}},
        {QStringLiteral("maxstar 10"), {"maxstar(10)."}},
        {QStringLiteral("maxstar 2"),
         {"maxstar(2)."}}}.mid(0, variants);
    experiment.repetitions = 2;
    experiment.folds = 10;
    ExperimentTools tools{QStringLiteral(ONDREL_KOVA_PATH), QStringLiteral(ONDREL_PELTRIX_PATH)};
    const int cores = qMax(1, QThread::idealThreadCount());
    std::printf("\n%lld units (%s x %d variants x 2 repetitions x 10 folds), %d cores, %d runs "
                "each\n",
                experiment.unitCount(), qPrintable(names.join(QStringLiteral(", "))), variants,
                cores, runs);
    QList<double> serial;
    QList<double> parallel;
    QString accuracies;
    for (int run = 0; run < runs; ++run) {
        for (int jobs : {1, cores}) {
            const Measured measured =
                runOnce(experiment, work + QStringLiteral("/real"), tools, jobs);
            if (!measured.ok || (!accuracies.isEmpty() && measured.accuracies != accuracies)) {
                std::printf("run %d with %d at once failed or disagreed\n", run + 1, jobs);
                return false;
            }
            accuracies = measured.accuracies;
            (jobs == 1 ? serial : parallel) << measured.seconds;
        }
    }
    const Spread one = spreadOf(serial);
    const Spread all = spreadOf(parallel);
    print("one unit at a time", one, "s");
    print(qPrintable(QStringLiteral("%1 units at once").arg(cores)), all, "s");
    std::printf("speed-up of the medians             %.2f x\n", one.median / all.median);
    std::printf("%s", qPrintable(accuracies));
    return true;
}

bool measureOverhead(const QString &work, int runs)
{
    const QString tools = work + QStringLiteral("/instant");
    QDir().mkpath(tools);
    for (const char *name : {"kova.exe", "peltrix.exe"}) {
        const QString path = tools + QLatin1Char('/') + QLatin1String(name);
        if (!QFile::copy(QStringLiteral(ONDREL_INSTANT_TOOL_PATH), path))
            return false;
    }
    const QString data = work + QStringLiteral("/tiny.dat");
    QFile file(data);
    if (!file.open(QIODevice::WriteOnly) || file.write("object(a).\r\nobject(b).\r\n") < 0)
        return false;
    file.close();
    Experiment experiment;
    experiment.dataFiles = {data};
    experiment.variants = {{QStringLiteral("as it is"), {}}};
    experiment.repetitions = 20;
    experiment.folds = 10;
    const ExperimentTools instant{tools + QStringLiteral("/kova.exe"),
                                  tools + QStringLiteral("/peltrix.exe")};
    const int cores = qMax(1, QThread::idealThreadCount());
    for (int jobs : {1, cores}) {
        QList<double> wall;
        QList<double> coordinator;
        QList<double> processor;
        for (int run = 0; run < runs; ++run) {
            const Measured measured =
                runOnce(experiment, work + QStringLiteral("/overhead"), instant, jobs);
            if (!measured.ok) {
                std::printf("a unit with the instant tools failed\n");
                return false;
            }
            wall << 1000 * measured.seconds / experiment.unitCount();
            coordinator << 1000 * measured.coordinatorSeconds / experiment.unitCount();
            processor << 1000 * measured.processorSeconds / experiment.unitCount();
        }
        std::printf("\n%lld units whose tools exit at once, %d at once, %d runs\n",
                    experiment.unitCount(), jobs, runs);
        print("wall time per unit", spreadOf(wall), "ms");
        print("coordinating thread's time per unit", spreadOf(coordinator), "ms");
        print("whole process's time per unit", spreadOf(processor), "ms");
    }
    return true;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray dataFileOf(int objects)
{
    QByteArray text = "concept_list([c(X)=.a,c(X)=.b]).\r\n";
    for (int i = 0; i < objects; ++i)
        text += "object(o" + QByteArray::number(i) + ").\r\n";
    return text;
}

bool measureRefusal(const QString &work, int runs)
{
    QByteArray variants;
    for (int i = 1; i <= 10000; ++i)
        variants += (i > 1 ? "," : "") + QByteArray("{\"name\":\"v") + QByteArray::number(i) +
                    "\",\"statements\":[]}";
    if (!writeFile(work + QStringLiteral("/c.dat"), dataFileOf(100)) ||
        !writeFile(
            work + QStringLiteral("/huge.json"),
            R"({"format":"ondrel-experiment","version":1,"dataFiles":["c.dat"],"variants":[)" +
                variants + R"(],"repetitions":100,"folds":100})"))
        return false;
    QList<double> wall;
    for (int run = 0; run < runs; ++run) {
        QProcess program;
        program.setWorkingDirectory(work);
        program.setChildProcessModifier([] {
            const rlimit limit{rlim_t(1) << 30, rlim_t(1) << 30};
            ::setrlimit(RLIMIT_AS, &limit);
        });
        QElapsedTimer clock;
        clock.start();
        program.start(QStringLiteral(ONDREL_EXPERIMENT_PATH),
                      {QStringLiteral("run"), QStringLiteral("huge.json"), QStringLiteral("--kova"),
                       QStringLiteral(ONDREL_KOVA_PATH), QStringLiteral("--peltrix"),
                       QStringLiteral(ONDREL_PELTRIX_PATH)});
        if (!program.waitForFinished(-1) || program.exitCode() != 2 ||
            QFileInfo::exists(work + QStringLiteral("/huge_experiment"))) {
            std::printf("the 10^8-unit experiment was not refused with nothing made\n");
            return false;
        }
        wall << double(clock.nsecsElapsed()) / 1e6;
    }
    std::printf("10^8 units (1 x 10000 variants x 100 x 100 folds) under a 1 GiB limit, %d runs\n",
                runs);
    print("refused after", spreadOf(wall), "ms");
    std::printf("%-34s %8.1f MB\n", "largest peak resident memory",
                double(ProcessMemory::largestChildPeak()) / (1 << 20));
    return true;
}

bool measureRecords(const QString &work, int runs)
{
    Experiment experiment;
    experiment.dataFiles = {work + QStringLiteral("/c.dat")};
    for (int i = 1; i <= 100; ++i)
        experiment.variants << ExperimentVariant{QStringLiteral("variant %1").arg(i), {}};
    experiment.repetitions = 10;
    experiment.folds = 100;
    experiment.folder = work + QStringLiteral("/records_experiment");
    if (!ExperimentFolder::prepare(experiment).isEmpty())
        return false;
    const ExperimentLayout layout(experiment.folder);
    for (int index = 0; index < experiment.unitCount(); ++index) {
        const ExperimentUnit unit = ExperimentUnit::at(experiment, index);
        UnitRecord record;
        record.unit = index;
        record.dataFile = experiment.dataFiles[0];
        record.variant = experiment.variants[unit.variant].name;
        record.repetition = unit.repetition;
        record.fold = unit.fold;
        record.succeeded = true;
        record.trainingObjects = 99;
        record.testingObjects = record.objects = record.correct = 1;
        record.concepts = {QStringLiteral("a"), QStringLiteral("b")};
        record.confusion = {{1, 0}, {0, 0}};
        if (!record.write(layout.recordPath(unit)))
            return false;
    }
    QList<double> reading;
    QList<double> growing;
    QList<double> perUnit;
    QList<double> unitsTable;
    QList<double> lazySummary;
    Experiment grown = experiment;
    grown.variants << ExperimentVariant{QStringLiteral("added"), {"maxstar(3)."}};
    for (int run = 0; run < runs; ++run) {
        const size_t before = ::mallinfo2().uordblks;
        QElapsedTimer clock;
        clock.start();
        QList<std::optional<UnitRecord>> records = ExperimentFolder::records(experiment);
        reading << double(clock.nsecsElapsed()) / 1e9;
        // The heap in use, as the plan check counts it: a resident figure would not fall
        // again once the records are freed.
        perUnit << (double(::mallinfo2().uordblks) - double(before)) / double(records.size());
        // The summary read one record at a time, as ondrel-experiment makes it: the most heap
        // it holds while it goes.
        const double summaryBefore = double(::mallinfo2().uordblks);
        double summaryPeak = 0;
        ExperimentSummary::of(experiment, [&](int i) {
            summaryPeak = qMax(summaryPeak, double(::mallinfo2().uordblks) - summaryBefore);
            return records.value(i);
        });
        lazySummary << summaryPeak / double(records.size());
        // report --units: the table of every record and its text, beside the records.
        const size_t tableBefore = ::mallinfo2().uordblks;
        {
            const ExperimentTables::Table table = ExperimentTables::unitTable(records);
            const QByteArray csv = CrossValidationTables::tablesToCsv({table});
            unitsTable << (double(::mallinfo2().uordblks) - double(tableBefore)) /
                              double(records.size());
        }
        records.clear();
        records.squeeze();
        clock.restart();
        if (!ExperimentFolder::prepare(grown).isEmpty() ||
            ExperimentFolder::pendingUnits(grown).size() != 1000)
            return false;
        growing << double(clock.nsecsElapsed()) / 1e9;
    }
    std::printf("\n%lld records (1 data file x 100 variants x 10 x 100 folds), %d runs\n",
                experiment.unitCount(), runs);
    print("memory of the records read", spreadOf(perUnit), "B/unit");
    print("and of their --units table and CSV", spreadOf(unitsTable), "B/unit");
    print("the summary, a record at a time, peak", spreadOf(lazySummary), "B/unit");
    print("reading every record", spreadOf(reading), "s");
    print("preparing it grown, finding pending", spreadOf(growing), "s");
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int runs = 3;
    QString data;
    QStringList arguments = QCoreApplication::arguments();
    const bool plan = arguments.removeAll(QStringLiteral("--plan")) > 0;
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == QLatin1String("--runs"))
            runs = qMax(1, arguments[i + 1].toInt());
        else if (arguments[i] == QLatin1String("--data"))
            data = arguments[i + 1];
    }
    QTemporaryDir work;
    if (!work.isValid())
        return 2;
    if (plan)
        return measureRefusal(work.path(), runs) && measureRecords(work.path(), runs) ? 0 : 1;
    bool ok = compareSettings(work.path(), runs, QStringLiteral(ONDREL_EXAMPLES_DIR),
                              {QStringLiteral("vote.dat"), QStringLiteral("iris.dat")}, 3);
    if (ok && !data.isEmpty())
        ok = compareSettings(
            work.path(), runs, data,
            {QStringLiteral("credit-g.dat"), QStringLiteral("segment-challenge.dat")}, 2);
    ok = ok && measureOverhead(work.path(), runs);
    return ok ? 0 : 1;
}
