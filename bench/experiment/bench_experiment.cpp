// An experiment's units as the local executor runs them.
//
// 1. The bundled tools on four sample files under three variants, ten folds: one unit at a
//    time against as many at once as the machine has cores, each setting run several times,
//    alternating. Prints the median and range of the wall times and the speed-up of the
//    medians; the accuracies must not depend on the setting.
// 2. The executor's own cost per unit: units whose tools do their work at once (a program
//    that writes the files and exits), one at a time. Prints the wall time per unit and the
//    processor time this process spent per unit (the executor alone, without its children).
// Exits non-zero when a unit fails or the settings disagree.
//
// usage: bench_experiment [--runs N]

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
#include <sys/resource.h>

namespace {

struct Measured
{
    double seconds = 0;
    double processorSeconds = 0; // of this process alone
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
    QElapsedTimer clock;
    clock.start();
    executor.submit(experiment, ExperimentFolder::pendingUnits(experiment));
    loop.exec();
    measured.seconds = double(clock.nsecsElapsed()) / 1e9;
    measured.processorSeconds = ownProcessorSeconds() - processorBefore;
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

bool compareSettings(const QString &work, int runs)
{
    Experiment experiment;
    for (const char *name : {"vote.dat", "breast-cancer.dat", "soybean.dat", "iris.dat"})
        experiment.dataFiles << QStringLiteral(ONDREL_EXAMPLES_DIR "/") + QLatin1String(name);
    experiment.variants = {{QStringLiteral("maxstar 5"), {"maxstar(5)."}},
                           {QStringLiteral("maxstar 10"), {"maxstar(10)."}},
                           {QStringLiteral("maxstar 2"), {"maxstar(2)."}}};
    experiment.repetitions = 1;
    experiment.folds = 10;
    ExperimentTools tools{QStringLiteral(ONDREL_KOVA_PATH), QStringLiteral(ONDREL_PELTRIX_PATH)};
    const int cores = qMax(1, QThread::idealThreadCount());
    std::printf("%d units (4 data files x 3 variants x 10 folds), %d cores, %d runs each\n",
                experiment.unitCount(), cores, runs);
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
    QList<double> wall;
    QList<double> processor;
    for (int run = 0; run < runs; ++run) {
        const Measured measured =
            runOnce(experiment, work + QStringLiteral("/overhead"), instant, 1);
        if (!measured.ok) {
            std::printf("a unit with the instant tools failed\n");
            return false;
        }
        wall << 1000 * measured.seconds / experiment.unitCount();
        processor << 1000 * measured.processorSeconds / experiment.unitCount();
    }
    std::printf("\n%d units whose tools exit at once, one at a time, %d runs\n",
                experiment.unitCount(), runs);
    print("wall time per unit", spreadOf(wall), "ms");
    print("executor's processor time per unit", spreadOf(processor), "ms");
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int runs = 3;
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 3 && arguments[1] == QLatin1String("--runs"))
        runs = qMax(1, arguments[2].toInt());
    QTemporaryDir work;
    if (!work.isValid())
        return 2;
    const bool ok = compareSettings(work.path(), runs) && measureOverhead(work.path(), runs);
    return ok ? 0 : 1;
}
