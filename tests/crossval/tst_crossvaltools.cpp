#include "crossval/CrossValidationRun.h"
#include "experiment/CrossValidationFigures.h"
#include "experiment/CrossValidationTables.h"

#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestCrossValidationTools : public QObject
{
    Q_OBJECT

private slots:
    void sameFiguresAsTheToolsBenchmark_data();
    void sameFiguresAsTheToolsBenchmark();
};

void TestCrossValidationTools::sameFiguresAsTheToolsBenchmark_data()
{
    QTest::addColumn<QString>("sample");
    QTest::newRow("vote") << QStringLiteral("vote");
    QTest::newRow("soybean") << QStringLiteral("soybean");
}

void TestCrossValidationTools::sameFiguresAsTheToolsBenchmark()
{
    QFETCH(QString, sample);
    QTemporaryDir dir;
    const QString dataFile = dir.filePath(sample + QStringLiteral(".dat"));
    QVERIFY(QFile::copy(QStringLiteral(ONDREL_EXAMPLES_DIR "/") + sample + ".dat", dataFile));

    CrossValidationRun run;
    QSignalSpy finished(&run, &CrossValidationRun::finished);
    CrossValidationRun::Setup setup;
    setup.dataFile = dataFile;
    setup.folds = 10;
    setup.parallel = CrossValidationRun::defaultParallel();
    setup.kovaPath = QStringLiteral(ONDREL_KOVA_PATH);
    setup.peltrixPath = QStringLiteral(ONDREL_PELTRIX_PATH);
    run.start(setup);
    // wait() counts only a signal that arrives while it is waiting, here for up to four minutes. A
    // run that fails must therefore also emit finished, or the failure shows up as a timeout
    // instead of a wrong state.
    QVERIFY(finished.wait(240000));
    QCOMPARE(run.state(), CrossValidationRun::State::Completed);
    for (const FoldResult &fold : run.folds())
        QVERIFY2(fold.state == FoldResult::State::Done, qPrintable(fold.failure));
    const CrossValidationFigures figures(run.folds());
    QCOMPARE(figures.foldsDone(), 10);

    // The benchmark runs the same folds one by one in a folder of its own.
    QProcess benchRun;
    benchRun.start(QStringLiteral(ONDREL_TOOLS_CROSSVAL_PATH),
                   {QStringLiteral("--folds"), QStringLiteral("10"), QStringLiteral("--runs"),
                    QStringLiteral("1"), dataFile});
    // This is also false when the program could not be started, so a wrong tool path fails here
    // rather than at the exit code.
    QVERIFY(benchRun.waitForFinished(240000));
    QCOMPARE(benchRun.exitCode(), 0);
    // The columns are found by the names in the benchmark's header line.
    QHash<QString, QString> bench;
    QStringList names;
    for (const QString &line : QString::fromUtf8(benchRun.readAllStandardOutput()).split('\n')) {
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // "data set" is two words in the header but one name in a row, so mid(2) makes names[0]
        // belong to words[1]. With the header "data set objects mean" and the row "vote 40
        // 90.00%", bench gets objects = 40 and mean = 90.00%. The header has to come before the
        // row, since with names still empty the loop stores nothing.
        if (line.startsWith(QStringLiteral("data set ")))
            names = words.mid(2);
        if (line.startsWith(sample + QLatin1Char(' ')))
            for (qsizetype i = 1; i < words.size() && i <= names.size(); ++i)
                bench[names[i - 1]] = words[i];
    }
    // A column missing from the output gives an empty string, which equals none of the formatted
    // figures, so the comparison fails instead of being skipped.
    const QString mean = bench.value(QStringLiteral("mean"));
    QCOMPARE(QString::number(figures.objects()), bench.value(QStringLiteral("objects")));
    // Mean and pooled accuracy carry a percent sign in the benchmark's table, the deviation does
    // not.
    QCOMPARE(CrossValidationTables::formatNumber(figures.accuracy().mean, 2) + '%', mean);
    QCOMPARE(CrossValidationTables::formatNumber(figures.accuracy().deviation, 2),
             bench.value(QStringLiteral("sd")));
    QCOMPARE(CrossValidationTables::formatNumber(figures.pooledAccuracy(), 2) + '%',
             bench.value(QStringLiteral("pooled")));
    qInfo("%s: pooled accuracy %s %%, mean %s %%", qPrintable(sample),
          qPrintable(CrossValidationTables::formatNumber(figures.pooledAccuracy(), 2)),
          qPrintable(CrossValidationTables::formatNumber(figures.accuracy().mean, 2)));

    // The pooled confusion matrix holds every object once, its diagonal the correct ones.
    int all = 0;
    int diagonal = 0;
    const qsizetype size = figures.concepts().size();
    for (int given = 0; given < size; ++given) {
        for (int predicted = 0; predicted < size; ++predicted)
            all += figures.confusion(given, predicted);
        diagonal += figures.confusion(given, given);
    }
    QCOMPARE(all, figures.objects());
    QCOMPARE(diagonal, figures.correct());
}

QTEST_GUILESS_MAIN(TestCrossValidationTools)
#include "tst_crossvaltools.moc"
