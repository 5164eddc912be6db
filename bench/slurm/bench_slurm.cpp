// The per-unit overhead of the Slurm executor against the local one, on a one-node cluster of
// this machine: units whose tools exit at once (what is left is the executors' own cost) or
// take --unit-ms each, packed as the executor packs them; with the tests' fast scheduler, or
// with --slurm-defaults Slurm's own scheduling intervals.
//   build/<dir>/bench/slurm/bench_slurm [--runs N] [--units N] [--unit-ms M] [--slurm-defaults]
// Prints, for each figure, the median and the range over the runs, and how many times each of
// Slurm's commands was called per run.
#include "executors/LocalExecutor.h"
#include "experiment/CrossValidationFixtures.h"
#include "experiment/ExperimentFolder.h"
#include "slurm/SlurmExecutor.h"
#include "support/FakeTool.h"
#include "support/OneNodeSlurm.h"
#include "support/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>

using namespace CrossValidationFixtures;

namespace {

constexpr int folds = 10;
// Slurm's documented defaults for what the tests' cluster sets to start work at once.
const QString slurmDefaults = QStringLiteral("SchedulerParameters=batch_sched_delay=3,"
                                             "sched_interval=60,bf_interval=30,"
                                             "default_queue_depth=100\n");

struct Figures
{
    QList<double> local;   // ms per unit on this machine
    QList<double> cluster; // ms per unit on the cluster, the whole run
    QList<double> overhead;
};

Experiment experimentIn(const QString &folder, const QStringList &dataFiles, int repetitions)
{
    Experiment experiment;
    experiment.dataFiles = dataFiles;
    experiment.variants = {{QStringLiteral("five"), {}}, {QStringLiteral("ten"), {"maxstar(10)."}}};
    experiment.repetitions = repetitions;
    experiment.folds = folds;
    experiment.folder = folder;
    ExperimentFolder::prepare(experiment);
    return experiment;
}

// Runs the units to their end; the milliseconds it took.
double runAll(ExperimentExecutor &executor, const Experiment &experiment)
{
    QEventLoop loop;
    QElapsedTimer clock;
    QObject::connect(&executor, &ExperimentExecutor::finished, &loop, &QEventLoop::quit);
    clock.start();
    executor.submit(experiment, ExperimentFolder::pendingUnits(experiment));
    loop.exec();
    if (!executor.failure().isEmpty())
        std::fprintf(stderr, "bench_slurm: %s\n", qPrintable(executor.failure()));
    return double(clock.elapsed());
}

void print(const char *what, QList<double> values)
{
    std::sort(values.begin(), values.end());
    const double median = values.size() % 2
                              ? values[values.size() / 2]
                              : (values[values.size() / 2 - 1] + values[values.size() / 2]) / 2;
    std::printf("%-44s median %8.2f ms   range %8.2f – %8.2f ms\n", what, median, values.first(),
                values.last());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const auto number = [&](const char *option, int fallback) {
        const qsizetype at = arguments.indexOf(QLatin1String(option));
        return at < 0 ? fallback : std::max(0, arguments.value(at + 1).toInt());
    };
    const int runs = std::max(1, number("--runs", 3));
    // Two data files, two variants, ten folds: units come in fourties.
    const int repetitions = std::max(1, number("--units", 2000) / 40);
    const int unitMs = number("--unit-ms", 0);
    const bool defaults = arguments.contains(QStringLiteral("--slurm-defaults"));
    OneNodeSlurm cluster(defaults ? slurmDefaults : QString());
    if (!cluster.isUp()) {
        std::fprintf(stderr, "bench_slurm: %s\n", qPrintable(cluster.failure()));
        return 1;
    }
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("tools"));
    const QByteArray wait = unitMs > 0 ? "wait " + QByteArray::number(unitMs / 2) + "\n" : "";
    FakeTool kova(dir.filePath(QStringLiteral("tools")), QStringLiteral("kova.exe"),
                  kovaScript(wait));
    FakeTool peltrix(dir.filePath(QStringLiteral("tools")), QStringLiteral("peltrix.exe"),
                     partitionScript(folds));
    QStringList dataFiles;
    QByteArray objects = "concept_list([play(X)=.yes,play(X)=.no]).\r\n";
    for (int object = 0; object < folds; ++object)
        objects += "object(o" + QByteArray::number(object) + ").\r\n";
    for (const char *name : {"a.dat", "b.dat"}) {
        dataFiles << dir.filePath(QLatin1String(name));
        writeTestFile(dataFiles.last(), objects);
    }
    ExperimentTools tools{kova.path(), peltrix.path(), 60000};
    SlurmSettings settings;
    settings.runOnCluster = true;
    settings.partition = cluster.partition();
    settings.memoryPerUnit = QStringLiteral("100M");
    const int jobs = QThread::idealThreadCount();
    const int units = int(dataFiles.size()) * 2 * repetitions * folds;
    std::printf(
        "%d units (KOVA's two runs %s), %d runs, scheduler: %s; this machine: %d at "
        "once; the one-node cluster: as many as its %d CPUs take\n",
        units,
        unitMs > 0 ? qPrintable(QStringLiteral("of %1 ms each").arg(unitMs / 2)) : "exit at once",
        runs, defaults ? "Slurm's defaults" : "the tests' (work starts at once)", jobs, jobs);

    Figures figures;
    QStringList calls;
    for (int run = 0; run < runs; ++run) {
        const Experiment here =
            experimentIn(dir.filePath(QStringLiteral("here%1").arg(run)), dataFiles, repetitions);
        LocalExecutor local(tools, jobs);
        const double localMs = runAll(local, here) / units;

        const Experiment there =
            experimentIn(dir.filePath(QStringLiteral("there%1").arg(run)), dataFiles, repetitions);
        SlurmExecutor slurm(tools, settings);
        slurm.setFoldProgram(QStringLiteral(ONDREL_FOLD_PATH));
        const double clusterMs = runAll(slurm, there) / units;
        figures.local << localMs;
        figures.cluster << clusterMs;
        figures.overhead << clusterMs - localMs;
        QStringList counts;
        for (const char *program : {"sbatch", "squeue", "sacct", "scontrol", "sinfo", "scancel"})
            counts << QStringLiteral("%1 %2")
                          .arg(QLatin1String(program))
                          .arg(slurm.calls(QLatin1String(program)));
        calls << counts.join(QStringLiteral(", "));
        std::fprintf(stderr, "run %d: local %.2f ms/unit, cluster %.2f ms/unit; %s\n", run + 1,
                     localMs, clusterMs, qPrintable(calls.last()));
    }
    print("local executor, per unit", figures.local);
    print("Slurm executor, per unit (the whole run)", figures.cluster);
    print("Slurm executor's overhead per unit", figures.overhead);
    for (int run = 0; run < runs; ++run)
        std::printf("calls of run %d: %s\n", run + 1, qPrintable(calls[run]));
    return 0;
}
