#include "crossval/CrossValidationRun.h"
#include "executors/LocalExecutor.h"
#include "experiment/ExperimentFolder.h"
#include "experiment/ExperimentLayout.h"
#include "params/ParameterVariant.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int runTimeout = 280000;

} // namespace

// The bundled tools on sample data: every unit's figures are those of a cross-validation of
// the same fold files.
class TestExperimentTools : public QObject
{
    Q_OBJECT

private slots:
    void unitsAgreeWithCrossValidationsOfTheirFolds();
};

void TestExperimentTools::unitsAgreeWithCrossValidationsOfTheirFolds()
{
    QTemporaryDir dir;
    Experiment experiment;
    for (const char *name : {"vote.dat", "breast-cancer.dat"}) {
        const QString copy = dir.filePath(QLatin1String(name));
        QVERIFY(QFile::copy(QStringLiteral(ONDREL_EXAMPLES_DIR "/") + QLatin1String(name), copy));
        experiment.dataFiles << copy;
    }
    experiment.variants = {{QStringLiteral("maxstar 5"), {"maxstar(5)."}},
                           {QStringLiteral("maxstar 10"), {"maxstar(10).", "consistent(1)."}}};
    experiment.repetitions = 2;
    experiment.folds = 5;
    experiment.folder = dir.filePath(QStringLiteral("results"));
    ExperimentTools tools;
    tools.kovaPath = QStringLiteral(ONDREL_KOVA_PATH);
    tools.peltrixPath = QStringLiteral(ONDREL_PELTRIX_PATH);

    QCOMPARE(ExperimentFolder::prepare(experiment), QList<ExperimentFile::Problem>());
    LocalExecutor executor(tools);
    QSignalSpy finished(&executor, &ExperimentExecutor::finished);
    executor.submit(experiment, ExperimentFolder::pendingUnits(experiment));
    QVERIFY(finished.wait(runTimeout));
    QCOMPARE(ExperimentFolder::pendingUnits(experiment), QList<int>());
    const QList<std::optional<UnitRecord>> records = ExperimentFolder::records(experiment);
    const ExperimentLayout layout(experiment.folder);

    // The repetitions differ: their folds hold other objects.
    QVERIFY(testFileContent(layout.foldFile(0, 1, 1, "_test.dat")) !=
            testFileContent(layout.foldFile(0, 2, 1, "_test.dat")));

    for (int d = 0; d < experiment.dataFiles.size(); ++d) {
        for (int v = 0; v < experiment.variants.size(); ++v) {
            for (int repetition = 1; repetition <= experiment.repetitions; ++repetition) {
                // The repetition's shuffled copy with the variant: PELTRIX deals it into the
                // same folds again.
                const QString file =
                    dir.filePath(QStringLiteral("cv_%1_%2_%3.dat").arg(d).arg(v).arg(repetition));
                writeTestFile(
                    file, applyStatements(testFileContent(layout.partitionDataFile(d, repetition)),
                                          experiment.variants[v].statements));
                CrossValidationRun run;
                CrossValidationRun::Setup setup;
                setup.dataFile = file;
                setup.folds = experiment.folds;
                setup.parallel = CrossValidationRun::defaultParallel();
                setup.kovaPath = tools.kovaPath;
                setup.peltrixPath = tools.peltrixPath;
                QSignalSpy ended(&run, &CrossValidationRun::finished);
                run.start(setup);
                QVERIFY(ended.wait(runTimeout));
                QCOMPARE(run.state(), CrossValidationRun::State::Completed);
                for (const FoldResult &fold : run.folds()) {
                    const UnitRecord &record =
                        *records[ExperimentUnit::indexOf(experiment, d, v, repetition, fold.fold)];
                    const QString unit = QStringLiteral("%1 %2 rep %3 fold %4")
                                             .arg(d)
                                             .arg(v)
                                             .arg(repetition)
                                             .arg(fold.fold);
                    QVERIFY2(record.succeeded, qPrintable(unit + record.failure));
                    QCOMPARE(record.objects, fold.recognition.objects);
                    QCOMPARE(record.correct, fold.recognition.correct);
                    QCOMPARE(record.rules, fold.rules.rules);
                    QCOMPARE(record.literals, fold.rules.literals);
                    QCOMPARE(record.concepts, fold.recognition.concepts);
                }
            }
        }
    }
}

QTEST_MAIN(TestExperimentTools)
#include "tst_experimenttools.moc"
