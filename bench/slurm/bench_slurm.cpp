// The per-unit overhead of the Slurm executor against the local one, on a one-node cluster of
// this machine, with units whose tools exit at once: what is left is the executors' own cost.
//   build/<dir>/bench/slurm/bench_slurm [--runs N] [--units-per-file K]
// Prints, for each figure, the median and the range over the runs.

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

struct Figures
{
    QList<double> local;   // ms per unit on this machine
    QList<double> check;   // ms for the check job, once per run
    QList<double> cluster; // ms per unit on the cluster, the check job left out
    QList<double> overhead;
};

Experiment experimentIn(const QString &folder, const QStringList &dataFiles, int folds)
{
    Experiment experiment;
    experiment.dataFiles = dataFiles;
    experiment.variants = {{QStringLiteral("five"), {}}, {QStringLiteral("ten"), {"maxstar(10)."}}};
    experiment.repetitions = 1;
    experiment.folds = folds;
    experiment.folder = folder;
    ExperimentFolder::prepare(experiment);
    return experiment;
}

// Runs the units to their end; the milliseconds it took, and those until requirementsMet.
double runAll(ExperimentExecutor &executor, const Experiment &experiment, double *checkMs = nullptr)
{
    QEventLoop loop;
    QElapsedTimer clock;
    QObject::connect(&executor, &ExperimentExecutor::finished, &loop, &QEventLoop::quit);
    if (checkMs) {
        QObject::connect(&executor, &ExperimentExecutor::requirementsMet, &loop,
                         [&] { *checkMs = double(clock.elapsed()); });
    }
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
    std::printf("%-44s median %8.1f ms   range %8.1f – %8.1f ms\n", what, median, values.first(),
                values.last());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const int runs = std::max(1, arguments.value(arguments.indexOf("--runs") + 1).toInt());
    const int folds =
        arguments.contains("--units-per-file")
            ? std::clamp(arguments.value(arguments.indexOf("--units-per-file") + 1).toInt(), 2, 100)
            : 20;
    OneNodeSlurm cluster;
    if (!cluster.isUp()) {
        std::fprintf(stderr, "bench_slurm: %s\n", qPrintable(cluster.failure()));
        return 1;
    }
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("tools"));
    FakeTool kova(dir.filePath(QStringLiteral("tools")), QStringLiteral("kova.exe"), kovaScript());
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
    const int units = int(dataFiles.size()) * 2 * folds;
    std::printf("%d units (tools that exit at once), %d runs; this machine: %d at once; "
                "the one-node cluster: as many as its %d CPUs take\n",
                units, runs, jobs, jobs);

    Figures figures;
    for (int run = 0; run < runs; ++run) {
        const Experiment here =
            experimentIn(dir.filePath(QStringLiteral("here%1").arg(run)), dataFiles, folds);
        LocalExecutor local(tools, jobs);
        const double localMs = runAll(local, here) / units;

        const Experiment there =
            experimentIn(dir.filePath(QStringLiteral("there%1").arg(run)), dataFiles, folds);
        SlurmExecutor slurm(tools, settings);
        slurm.setFoldProgram(QStringLiteral(ONDREL_FOLD_PATH));
        double checkMs = 0;
        const double clusterMs = (runAll(slurm, there, &checkMs) - checkMs) / units;
        figures.local << localMs;
        figures.check << checkMs;
        figures.cluster << clusterMs;
        figures.overhead << clusterMs - localMs;
        std::fprintf(stderr, "run %d: local %.1f ms/unit, cluster %.1f ms/unit, check %.0f ms\n",
                     run + 1, localMs, clusterMs, checkMs);
    }
    print("local executor, per unit", figures.local);
    print("Slurm executor, per unit (check job apart)", figures.cluster);
    print("Slurm executor's overhead per unit", figures.overhead);
    print("check job from a node, once per run", figures.check);
    return 0;
}
