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
// Exits non-zero when a unit fails or the settings disagree.
//
// usage: bench_experiment [--runs N] [--data DIR]

#include "executors/LocalExecutor.h"
#include "experiment/ExperimentFolder.h"
#include "experiment/ExperimentSummary.h"
#include "experiment/ExperimentTables.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <ctime>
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
    std::printf("\n%d units (%s x %d variants x 2 repetitions x 10 folds), %d cores, %d runs "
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
        std::printf("\n%d units whose tools exit at once, %d at once, %d runs\n",
                    experiment.unitCount(), jobs, runs);
        print("wall time per unit", spreadOf(wall), "ms");
        print("coordinating thread's time per unit", spreadOf(coordinator), "ms");
        print("whole process's time per unit", spreadOf(processor), "ms");
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int runs = 3;
    QString data;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == QLatin1String("--runs"))
            runs = qMax(1, arguments[i + 1].toInt());
        else if (arguments[i] == QLatin1String("--data"))
            data = arguments[i + 1];
    }
    QTemporaryDir work;
    if (!work.isValid())
        return 2;
    bool ok = compareSettings(work.path(), runs, QStringLiteral(ONDREL_EXAMPLES_DIR),
                              {QStringLiteral("vote.dat"), QStringLiteral("iris.dat")}, 3);
    if (ok && !data.isEmpty())
        ok = compareSettings(
            work.path(), runs, data,
            {QStringLiteral("credit-g.dat"), QStringLiteral("segment-challenge.dat")}, 2);
    ok = ok && measureOverhead(work.path(), runs);
    return ok ? 0 : 1;
}
