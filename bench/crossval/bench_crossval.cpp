// The whole cross-validation as the front end runs it (PELTRIX's partition, then each fold's
// KOVA learning and recognition runs, each on a port of its own) on the soybean sample, with
// one fold at a time and with as many folds at once as the machine has cores. Each setting is
// run several times, alternating; prints the median and the range of the wall times, the
// speed-up of the medians, the median time of the slowest fold (with all at once, the whole
// run cannot be shorter than the partition and that fold), the most folds that ran at once
// (all at once when the window's estimate of KOVA's memory leaves room for them, else the
// first alone until KOVA's memory is known, then as many as asked and as fit), the largest
// peak memory of a KOVA run, the speed-up's limit (one at a time over the partition and the
// slowest fold, both as they take alone) and the share of it reached, and the pooled accuracy,
// which must not depend on the setting.
// Exits non-zero when a run fails or the two settings disagree on a figure.
//
// usage: bench_crossval [--runs N] [--folds K] [--parallel P] [DATA.dat]

#include "crossval/CrossValidationRun.h"
#include "experiment/CrossValidationFigures.h"
#include "experiment/CrossValidationTables.h"
#include "experiment/FoldPipeline.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>

namespace {

struct Measured
{
    double seconds = 0;
    double slowestFold = 0; // its learning and recognition runs
    double partition = 0;   // until PELTRIX's folds were in place
    QString pooled;
    int mostAtOnce = 0;
    qint64 peakBytes = 0; // the largest KOVA run's
    bool ok = false;
};

Measured runOnce(const QString &dataFile, int folds, int parallel)
{
    CrossValidationRun run;
    CrossValidationRun::Setup setup;
    setup.dataFile = dataFile;
    setup.folds = folds;
    setup.parallel = parallel;
    setup.kovaPath = QStringLiteral(ONDREL_KOVA_PATH);
    setup.peltrixPath = QStringLiteral(ONDREL_PELTRIX_PATH);
    setup.estimatedPeak = FoldPipeline::estimatedPeak(QFileInfo(dataFile).size());
    QEventLoop loop;
    QObject::connect(&run, &CrossValidationRun::finished, &loop, &QEventLoop::quit);
    int mostAtOnce = 0;
    QObject::connect(&run, &CrossValidationRun::toolStarted, &loop,
                     [&] { mostAtOnce = qMax(mostAtOnce, run.foldsRunning()); });
    QElapsedTimer clock;
    double partition = 0;
    QObject::connect(&run, &CrossValidationRun::partitioned, &loop,
                     [&] { partition = double(clock.nsecsElapsed()) / 1e9; });
    clock.start();
    run.start(setup);
    loop.exec();
    Measured measured;
    measured.seconds = double(clock.nsecsElapsed()) / 1e9;
    measured.mostAtOnce = mostAtOnce;
    measured.partition = partition;
    measured.peakBytes = run.peakMemory();
    const CrossValidationFigures figures(run.folds());
    for (const FoldResult &fold : run.folds())
        measured.slowestFold = qMax(measured.slowestFold, fold.seconds);
    measured.ok =
        run.state() == CrossValidationRun::State::Completed && figures.foldsDone() == folds;
    measured.pooled = CrossValidationTables::formatNumber(figures.pooledAccuracy(), 2) +
                      QStringLiteral(" % (") + QString::number(figures.correct()) +
                      QStringLiteral(" of ") + QString::number(figures.objects()) +
                      QStringLiteral(")");
    if (!measured.ok) {
        std::fprintf(stderr, "run failed: %s\n", qPrintable(run.failure()));
        for (const FoldResult &fold : run.folds()) {
            if (!fold.failure.isEmpty())
                std::fprintf(stderr, "%s\n", qPrintable(fold.failure));
        }
    }
    return measured;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int runs = 5;
    int folds = 10;
    int parallel = CrossValidationRun::defaultParallel();
    QString source = QStringLiteral(ONDREL_EXAMPLES_DIR "/soybean.dat");
    const QStringList arguments = app.arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--runs") && i + 1 < arguments.size())
            runs = qMax(1, arguments[++i].toInt());
        else if (arguments[i] == QLatin1String("--folds") && i + 1 < arguments.size())
            folds = arguments[++i].toInt();
        else if (arguments[i] == QLatin1String("--parallel") && i + 1 < arguments.size())
            parallel = qMax(1, arguments[++i].toInt());
        else
            source = arguments[i];
    }
    QTemporaryDir dir;
    const QString dataFile = dir.filePath(QFileInfo(source).fileName());
    if (!QFile::copy(source, dataFile)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(source));
        return 1;
    }
    std::printf("%d-fold cross-validation of %s, %d runs per setting, %d cores\n", folds,
                qPrintable(QFileInfo(source).fileName()), runs, QThread::idealThreadCount());

    const QList<int> settings{1, parallel};
    QList<QList<double>> seconds(settings.size());
    QList<QList<double>> slowest(settings.size());
    QList<double> partitionAlone;
    QList<int> mostAtOnce(settings.size(), 0);
    qint64 peakBytes = 0;
    QStringList pooled;
    bool ok = true;
    for (int round = 0; round < runs; ++round) {
        for (qsizetype s = 0; s < settings.size(); ++s) {
            const Measured measured = runOnce(dataFile, folds, settings[s]);
            ok = ok && measured.ok;
            seconds[s] << measured.seconds;
            slowest[s] << measured.slowestFold;
            if (s == 0)
                partitionAlone << measured.partition;
            mostAtOnce[s] = qMax(mostAtOnce[s], measured.mostAtOnce);
            peakBytes = qMax(peakBytes, measured.peakBytes);
            if (!pooled.contains(measured.pooled))
                pooled << measured.pooled;
        }
    }
    for (qsizetype s = 0; s < settings.size(); ++s) {
        const auto [low, high] = std::minmax_element(seconds[s].begin(), seconds[s].end());
        std::printf("%2d at once: median %6.2f s, range %6.2f to %6.2f s; slowest fold %5.2f s; "
                    "at most %d ran at once\n",
                    settings[s], median(seconds[s]), *low, *high, median(slowest[s]),
                    mostAtOnce[s]);
    }
    const double speedUp = median(seconds[0]) / median(seconds[1]);
    const double limit = median(seconds[0]) / (median(partitionAlone) + median(slowest[0]));
    std::printf("speed-up of the medians: %.2f x\n", speedUp);
    std::printf("limit (one at a time / (partition %.2f s + slowest fold %.2f s)): %.2f x; "
                "reached %.2f of it\n",
                median(partitionAlone), median(slowest[0]), limit, speedUp / limit);
    std::printf("largest KOVA peak: %.1f MB\n", double(peakBytes) / (1024 * 1024));
    std::printf("pooled accuracy: %s\n", qPrintable(pooled.join(QStringLiteral(" / "))));
    if (pooled.size() != 1) {
        std::fprintf(stderr, "the settings disagree on the pooled accuracy\n");
        ok = false;
    }
    return ok ? 0 : 1;
}
