#include "experiment/ExperimentFile.h"
#include "platform/FileName.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// An experiment of one data file and the given number of variants.
QByteArray manyVariants(int count, const QByteArray &rest)
{
    QByteArray variants;
    for (int i = 1; i <= count; ++i)
        variants += (i > 1 ? ", " : "") + QByteArray(R"({"name": "v)") + QByteArray::number(i) +
                    R"(", "statements": []})";
    return R"({"format": "ondrel-experiment", "version": 1, "dataFiles": ["data/a.dat"],
               "variants": [)" +
           variants + "]" + rest + "}";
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
    void clusterSettingsOfOlderFilesStayAsTheyWere();
    void packedTasksStayWithinHalfTheTimeLimit_data();
    void packedTasksStayWithinHalfTheTimeLimit();
    void everyProblemIsGivenAtOnce();
    void setUpProblemsNameNoFile();
    void folderIsTakenFromTheFilesFolder_data();
    void folderIsTakenFromTheFilesFolder();
    void folderIsWrittenRelativeToTheFile();
    void nameThatIsNotUtf8IsKeptAsItsBytes();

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
    QVERIFY(::mkfifo(QFile::encodeName(dir->filePath(QStringLiteral("data/fifo.dat"))), 0600) == 0);
    QVERIFY(QFile::link(dir->filePath(QStringLiteral("data/a.dat")),
                        dir->filePath(QStringLiteral("data/link.dat"))));
    makeHardLink(dir->filePath(QStringLiteral("data/a.dat")),
                 dir->filePath(QStringLiteral("data/hard.dat")));
}

void TestExperimentFile::cleanup()
{
    removeTree(dir->path()); // names that are not UTF-8 included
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
  "significance": 0.01, "holmCorrection": true, "folder": "../results")"));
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
    QVERIFY(experiment.holmCorrection);
    QCOMPARE(experiment.folder, QDir::cleanPath(dir->path() + QStringLiteral("/../results")));
    QCOMPARE(experiment.unitCount(), qint64(1 * 2 * 3 * 4));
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
    QVERIFY(!parsed.experiment.holmCorrection);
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
        << "data file 2"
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
        << "variant 2"
        << "a variant needs a name and a list of statements";
    QTest::newRow("two variants of one name")
        << experimentText("").replace(R"("ten")", R"("five")") << ""
        << "variant 2"
        << "the name five is given to two variants";
    QTest::newRow("unknown statement")
        << experimentText("").replace("maxstar(10).", "maxstr(10).") << ""
        << "variant \"ten\", statement 1"
        << "maxstr is not a learning parameter statement";
    QTest::newRow("statement that does not parse")
        << experimentText("").replace("maxstar(10).", "best_lef([[poscov,max,0.5]") << ""
        << "variant \"ten\", statement 1"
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
    QTest::newRow("correction not a flag") << experimentText(R"(, "holmCorrection": "yes")") << ""
                                           << "holmCorrection"
                                           << "holmCorrection must be true or false";
    QTest::newRow("empty folder") << experimentText(R"(, "folder": "")") << ""
                                  << "folder"
                                  << "folder must be the name of a folder";
    QTest::newRow("line break in the folder")
        << experimentText(R"(, "folder": "results\nold")") << ""
        << "folder"
        << "the results folder's name must not hold a line break";
    QTest::newRow("folder not UTF-8")
        << experimentText(R"(, "folder": "r\udce9sults")") << ""
        << "folder"
        << "the results folder's name holds bytes that are not UTF-8; name another folder with "
           "\"folder\"";
    QTest::newRow("folder as data file")
        << experimentText("").replace("data/a.dat", "data") << "data"
        << ""
        << "the data file is a folder, not a file";
    QTest::newRow("FIFO as data file")
        << experimentText("").replace("data/a.dat", "data/fifo.dat") << "data/fifo.dat"
        << ""
        << "the data file is not a regular file (a device, a FIFO or a socket)";
    QTest::newRow("device as data file")
        << experimentText("").replace("data/a.dat", "/dev/zero") << "/dev/zero"
        << ""
        << "the data file is not a regular file (a device, a FIFO or a socket)";
    QTest::newRow("data file and a second name of it")
        << experimentText("").replace(R"(["data/a.dat"])", R"(["data/a.dat", "data/hard.dat"])")
        << "data/hard.dat"
        << ""
        << "the data file is %1 again, through a link";
    QTest::newRow("data file and a link to it")
        << experimentText("").replace(R"(["data/a.dat"])", R"(["data/a.dat", "data/link.dat"])")
        << "data/link.dat"
        << ""
        << "the data file is %1 again, through a link";
    // One variant more than the limit allows.
    QTest::newRow("too many units")
        << manyVariants(1001, R"(, "repetitions": 100, "folds": 100)") << ""
        << ""
        << "the experiment has 10010000 units, more than the 10000000 an experiment may have (1 "
           "data file(s) × 1001 variant(s) × 100 repetition(s) × 100 folds)";
}

void TestExperimentFile::badFilesAreRefusedWithFilePlaceAndReason()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, problemFile);
    QFETCH(QString, place);
    QFETCH(QString, reason);
    const ExperimentFile::Parsed parsed = readText(text);
    QVERIFY(!parsed.problems.isEmpty());
    const QString expectedFile = problemFile.isEmpty()               ? file
                                 : QDir::isAbsolutePath(problemFile) ? problemFile
                                                                     : dir->filePath(problemFile);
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
    // What the file does not use it does not name, so that older versions read it.
    QVERIFY(!testFileContent(file).contains("holmCorrection"));
    QVERIFY(testFileContent(file).contains("\"data/a.dat\""));
    ExperimentFile::Parsed parsed = ExperimentFile::read(file);
    QCOMPARE(parsed.problems, QList<ExperimentFile::Problem>());
    experiment.filePath = file;
    QVERIFY(parsed.experiment.sameUnits(experiment));
    QCOMPARE(parsed.experiment.baseline, 1);
    QCOMPARE(parsed.experiment.significance, 0.1);
    QCOMPARE(parsed.experiment.folder, experiment.folder);
    QVERIFY(!parsed.experiment.holmCorrection);

    experiment.holmCorrection = true;
    writeTestFile(file, ExperimentFile::toJson(experiment, file));
    parsed = ExperimentFile::read(file);
    QCOMPARE(parsed.problems, QList<ExperimentFile::Problem>());
    QVERIFY(parsed.experiment.holmCorrection);
}

void TestExperimentFile::packedTasksStayWithinHalfTheTimeLimit_data()
{
    QTest::addColumn<QString>("time");
    QTest::addColumn<int>("limitSeconds"); // -1: no limit
    QTest::addColumn<int>("packingSeconds");

    // An older file's limit was meant for one unit; a packed task must still fit in it.
    QTest::newRow("minutes") << "1" << 60 << 30;
    QTest::newRow("minutes:seconds") << "0:30" << 30 << 15;
    QTest::newRow("hours:minutes:seconds") << "1:00:00" << 3600 << 60;
    QTest::newRow("days-hours") << "1-2" << 93600 << 60;
    QTest::newRow("days-hours:minutes") << "0-0:3" << 180 << 60;
    QTest::newRow("days-hours:minutes:seconds") << "0-0:0:1" << 1 << 1;
    QTest::newRow("none") << "" << -1 << 60;
    QTest::newRow("unlimited") << "unlimited" << -1 << 60;
    QTest::newRow("zero is no limit") << "0" << -1 << 60;
}

void TestExperimentFile::packedTasksStayWithinHalfTheTimeLimit()
{
    QFETCH(QString, time);
    QFETCH(int, limitSeconds);
    QFETCH(int, packingSeconds);

    const std::optional<int> limit = SlurmSettings::timeLimitSeconds(time);
    QCOMPARE(limit.value_or(-1), limitSeconds);
    SlurmSettings settings;
    settings.timeLimit = time;
    QCOMPARE(settings.packingSeconds(), packingSeconds);
}

void TestExperimentFile::clusterSettingsOfOlderFilesStayAsTheyWere()
{
    // A file from before the packing settings: their defaults, and written back without them.
    const QByteArray older = R"(, "runOn": "slurm",
  "slurm": {"partition": "short", "cpusPerUnit": 1, "maxRunning": 10})";
    const ExperimentFile::Parsed parsed = readText(experimentText(older));
    QCOMPARE(parsed.problems, QList<ExperimentFile::Problem>());
    QCOMPARE(parsed.experiment.slurm.taskSeconds, 60);
    QCOMPARE(parsed.experiment.slurm.retries, 2);
    QJsonObject root;
    parsed.experiment.slurm.addTo(root);
    QCOMPARE(root.value(QStringLiteral("slurm")).toObject().keys(),
             (QStringList{"cpusPerUnit", "maxRunning", "partition"}));

    const ExperimentFile::Parsed packed = readText(
        experimentText(R"(, "runOn": "slurm", "slurm": {"taskSeconds": 300, "retries": 0})"));
    QCOMPARE(packed.problems, QList<ExperimentFile::Problem>());
    QCOMPARE(packed.experiment.slurm.taskSeconds, 300);
    QCOMPARE(packed.experiment.slurm.retries, 0);
    QJsonObject again;
    packed.experiment.slurm.addTo(again);
    QStringList problems;
    QCOMPARE(SlurmSettings::fromJson(again, problems), packed.experiment.slurm);
    QCOMPARE(problems, QStringList());

    const ExperimentFile::Parsed bad =
        readText(experimentText(R"(, "slurm": {"taskSeconds": 0, "retries": 101})"));
    QCOMPARE(bad.problems.size(), 2);
}

void TestExperimentFile::everyProblemIsGivenAtOnce()
{
    // A misspelt statement, a data file too small for the folds, one that is not there.
    const ExperimentFile::Parsed parsed =
        readText(experimentText(R"(, "folds": 4, "repetitions": 0)")
                     .replace("maxstar(10).", "maxstr(10).")
                     .replace(R"(["data/a.dat"])", R"(["data/small.dat", "data/none.dat"])"));
    QStringList texts;
    for (const ExperimentFile::Problem &problem : parsed.problems)
        texts << problem.text();
    QCOMPARE(texts, (QStringList{
                        file + ": variant \"ten\", statement 1: maxstr is not a learning parameter "
                               "statement",
                        file + ": repetitions: repetitions must be a whole number from 1 to 100",
                        dir->filePath("data/small.dat") +
                            ": the data file holds 3 object(s), fewer than the 4 folds",
                        dir->filePath("data/none.dat") + ": the data file cannot be found"}));
    QCOMPARE(parsed.problems[0].variant, 1);
    QCOMPARE(parsed.problems[1].variant, -1);
}

void TestExperimentFile::setUpProblemsNameNoFile()
{
    Experiment experiment;
    experiment.dataFiles = {dir->filePath(QStringLiteral("data/small.dat"))};
    experiment.variants = {{QStringLiteral("plain"), {}}, {QString(), {"maxstar(3)."}}};
    experiment.folds = 4;
    experiment.folder = dir->filePath(QStringLiteral("out"));
    const QList<ExperimentFile::Problem> problems = ExperimentFile::check(experiment);
    QCOMPARE(problems.size(), 2);
    QCOMPARE(problems[0].text(),
             QStringLiteral("variant 2: a variant needs a name and a list of statements"));
    QCOMPARE(problems[0].variant, 1);
    QCOMPARE(problems[1].file, experiment.dataFiles[0]);
}

void TestExperimentFile::folderIsTakenFromTheFilesFolder_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("resolved"); // below the temporary folder unless absolute

    QTest::newRow("relative") << "out/results"
                              << "out/results";
    QTest::newRow("beside") << "../beside"
                            << "";
    QTest::newRow("above the root") << "../../../../../../../../../../../../../.."
                                    << "/";
    QTest::newRow("absolute") << "/var/tmp/results"
                              << "/var/tmp/results";
}

void TestExperimentFile::folderIsTakenFromTheFilesFolder()
{
    QFETCH(QString, given);
    QFETCH(QString, resolved);
    const ExperimentFile::Parsed parsed =
        readText(experimentText(", \"folder\": \"" + given.toUtf8() + "\""));
    QCOMPARE(parsed.problems, QList<ExperimentFile::Problem>());
    const QString expected = resolved.isEmpty() ? QDir::cleanPath(dir->path() + "/../beside")
                             : QDir::isAbsolutePath(resolved) ? resolved
                                                              : dir->filePath(resolved);
    QCOMPARE(parsed.experiment.folder, expected);
    QCOMPARE(parsed.experiment.folderGiven, given);
}

void TestExperimentFile::folderIsWrittenRelativeToTheFile()
{
    const ExperimentFile::Parsed parsed = readText(experimentText(""));
    Experiment experiment = parsed.experiment;
    experiment.folder = QDir::cleanPath(dir->path() + QStringLiteral("/../elsewhere/results"));
    const QString saved = dir->filePath(QStringLiteral("sub/renamed.json"));
    QDir(dir->path()).mkpath(QStringLiteral("sub"));
    writeTestFile(saved, ExperimentFile::toJson(experiment, saved));
    QVERIFY2(testFileContent(saved).contains(R"("folder": "../../elsewhere/results")"),
             testFileContent(saved).constData());
    QCOMPARE(ExperimentFile::read(saved).experiment.folder, experiment.folder);
}

void TestExperimentFile::nameThatIsNotUtf8IsKeptAsItsBytes()
{
    const QByteArray bytes =
        QFile::encodeName(dir->filePath(QStringLiteral("data/"))) + "caf\xe9.dat";
    const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    QVERIFY(fd >= 0);
    const QByteArray text = dataFile(12);
    QCOMPARE(::write(fd, text.constData(), size_t(text.size())), ssize_t(text.size()));
    ::close(fd);
    const ExperimentFile::Parsed plain = readText(experimentText(""));
    Experiment experiment = plain.experiment;
    experiment.dataFiles = {FileName::fromNative(bytes)};
    const QByteArray json = ExperimentFile::toJson(experiment, file);
    // The stray byte as the escape of the lone surrogate that stands for it.
    QVERIFY2(json.contains(R"("data/caf\udce9.dat")"), json.constData());
    writeTestFile(file, json);
    const ExperimentFile::Parsed parsed = ExperimentFile::read(file);
    QCOMPARE(parsed.problems, QList<ExperimentFile::Problem>());
    QCOMPARE(FileName::toNative(parsed.experiment.dataFiles.value(0)), bytes);
}

QTEST_MAIN(TestExperimentFile)
#include "tst_experimentfile.moc"
