// Reading and writing a large results folder.
//
// An experiment of 100,000 units whose records are all there (written once, directly): how
// long reading every record takes, how long a re-run's preparation takes (it looks at every
// entry of the folder for links and writes nothing), and what one record costs to write whole
// (flushed to disk and renamed over). Each figure is the median and range of several runs.
//
// usage: bench_records [--runs N] [--folder DIR]   (DIR on the disk to measure; default: a
// temporary folder)

#include "experiment/ExperimentFolder.h"
#include "experiment/ExperimentLayout.h"

#include "Spread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int dataFiles = 10;
constexpr int variants = 10;
constexpr int repetitions = 100;
constexpr int folds = 10;
constexpr int recordsWritten = 500;

template <typename Work> double secondsOf(Work work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

Experiment makeExperiment(const QString &folder)
{
    Experiment experiment;
    for (int d = 0; d < dataFiles; ++d) {
        const QString path = folder + QStringLiteral("/data%1.dat").arg(d);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("concept_list([c(X)=.a,c(X)=.b]).\nobject(a).\n");
        experiment.dataFiles << path;
    }
    for (int v = 0; v < variants; ++v)
        experiment.variants << ExperimentVariant{QStringLiteral("v%1").arg(v), {}};
    experiment.repetitions = repetitions;
    experiment.folds = folds;
    experiment.folder = folder + QStringLiteral("/results");
    return experiment;
}

UnitRecord recordOf(const Experiment &experiment, const ExperimentUnit &unit)
{
    UnitRecord record;
    record.unit = unit.index;
    record.dataFile = experiment.dataFiles[unit.dataFile];
    record.variant = experiment.variants[unit.variant].name;
    record.repetition = unit.repetition;
    record.fold = unit.fold;
    record.succeeded = true;
    record.objects = 10;
    record.correct = 9;
    record.concepts = {QStringLiteral("a"), QStringLiteral("b")};
    record.confusion = {{5, 1}, {0, 4}};
    return record;
}

void print(const char *what, const Spread &spread, const char *unit, double scale)
{
    std::printf("%-44s median %9.3f %s  (range %.3f to %.3f)\n", what, spread.median * scale, unit,
                spread.low * scale, spread.high * scale);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const qsizetype runsAt = arguments.indexOf(QStringLiteral("--runs"));
    const int runs = runsAt > 0 ? qMax(1, arguments.value(runsAt + 1).toInt()) : 5;
    const qsizetype folderAt = arguments.indexOf(QStringLiteral("--folder"));
    QTemporaryDir dir(folderAt > 0 ? arguments.value(folderAt + 1) + QStringLiteral("/benchXXXXXX")
                                   : QString());
    if (!dir.isValid())
        return 1;
    const Experiment experiment = makeExperiment(dir.path());
    if (!ExperimentFolder::prepare(experiment).isEmpty())
        return 1;
    const ExperimentLayout layout(experiment.folder);
    const QList<ExperimentUnit> units = ExperimentUnit::all(experiment);
    for (const ExperimentUnit &unit : units) {
        QFile file(layout.recordPath(unit));
        if (!file.open(QIODevice::WriteOnly) || !file.write(recordOf(experiment, unit).toJson()))
            return 1;
    }
    std::printf("%lld units, every record there; %d runs each\n", qlonglong(units.size()), runs);

    QList<double> reading;
    QList<double> preparing;
    QList<double> writing;
    for (int run = 0; run < runs; ++run) {
        qsizetype found = 0;
        reading << secondsOf([&] {
            for (const std::optional<UnitRecord> &record : ExperimentFolder::records(experiment))
                found += record.has_value();
        });
        if (found != units.size())
            return 1;
        bool prepared = false;
        preparing << secondsOf([&] { prepared = ExperimentFolder::prepare(experiment).isEmpty(); });
        if (!prepared)
            return 1;
        bool written = true;
        writing << secondsOf([&] {
                       for (int i = 0; i < recordsWritten; ++i)
                           written = ExperimentFolder::writeRecord(
                                         experiment, recordOf(experiment, units[i])) &&
                                     written;
                   }) / recordsWritten;
        if (!written)
            return 1;
    }
    print("reading every record", spreadOf(reading), "s ", 1);
    print("preparing a re-run (nothing to write)", spreadOf(preparing), "s ", 1);
    print("writing one record whole", spreadOf(writing), "ms", 1000);
    return 0;
}
