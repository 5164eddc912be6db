// PELTRIX against a real listening socket on 127.0.0.1, with real files in temporary directories.
#include "tools/ToolFixtures.h"
#include "tools/ToolProcess.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace ToolFixtures;

// Runs the PELTRIX program through ToolProcess, with a temporary directory for each row, and
// judges it by its exit code, its answer and the files it leaves. The tests for kfold, loo and
// split share checkPair, which compares a training/testing pair with the original data, and then
// add their own checks on counts and class shares. The usage and bad-input tests cover refusals,
// and badInput also checks that no result files remain.
class TestPeltrix : public QObject
{
    Q_OBJECT

private:
    static ToolOutcome peltrix(const QStringList &command, const QString &dir)
    {
        return ToolProcess::run(peltrixPath(), command, dir);
    }
    static QHash<QString, int> classCounts(const QList<DataObject> &objects,
                                           const QString &descriptor)
    {
        QHash<QString, int> counts;
        // An object without the descriptor is counted under an empty value rather than dropped, so
        // the counts add up to the number of objects.
        for (const DataObject &object : objects)
            ++counts[object.facts.value(descriptor)];
        return counts;
    }
    static QStringList ids(const QList<DataObject> &objects)
    {
        QStringList result;
        for (const DataObject &object : objects)
            result.append(object.id);
        return result;
    }
    // Checks one training/testing pair against the original file and returns its testing ids.
    static QStringList checkPair(const QByteArray &original, const QString &stem)
    {
        // Both files must begin with the original's parameter part byte for byte. An empty
        // parameter part is refused first, because every file starts with an empty text and the
        // check would prove nothing.
        const QByteArray training = readFile(stem + "_train.dat");
        const QByteArray testing = readFile(stem + "_test.dat");
        // Each file is a complete data file: the parameter part as it stood, then objects.
        if (parameterPart(original).isEmpty() || !training.startsWith(parameterPart(original)) ||
            !testing.startsWith(parameterPart(original)))
            return {QStringLiteral("<incomplete>")};
        QStringList all = ids(readObjects(original));
        QStringList shared = ids(readObjects(training)) + ids(readObjects(testing));
        // Sorted lists are compared instead of sets, so repeats count: with d1 and d2 in the
        // original, training d1, d2 and testing d2 give three ids against two and fail. Order
        // within the files does not matter.
        std::sort(all.begin(), all.end());
        std::sort(shared.begin(), shared.end());
        // A failure comes back as a single entry in angle brackets, because QVERIFY returns
        // without a value and cannot be used in a function that returns a list. Callers look for
        // the leading < before they use the ids.
        if (all != shared)
            return {QStringLiteral("<not a partition>")};
        return ids(readObjects(testing));
    }

private slots:
    void commandWords_data();
    void commandWords();
    void usageErrors_data();
    void usageErrors();
    void tellmeDescribesTheData();
    void readsEveryLayoutTheNotationAllows();
    void kFoldTestsEveryObjectOnce_data();
    void kFoldTestsEveryObjectOnce();
    void leaveOneOutWritesAPairPerObject();
    void splitKeepsTheRateOfEachClass_data();
    void splitKeepsTheRateOfEachClass();
    void badInput_data();
    void badInput();
};

void TestPeltrix::commandWords_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("version") << "version" << QStringList{"PELTRIX 1.0"};
    QTest::newRow("info") << "info"
                          << QStringList{"stratified", "seed 2702", "DATA_fold1_train.dat"};
    QTest::newRow("help") << "help"
                          << QStringList{"tellme DATA", "DATA kfold K", "DATA loo",
                                         "DATA split RATE"};
}

void TestPeltrix::commandWords()
{
    QFETCH(QString, word);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    const ToolOutcome outcome = peltrix({word}, dir.path());
    QVERIFY(outcome.connected);
    QCOMPARE(outcome.exitCode, 0);
    // The version answer must match in full; info and help need only contain the listed parts, so
    // their other wording can change.
    if (word == QLatin1String("version"))
        QCOMPARE(outcome.text, expected.first().toLatin1());
    for (const QString &part : expected)
        QVERIFY2(outcome.text.contains(part.toLatin1()), qPrintable(part));
}

void TestPeltrix::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    // These rows hold the whole argument list, with the word server and, in one row, a port, since
    // the test passes them through runWithArguments and not through peltrix().
    QTest::newRow("no command") << QStringList{"server"};
    QTest::newRow("tellme without data") << QStringList{"server", "tellme"};
    QTest::newRow("kfold without folds") << QStringList{"server", "weather", "kfold"};
    QTest::newRow("folds not a number") << QStringList{"server", "weather", "kfold", "five"};
    QTest::newRow("rate not a number") << QStringList{"server", "weather", "split", "most"};
    QTest::newRow("loo with extra word") << QStringList{"server", "weather", "loo", "1"};
    QTest::newRow("command word first") << QStringList{"server", "kfold", "weather", "5"};
    // 99999 is above 65535, the highest port number.
    QTest::newRow("bad port") << QStringList{"server", "99999", "weather", "loo"};
}

void TestPeltrix::usageErrors()
{
    QFETCH(QStringList, arguments);
    QTemporaryDir dir;
    const ToolOutcome outcome =
        ToolProcess::runWithArguments(peltrixPath(), arguments, 0, dir.path());
    QVERIFY(!outcome.crashed);
    QVERIFY(outcome.exitCode != 0);
    // No data file is made in the directory, so a non-zero exit alone could also come from missing
    // data. The usage line shows that the arguments themselves were refused.
    QVERIFY(outcome.errorOutput.contains("usage: peltrix.exe server [PORT]"));
}

void TestPeltrix::tellmeDescribesTheData()
{
    QTemporaryDir dir;
    const QString base = copyExample(QStringLiteral("weather.dat"), dir.path());
    const ToolOutcome outcome = peltrix({QStringLiteral("tellme"), base}, dir.path());
    QCOMPARE(outcome.exitCode, 0);
    // The description goes both to the .nfo file and into the answer, so each part is looked for
    // in both. The numbers agree with each other: 9 + 5 = 14 objects, and 5 + 4 + 5 = 14 outlook
    // values.
    const QByteArray report = readFile(base + ".nfo");
    for (const char *part : {"Objects: 14", "play(X)=.yes: 9 objects", "play(X)=.no: 5 objects",
                             "outlook(X), nominal, object", "sunny 5, overcast 4, rainy 5",
                             "End of data information"}) {
        QVERIFY2(report.contains(part), part);
        QVERIFY2(outcome.text.contains(part), part);
    }
}

void TestPeltrix::readsEveryLayoutTheNotationAllows()
{
    // LF and CR LF mixed, indented statements, blanks after argument and fact commas and
    // after the full stop, comments and empty lines among the objects.
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("layout"));
    QVERIFY(writeFile(base + ".dat",
                      "concept_list([play(X)=.yes,play(X)=.no]).\n"
                      "descriptor(outlook(X), object, nominal).\r\n"
                      "  descriptor(windy(X),object,nominal).  \n"
                      "\n"
                      "object(d1, [outlook(d1)=.sunny, windy(d1)=.yes,play(d1)=.no]).\r\n"
                      "% a comment\n"
                      "\t object(d2,[outlook(d2)=.rainy,  play(d2)=.yes]). \n"
                      "\n"
                      "object(d3,[])."));
    const ToolOutcome outcome = peltrix({QStringLiteral("tellme"), base}, dir.path());
    QCOMPARE(outcome.exitCode, 0);
    // d3 has no facts and no line end after it, yet it counts as the third object. It adds to no
    // class and no value, which leaves one yes, one sunny and one rainy.
    for (const char *part : {"Objects: 3", "play(X)=.yes: 1 objects", "sunny 1, rainy 1"})
        QVERIFY2(outcome.text.contains(part), outcome.text.constData());
}

void TestPeltrix::kFoldTestsEveryObjectOnce_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("descriptor");
    QTest::addColumn<int>("folds");
    QTest::newRow("weather, 5 folds") << "weather.dat"
                                      << "play" << 5;
    QTest::newRow("votes, 5 folds") << "vote.dat"
                                    << "class" << 5;
    QTest::newRow("relational, 3 folds") << "trains.dat"
                                         << "direction" << 3;
}

void TestPeltrix::kFoldTestsEveryObjectOnce()
{
    QFETCH(QString, file);
    QFETCH(QString, descriptor);
    QFETCH(int, folds);
    QTemporaryDir dir;
    const QString base = copyExample(file, dir.path());
    const ToolOutcome outcome =
        peltrix({base, QStringLiteral("kfold"), QString::number(folds)}, dir.path());
    QCOMPARE(outcome.exitCode, 0);
    const QByteArray original = readFile(base + ".dat");
    const QList<DataObject> objects = readObjects(original);
    const QHash<QString, int> total = classCounts(objects, descriptor);

    QStringList tested;
    QHash<QString, QByteArray> firstRun;
    for (int fold = 1; fold <= folds; ++fold) {
        const QString stem = base + "_fold" + QString::number(fold);
        const QStringList testing = checkPair(original, stem);
        // The empty list has to be tested first, since first() needs an entry. value(0) in the
        // message is allowed on an empty list and gives an empty string.
        QVERIFY2(!testing.isEmpty() && !testing.first().startsWith(QLatin1Char('<')),
                 qPrintable(stem + ": " + testing.value(0)));
        tested += testing;
        // Stratified: each class's share of a fold is its share of the whole, to one object.
        QList<DataObject> foldObjects;
        for (const DataObject &object : objects) {
            if (testing.contains(object.id))
                foldObjects.append(object);
        }
        const QHash<QString, int> counts = classCounts(foldObjects, descriptor);
        // Looping over the whole file's classes also catches a class that a fold lacks, which then
        // counts as 0. In weather with 5 folds, the 9 yes objects give 9 / 5 = 1.8, so a fold may
        // hold 1 or 2; the 5 no objects give exactly 1, and 0 or 2 would fail because the limit is
        // strict.
        for (auto it = total.cbegin(); it != total.cend(); ++it)
            QVERIFY(qAbs(counts.value(it.key()) - double(it.value()) / folds) < 1.0);
        // Kept in memory because the second run below writes to the same file names.
        firstRun.insert(stem, readFile(stem + "_test.dat"));
        QVERIFY(
            readFile(base + ".txt").contains(QFileInfo(stem).fileName().toLatin1() + "_test.dat"));
    }
    // checkPair looks at one fold at a time and cannot see an object tested in two folds. The
    // right total together with no repeated id means that each object was tested exactly once.
    QCOMPARE(tested.size(), objects.size());
    QCOMPARE(QSet<QString>(tested.begin(), tested.end()).size(), objects.size());
    QVERIFY(readFile(base + ".txt").contains("End of partition process"));

    // The seed is fixed: a second run makes the same folds.
    QCOMPARE(peltrix({base, QStringLiteral("kfold"), QString::number(folds)}, dir.path()).exitCode,
             0);
    for (auto it = firstRun.cbegin(); it != firstRun.cend(); ++it)
        QCOMPARE(readFile(it.key() + "_test.dat"), it.value());
    QVERIFY(leftoverTemporaries(dir.path()).isEmpty());
}

void TestPeltrix::leaveOneOutWritesAPairPerObject()
{
    QTemporaryDir dir;
    const QString base = copyExample(QStringLiteral("contact-lenses.dat"), dir.path());
    QCOMPARE(peltrix({base, QStringLiteral("loo")}, dir.path()).exitCode, 0);
    const QByteArray original = readFile(base + ".dat");
    QStringList tested;
    // The example has 24 objects, so pairs 1 to 24 must exist and a 25th must not. One id per
    // testing file and 24 different ids overall mean that no object is left out.
    for (int pair = 1; pair <= 24; ++pair) {
        const QStringList testing = checkPair(original, base + "_loo" + QString::number(pair));
        QCOMPARE(testing.size(), 1);
        tested += testing;
    }
    QVERIFY(!QFile::exists(base + "_loo25_test.dat"));
    QCOMPARE(QSet<QString>(tested.begin(), tested.end()).size(), 24);
    const QByteArray report = readFile(base + ".txt");
    QCOMPARE(report.count("_test.dat 1 objects"), 24);
    QVERIFY(report.contains("End of partition process"));
}

void TestPeltrix::splitKeepsTheRateOfEachClass_data()
{
    // The rate is kept as text because it goes onto the command line as written; the check
    // converts it to a number.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("descriptor");
    QTest::addColumn<QString>("rate");
    QTest::newRow("weather 0.700") << "weather.dat"
                                   << "play"
                                   << "0.700";
    QTest::newRow("votes 0.700") << "vote.dat"
                                 << "class"
                                 << "0.700";
    QTest::newRow("soybean 0.250") << "soybean.dat"
                                   << "class"
                                   << "0.250";
    // At this rate the wanted training count is the whole class. The testing file must still exist
    // and begin with the parameter part, however few objects are left for it.
    QTest::newRow("everything") << "weather.dat"
                                << "play"
                                << "1.000";
}

void TestPeltrix::splitKeepsTheRateOfEachClass()
{
    QFETCH(QString, file);
    QFETCH(QString, descriptor);
    QFETCH(QString, rate);
    QTemporaryDir dir;
    const QString base = copyExample(file, dir.path());
    QCOMPARE(peltrix({base, QStringLiteral("split"), rate}, dir.path()).exitCode, 0);
    const QByteArray original = readFile(base + ".dat");
    // Unlike the k-fold test, this accepts an empty testing list: value(0) is then an empty
    // string, which does not start with <.
    QVERIFY(!checkPair(original, base + "_split").value(0).startsWith(QLatin1Char('<')));
    const QHash<QString, int> total = classCounts(readObjects(original), descriptor);
    const QHash<QString, int> training =
        classCounts(readObjects(readFile(base + "_split_train.dat")), descriptor);
    // For weather at 0.700 the targets are 0.7 * 9 = 6.3 yes and 0.7 * 5 = 3.5 no, so 6 or 7 yes
    // and 3 or 4 no pass. The limit of one object leaves room for rounding either way.
    for (auto it = total.cbegin(); it != total.cend(); ++it)
        QVERIFY2(qAbs(training.value(it.key()) - rate.toDouble() * it.value()) <= 1.0,
                 qPrintable(it.key()));
    QVERIFY(readFile(base + ".txt").contains("End of partition process"));
}

void TestPeltrix::badInput_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("report");
    QTest::addColumn<QStringList>("expected");
    const QByteArray weather = readFile(examplesDir() + "/weather.dat");
    QList<QByteArray> lines = weather.split('\n');
    lines[21] = "object(d3,[outlook(d3)=.overcast,play(d3)=yes]).\r";
    const QByteArray broken = lines.join('\n');
    // The example has 14 objects, so 15 folds would leave at least one with nothing to test. The
    // answer must name the file and the 14.
    QTest::newRow("more folds than objects")
        << QStringList{"kfold", "15"} << weather << ".txt" << QStringList{"weather.dat", "14"};
    QTest::newRow("one fold") << QStringList{"kfold", "1"} << weather << ".txt"
                              << QStringList{"from 2"};
    QTest::newRow("rate above 1") << QStringList{"split", "1.500"} << weather << ".txt"
                                  << QStringList{"1.500", "from 0 to 1"};
    QTest::newRow("negative rate")
        << QStringList{"split", "-0.200"} << weather << ".txt" << QStringList{"-0.200"};
    QTest::newRow("missing file") << QStringList{"loo"} << QByteArray() << ".txt"
                                  << QStringList{"weather.dat"};
    QTest::newRow("malformed object")
        << QStringList{"kfold", "3"} << broken << ".txt" << QStringList{"weather.dat", "line 22"};
    QTest::newRow("tellme on a missing file")
        << QStringList{"tellme"} << QByteArray() << ".nfo" << QStringList{"weather.dat"};
    QTest::newRow("tellme on a malformed file")
        << QStringList{"tellme"} << broken << ".nfo" << QStringList{"line 22"};
    // A name that is a directory opens but cannot be read.
    QTest::newRow("tellme on a directory") << QStringList{"tellme"} << QByteArray(directoryMark)
                                           << ".nfo" << QStringList{"weather.dat"};
    QTest::newRow("split of a directory")
        << QStringList{"split", "0.500"} << QByteArray(directoryMark) << ".txt"
        << QStringList{"weather.dat"};
}

void TestPeltrix::badInput()
{
    QFETCH(QStringList, command);
    QFETCH(QByteArray, data);
    QFETCH(QString, report);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("weather"));
    QVERIFY(makeInput(base + ".dat", data));
    // Plants an old report that holds both closing lines. If a failed run left it in place, it
    // would read like a finished one, so the checks below require those lines to be gone.
    QVERIFY(writeFile(base + report, "End of partition process\r\nEnd of data information\r\n"));
    // tellme stands before the data name, the other commands after it: tellme BASE, but BASE kfold
    // 15.
    const QStringList arguments = command.first() == QLatin1String("tellme")
                                      ? QStringList{command.first(), base}
                                      : QStringList{base} + command;
    const ToolOutcome outcome = peltrix(arguments, dir.path());
    // Bad data, unlike a wrong command line, is found after the connection is made, so the error
    // must reach the caller in the answer as well as in the report file.
    QVERIFY(outcome.connected);
    QVERIFY(!outcome.crashed);
    QVERIFY(outcome.exitCode != 0);
    for (const QString &part : expected)
        QVERIFY2(outcome.text.contains(part.toLatin1()), outcome.text.constData());
    const QByteArray written = readFile(base + report);
    QVERIFY(written.contains("Error"));
    QVERIFY(!written.contains("End of partition process"));
    QVERIFY(!written.contains("End of data information"));
    // The pattern covers the _fold, _loo and _split outputs but not weather.dat or the report, so
    // even one training or testing file left by the failed run is caught.
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("weather_*")}, QDir::Files), QStringList{});
    QVERIFY(leftoverTemporaries(dir.path()).isEmpty());
}

QTEST_GUILESS_MAIN(TestPeltrix)
#include "tst_peltrix.moc"
