#include "experiment/ExperimentUnit.h"
#include "experiment/ObjectShuffle.h"

#include <QSet>
#include <QTest>

#include <algorithm>

namespace {

Experiment experimentOf(int dataFiles, int variants, int repetitions, int folds)
{
    Experiment experiment;
    for (int d = 0; d < dataFiles; ++d)
        experiment.dataFiles << QStringLiteral("/data/file%1.dat").arg(d);
    for (int v = 0; v < variants; ++v)
        experiment.variants << ExperimentVariant{QStringLiteral("v%1").arg(v), {}};
    experiment.repetitions = repetitions;
    experiment.folds = folds;
    return experiment;
}

QByteArray fileOf(int objects, const char *lineEnd = "\r\n")
{
    QByteArray text = QByteArray("concept_list([c(X)=.a]).") + lineEnd + lineEnd;
    for (int i = 1; i <= objects; ++i)
        text += "object(o" + QByteArray::number(i) + ")." + lineEnd + "c(o" +
                QByteArray::number(i) + ")=.a." + lineEnd;
    return text;
}

} // namespace

class TestExperimentUnits : public QObject
{
    Q_OBJECT

private slots:
    void unitsNumberFoldFastestThenRepetitionVariantDataFile();
    void everyIndexNamesOneUnit();
    void shuffleKeepsEachObjectAndTheTextBefore();
    void shuffleIsReproducibleAndDiffersByRepetition();
    void shuffleIsTheSameOnEveryMachine();
    void lastObjectWithoutLineEndStaysALine_data();
    void lastObjectWithoutLineEndStaysALine();
    void fileWithoutObjectsIsUnchanged();
};

void TestExperimentUnits::unitsNumberFoldFastestThenRepetitionVariantDataFile()
{
    const Experiment experiment = experimentOf(3, 2, 4, 5);
    QCOMPARE(experiment.unitCount(), 120);
    QCOMPARE(ExperimentUnit::at(experiment, 0), (ExperimentUnit{0, 0, 0, 1, 1}));
    QCOMPARE(ExperimentUnit::at(experiment, 4), (ExperimentUnit{4, 0, 0, 1, 5}));
    QCOMPARE(ExperimentUnit::at(experiment, 5), (ExperimentUnit{5, 0, 0, 2, 1}));
    QCOMPARE(ExperimentUnit::at(experiment, 20), (ExperimentUnit{20, 0, 1, 1, 1}));
    QCOMPARE(ExperimentUnit::at(experiment, 40), (ExperimentUnit{40, 1, 0, 1, 1}));
    QCOMPARE(ExperimentUnit::at(experiment, 119), (ExperimentUnit{119, 2, 1, 4, 5}));
    QCOMPARE(ExperimentUnit::at(experiment, 119).name(),
             QStringLiteral("data3_variant2_rep4_fold5"));
    QCOMPARE(ExperimentUnit::at(experiment, 119).description(experiment),
             QStringLiteral("file2.dat, v1, repetition 4, fold 5"));
}

void TestExperimentUnits::everyIndexNamesOneUnit()
{
    const Experiment experiment = experimentOf(2, 3, 3, 4);
    const QList<ExperimentUnit> units = ExperimentUnit::all(experiment);
    QCOMPARE(units.size(), experiment.unitCount());
    QSet<QString> names;
    for (const ExperimentUnit &unit : units) {
        QCOMPARE(ExperimentUnit::indexOf(experiment, unit.dataFile, unit.variant, unit.repetition,
                                         unit.fold),
                 unit.index);
        names << unit.name();
    }
    QCOMPARE(names.size(), units.size());
}

void TestExperimentUnits::shuffleKeepsEachObjectAndTheTextBefore()
{
    const QByteArray file = fileOf(30);
    const QByteArray shuffled = ObjectShuffle::shuffled(file, 1, 1);
    QCOMPARE(shuffled.size(), file.size());
    QCOMPARE(shuffled.left(ObjectShuffle::objectsStart(file)),
             file.left(ObjectShuffle::objectsStart(file)));
    QList<QByteArray> before = ObjectShuffle::objectTexts(file);
    QList<QByteArray> after = ObjectShuffle::objectTexts(shuffled);
    QCOMPARE(after.size(), 30);
    QVERIFY(after != before);
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    QCOMPARE(after, before);
}

void TestExperimentUnits::shuffleIsReproducibleAndDiffersByRepetition()
{
    const QByteArray file = fileOf(50);
    QCOMPARE(ObjectShuffle::shuffled(file, 7, 3), ObjectShuffle::shuffled(file, 7, 3));
    QSet<QByteArray> orders;
    for (int repetition = 1; repetition <= 10; ++repetition)
        orders << ObjectShuffle::shuffled(file, 7, repetition);
    QCOMPARE(orders.size(), 10);
    QVERIFY(ObjectShuffle::shuffled(file, 8, 3) != ObjectShuffle::shuffled(file, 7, 3));
}

// The folds of a repetition must not change with the machine, the compiler or a later
// version: the order for one seed is fixed here.
void TestExperimentUnits::shuffleIsTheSameOnEveryMachine()
{
    QCOMPARE(ObjectShuffle::permutation(10, 1, 1),
             (QList<qsizetype>{1, 6, 3, 2, 4, 5, 9, 8, 0, 7}));
}

void TestExperimentUnits::lastObjectWithoutLineEndStaysALine_data()
{
    QTest::addColumn<QByteArray>("lineEnd");
    QTest::newRow("CR LF") << QByteArray("\r\n");
    QTest::newRow("LF") << QByteArray("\n");
}

void TestExperimentUnits::lastObjectWithoutLineEndStaysALine()
{
    QFETCH(QByteArray, lineEnd);
    QByteArray file = fileOf(8, lineEnd);
    file.chop(lineEnd.size());
    for (int repetition = 1; repetition <= 5; ++repetition) {
        const QByteArray shuffled = ObjectShuffle::shuffled(file, 1, repetition);
        QCOMPARE(ObjectShuffle::objectCount(shuffled), 8);
        QVERIFY(shuffled.contains("c(o8)=.a." + lineEnd));
        QCOMPARE(shuffled.size(), file.size() + lineEnd.size());
    }
}

void TestExperimentUnits::fileWithoutObjectsIsUnchanged()
{
    const QByteArray file = "concept_list([c(X)=.a]).\r\nmaxstar(5).\r\n";
    QCOMPARE(ObjectShuffle::objectCount(file), 0);
    QCOMPARE(ObjectShuffle::shuffled(file, 1, 1), file);
    QCOMPARE(ObjectShuffle::objectCount("object(a).\r\nobject(b).\r\n"), 2);
}

QTEST_MAIN(TestExperimentUnits)
#include "tst_experimentunits.moc"
