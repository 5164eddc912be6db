#include "experiment/ExperimentFile.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray dataFile(int objects)
{
    QByteArray text = "concept_list([c(X)=.a,c(X)=.b]).\r\n\r\nmaxstar(5).\r\n";
    for (int i = 1; i <= objects; ++i)
        text += "object(o" + QByteArray::number(i) + ").\r\nc(o" + QByteArray::number(i) + ")=." +
                (i % 2 ? "a" : "b") + ".\r\n";
    return text;
}

// An experiment file with the given text in place of the marker %REST%.
QByteArray experimentText(const QByteArray &rest)
{
    QByteArray text = R"({
  "format": "ondrel-experiment",
  "version": 1,
  "dataFiles": ["data/a.dat"],
  "variants": [{"name": "five", "statements": ["maxstar(5)."]},
               {"name": "ten", "statements": ["maxstar(10)."]}]%REST%
})";
    return text.replace("%REST%", rest);
}

} // namespace

class TestExperimentFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void goodFileGivesItsExperiment();
    void defaultsWhereTheFileIsSilent();
    void badFilesAreRefusedWithFilePlaceAndReason_data();
    void badFilesAreRefusedWithFilePlaceAndReason();
    void writtenFileReadsBackAsTheSameExperiment();

private:
    ExperimentFile::Parsed readText(const QByteArray &text) const;

    QTemporaryDir *dir = nullptr;
    QString file;
};

void TestExperimentFile::init()
{
    dir = new QTemporaryDir;
    QDir(dir->path()).mkpath(QStringLiteral("data"));
    writeTestFile(dir->filePath(QStringLiteral("data/a.dat")), dataFile(12));
    writeTestFile(dir->filePath(QStringLiteral("data/small.dat")), dataFile(3));
    file = dir->filePath(QStringLiteral("exp.json"));
}

void TestExperimentFile::cleanup()
{
    delete dir;
}

ExperimentFile::Parsed TestExperimentFile::readText(const QByteArray &text) const
{
    writeTestFile(file, text);
    return ExperimentFile::read(file);
}

void TestExperimentFile::goodFileGivesItsExperiment()
{
    const ExperimentFile::Parsed parsed = readText(experimentText(R"(,
  "baseline": "ten", "repetitions": 3, "folds": 4, "seed": 4294967295,
  "significance": 0.01, "folder": "../results")"));
    QCOMPARE(parsed.problems, QList<ExperimentFile::Problem>());
    const Experiment &experiment = parsed.experiment;
    QCOMPARE(experiment.dataFiles, QStringList{dir->filePath(QStringLiteral("data/a.dat"))});
    QCOMPARE(experiment.variants.size(), 2);
    QCOMPARE(experiment.variants[1].name, QStringLiteral("ten"));
    QCOMPARE(experiment.variants[1].statements, QList<QByteArray>{"maxstar(10)."});
    QCOMPARE(experiment.baseline, 1);
    QCOMPARE(experiment.repetitions, 3);
    QCOMPARE(experiment.folds, 4);
    QCOMPARE(experiment.seed, 4294967295u);
    QCOMPARE(experiment.significance, 0.01);
    QCOMPARE(experiment.folder, QDir::cleanPath(dir->path() + QStringLiteral("/../results")));
    QCOMPARE(experiment.unitCount(), 1 * 2 * 3 * 4);
}

void TestExperimentFile::defaultsWhereTheFileIsSilent()
{
    const ExperimentFile::Parsed parsed = readText(experimentText(""));
    QCOMPARE(parsed.problems, QList<ExperimentFile::Problem>());
    QCOMPARE(parsed.experiment.baseline, 0);
    QCOMPARE(parsed.experiment.repetitions, 10);
    QCOMPARE(parsed.experiment.folds, 10);
    QCOMPARE(parsed.experiment.seed, 1u);
    QCOMPARE(parsed.experiment.significance, 0.05);
    QCOMPARE(parsed.experiment.folder, dir->filePath(QStringLiteral("exp_experiment")));
}

void TestExperimentFile::badFilesAreRefusedWithFilePlaceAndReason_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("problemFile"); // "" for the experiment file
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("reason");

    QTest::newRow("syntax") << QByteArray(
                                   "{\n  \"format\": \"ondrel-experiment\"\n  \"version\": 1\n}")
                            << ""
                            << "line 3, column 4"
                            << "unterminated object";
    QTest::newRow("not an object") << QByteArray("[1]") << ""
                                   << ""
                                   << "an experiment is a JSON object";
    QTest::newRow("other format") << QByteArray(R"({"format": "weka", "version": 1})") << ""
                                  << "format"
                                  << "format must be \"ondrel-experiment\"";
    QTest::newRow("later version")
        << QByteArray(R"({"format": "ondrel-experiment", "version": 2})") << ""
        << "version"
        << "only version 1 of the format can be read";
    QTest::newRow("unknown key") << experimentText(R"(, "repetition": 3)") << ""
                                 << "repetition"
                                 << "repetition is not a key of an experiment";
    QTest::newRow("no data files")
        << QByteArray(R"({"format": "ondrel-experiment", "version": 1, "dataFiles": [],
                         "variants": [{"name": "a", "statements": []}]})")
        << ""
        << "dataFiles"
        << "dataFiles must be a list of one or more data file names";
    QTest::newRow("data file twice")
        << experimentText("").replace(R"(["data/a.dat"])",
                                      R"(["data/a.dat", "data/../data/a.dat"])")
        << ""
        << "dataFiles[1]"
        << "%1 is named twice";
    QTest::newRow("missing data file")
        << experimentText("").replace("data/a.dat", "data/none.dat") << "data/none.dat"
        << ""
        << "the data file cannot be found";
    QTest::newRow("fewer objects than folds")
        << experimentText(R"(, "folds": 4)").replace("data/a.dat", "data/small.dat")
        << "data/small.dat"
        << ""
        << "the data file holds 3 object(s), fewer than the 4 folds";
    QTest::newRow("variant without name")
        << experimentText("").replace(R"("name": "ten", )", "") << ""
        << "variants[1]"
        << "a variant needs a name and a list of statements";
    QTest::newRow("two variants of one name")
        << experimentText("").replace(R"("ten")", R"("five")") << ""
        << "variants[1].name"
        << "the name five is given to two variants";
    QTest::newRow("unknown statement")
        << experimentText("").replace("maxstar(10).", "maxstr(10).") << ""
        << "variants[1].statements[0]"
        << "maxstr is not a learning parameter statement";
    QTest::newRow("statement that does not parse")
        << experimentText("").replace("maxstar(10).", "best_lef([[poscov,max,0.5]") << ""
        << "variants[1].statements[0]"
        << "the statement must end in \").\"";
    QTest::newRow("baseline not a variant")
        << experimentText(R"(, "baseline": "six")") << ""
        << "baseline"
        << "the baseline must be the name of one of the variants";
    QTest::newRow("no repetitions") << experimentText(R"(, "repetitions": 0)") << ""
                                    << "repetitions"
                                    << "repetitions must be a whole number from 1 to 100";
    QTest::newRow("too many repetitions") << experimentText(R"(, "repetitions": 101)") << ""
                                          << "repetitions"
                                          << "repetitions must be a whole number from 1 to 100";
    QTest::newRow("repetitions not whole") << experimentText(R"(, "repetitions": 2.5)") << ""
                                           << "repetitions"
                                           << "repetitions must be a whole number from 1 to 100";
    QTest::newRow("one fold") << experimentText(R"(, "folds": 1)") << ""
                              << "folds"
                              << "folds must be a whole number from 2 to 100";
    QTest::newRow("folds as text") << experimentText(R"(, "folds": "10")") << ""
                                   << "folds"
                                   << "folds must be a whole number from 2 to 100";
    QTest::newRow("negative seed") << experimentText(R"(, "seed": -1)") << ""
                                   << "seed"
                                   << "seed must be a whole number from 0 to 4294967295";
    QTest::newRow("significance 0")
        << experimentText(R"(, "significance": 0)") << ""
        << "significance"
        << "significance must be a number between 0 and 1, such as 0.05";
    QTest::newRow("significance 1")
        << experimentText(R"(, "significance": 1)") << ""
        << "significance"
        << "significance must be a number between 0 and 1, such as 0.05";
    QTest::newRow("empty folder") << experimentText(R"(, "folder": "")") << ""
                                  << "folder"
                                  << "folder must be the name of a folder";
}

void TestExperimentFile::badFilesAreRefusedWithFilePlaceAndReason()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, problemFile);
    QFETCH(QString, place);
    QFETCH(QString, reason);
    const ExperimentFile::Parsed parsed = readText(text);
    QVERIFY(!parsed.problems.isEmpty());
    const QString expectedFile = problemFile.isEmpty() ? file : dir->filePath(problemFile);
    QCOMPARE(parsed.problems.first().file, expectedFile);
    QCOMPARE(parsed.problems.first().place, place);
    QCOMPARE(parsed.problems.first().reason,
             reason.contains(QStringLiteral("%1"))
                 ? reason.arg(dir->filePath(QStringLiteral("data/a.dat")))
                 : reason);
}

void TestExperimentFile::writtenFileReadsBackAsTheSameExperiment()
{
    Experiment experiment;
    experiment.dataFiles = {dir->filePath(QStringLiteral("data/a.dat")),
                            dir->filePath(QStringLiteral("data/small.dat"))};
    experiment.variants = {
        {QStringLiteral("plain"), {}},
        {QStringLiteral("wide"), {"maxstar(10).", "best_lef([[poscov,max,0.5]])."}}};
    experiment.baseline = 1;
    experiment.repetitions = 2;
    experiment.folds = 3;
    experiment.seed = 77;
    experiment.significance = 0.1;
    experiment.folder = dir->filePath(QStringLiteral("out"));
    writeTestFile(file, ExperimentFile::toJson(experiment, file));
    QVERIFY(testFileContent(file).contains("\"data/a.dat\""));
    ExperimentFile::Parsed parsed = ExperimentFile::read(file);
    QCOMPARE(parsed.problems, QList<ExperimentFile::Problem>());
    experiment.filePath = file;
    QVERIFY(parsed.experiment.sameUnits(experiment));
    QCOMPARE(parsed.experiment.baseline, 1);
    QCOMPARE(parsed.experiment.significance, 0.1);
    QCOMPARE(parsed.experiment.folder, experiment.folder);
}

QTEST_MAIN(TestExperimentFile)
#include "tst_experimentfile.moc"
