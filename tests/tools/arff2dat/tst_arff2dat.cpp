// Runs the real arff2dat program on small ARFF files in a temporary directory.

#include "params/StartingAssertions.h"
#include "toollink/TaskMonitor.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// What one converter run gave. When the program does not start, runs too long or crashes, exitCode
// stays -1 and both texts stay empty, so a comparison with an expected exit code of 0, 1 or 2
// fails.
struct Run
{
    int exitCode = -1;
    QByteArray output; // standard output
    QByteArray errors; // standard error
};

// Splits at LF and drops one trailing CR, so the same expectations serve for CR LF and for LF
// output. The lines keep their order in the text.
QList<QByteArray> linesStartingWith(const QByteArray &text, const QByteArray &prefix)
{
    QList<QByteArray> result;
    for (const auto &line : text.split('\n')) {
        if (line.startsWith(prefix))
            result.append(line.endsWith('\r') ? line.chopped(1) : line);
    }
    return result;
}

} // namespace

class TestArff2Dat : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before each test function and before each data row, so no row sees
    // files left by another.
    void init();

    void convertsNominalNumericAndMissingValues();
    void writesLearningParameters();
    // Qt Test pairs a function with the one of the same name ending in _data: the latter fills a
    // table, and the test then runs once for each row, fetching the columns by name.
    void choosesTheClassAttribute_data();
    void choosesTheClassAttribute();
    void makesNamesTheFrontEndReadsSafely();
    void rejectsBadInput_data();
    void rejectsBadInput();
    void rejectsBadOptions_data();
    void rejectsBadOptions();
    void replacesAnExistingFileOnlyWhenForced();

private:
    QString writeFixture(const QString &name, const QByteArray &text);
    Run convert(const QStringList &arguments);
    QByteArray readFile(const QString &name);

    // Replaced in init(); giving up the old QTemporaryDir deletes that directory with its files.
    // The helpers below resolve names against it, so they need init() to have run.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Four attributes and four rows with quoted names and values, keywords in both cases, comments on
// their own lines and after a declaration, "?" for missing values, and numbers with a plus sign,
// without a leading zero and with an exponent. The last attribute, play, is the class unless an
// option chooses another.
static const QByteArray weatherArff = "% The weather data, with a comment\r\n"
                                      "@relation 'weather test'\r\n"
                                      "\r\n"
                                      "@attribute outlook {sunny, overcast, 'rainy'}\r\n"
                                      "@ATTRIBUTE 'air temp' REAL\r\n"
                                      "@attribute windy {TRUE,FALSE} % a trailing comment\r\n"
                                      "@attribute play {yes,no}\r\n"
                                      "@data\r\n"
                                      "sunny, 85, FALSE, no\r\n"
                                      "% a comment among the rows\r\n"
                                      "'overcast',+.5,?,yes\r\n"
                                      "rainy,?,TRUE,?\r\n"
                                      "?, -1.25e+2, FALSE, yes\r\n";

void TestArff2Dat::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Ends the whole test program on failure: QVERIFY returns without a value, so it cannot be used in
// a function that returns the path.
QString TestArff2Dat::writeFixture(const QString &name, const QByteArray &text)
{
    const QString path = m_dir->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        qFatal("cannot write the fixture %s", qPrintable(path));
    return path;
}

// Runs the converter inside the temporary directory, so arguments and default output names can be
// plain file names. The limit is 30 seconds.
Run TestArff2Dat::convert(const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(m_dir->path());
    process.start(QStringLiteral(ARFF2DAT_PATH), arguments);
    Run run;
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    // QProcess has collected both streams while waiting, so they can still be read after the exit.
    run.output = process.readAllStandardOutput();
    run.errors = process.readAllStandardError();
    return run;
}

// A missing file reads as empty bytes, so a comparison with expected text fails instead of needing
// its own check.
QByteArray TestArff2Dat::readFile(const QString &name)
{
    QFile file(m_dir->filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestArff2Dat::convertsNominalNumericAndMissingValues()
{
    writeFixture("weather.arff", weatherArff);
    const Run run = convert({"weather.arff"});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.errors.contains("4 objects, 3 descriptors, 2 concepts"), run.errors);
    // The class attribute becomes the concept list and the other three become descriptors, with
    // "air temp" written as air_temp. In the objects "+.5" becomes 0.5 and "-1.25e+2" becomes
    // -1.25e2, while a "?" leaves its fact out. So o3, whose temperature and class are both
    // missing, keeps only two facts but still counts among the 4 objects.
    const QByteArray expected =
        "concept_list([play(X)=.yes,play(X)=.no]).\r\n"
        "\r\n"
        "descriptor(outlook(X), object, nominal).\r\n"
        "descriptor(air_temp(X), object, numeric).\r\n"
        "descriptor(windy(X), object, nominal).\r\n"
        "\r\n"
        "maxstar(5).\r\n"
        "consistent(1).\r\n"
        "max_ps(15).\r\n"
        "\r\n"
        "verbosity(on,on,on,on,on).\r\n"
        "\r\n"
        "recursion(on).\r\n"
        "\r\n"
        "object(o1,[outlook(o1)=.sunny,air_temp(o1)=.85,windy(o1)=.FALSE,play(o1)=.no]).\r\n"
        "object(o2,[outlook(o2)=.overcast,air_temp(o2)=.0.5,play(o2)=.yes]).\r\n"
        "object(o3,[outlook(o3)=.rainy,windy(o3)=.TRUE]).\r\n"
        "object(o4,[air_temp(o4)=.-1.25e2,windy(o4)=.FALSE,play(o4)=.yes]).\r\n";
    QCOMPARE(readFile("weather.dat"), expected);

    // LF line ends on request, to standard output.
    const Run lf = convert({"--lf", "-o", "-", "weather.arff"});
    QCOMPARE(lf.exitCode, 0);
    QByteArray expectedLf = expected;
    // replace() changes the array in place and returns it, hence the copy of the constant text.
    // The whole output must match, so nothing but the converted file may go to standard output.
    QCOMPARE(lf.output, expectedLf.replace("\r\n", "\n"));
}

void TestArff2Dat::writesLearningParameters()
{
    writeFixture("weather.arff", weatherArff);
    // A repeated --best-lef adds a criterion in the order given: the two here become one best_lef
    // statement with two entries. Every default that the previous test sees is replaced by another
    // value.
    const Run run = convert({"--maxstar",    "10",
                             "--consistent", "0",
                             "--max-ps",     "20",
                             "--verbosity",  "off,on,off,on,off",
                             "--recursion",  "off",
                             "--best-lef",   "poscov,max,0.0",
                             "--best-lef",   "negcov,min,1.",
                             "--ps-lef",     "numlet,min,0.25",
                             "--prefix",     "d",
                             "-o",           "out.dat",
                             "weather.arff"});
    QCOMPARE(run.exitCode, 0);
    const QByteArray text = readFile("out.dat");
    // The block runs without a gap from the last descriptor to the first object, so it checks the
    // order of the statements and the blank lines between them as well as the values. The object
    // name d1 comes from the prefix "d".
    const QByteArray block = "descriptor(windy(X), object, nominal).\r\n"
                             "\r\n"
                             "best_lef([[poscov,max,0.0],[negcov,min,1.]]).\r\n"
                             "ps_lef([[numlet,min,0.25]]).\r\n"
                             "\r\n"
                             "maxstar(10).\r\n"
                             "consistent(0).\r\n"
                             "max_ps(20).\r\n"
                             "\r\n"
                             "verbosity(off,on,off,on,off).\r\n"
                             "\r\n"
                             "recursion(off).\r\n"
                             "\r\n"
                             "object(d1,[outlook(d1)=.sunny,";
    QVERIFY2(text.contains(block), text);
}

void TestArff2Dat::choosesTheClassAttribute_data()
{
    // conceptList is the complete line expected. absentDescriptor is text that must not occur
    // anywhere in the output, because the class attribute is not declared as a descriptor too.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("conceptList");
    QTest::addColumn<QByteArray>("absentDescriptor");

    QTest::newRow("last by default")
        << QStringList{} << QByteArray("concept_list([play(X)=.yes,play(X)=.no]).")
        << QByteArray("descriptor(play(");
    QTest::newRow("by name") << QStringList{"--class", "outlook"}
                             << QByteArray("concept_list([outlook(X)=.sunny,outlook(X)=.overcast,"
                                           "outlook(X)=.rainy]).")
                             << QByteArray("descriptor(outlook(");
    // Positions count from 1: outlook, air temp, windy, so 3 means windy.
    QTest::newRow("by position") << QStringList{"-c", "3"}
                                 << QByteArray("concept_list([windy(X)=.TRUE,windy(X)=.FALSE]).")
                                 << QByteArray("descriptor(windy(");
    // With play ignored, windy is the last attribute left and becomes the class. Ignored
    // attributes are named as in the ARFF file, "air temp", but the check looks for the written
    // form, air_temp.
    QTest::newRow("last one not left out")
        << QStringList{"--ignore", "play", "-i", "air temp"}
        << QByteArray("concept_list([windy(X)=.TRUE,windy(X)=.FALSE]).") << QByteArray("air_temp");
}

void TestArff2Dat::choosesTheClassAttribute()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, conceptList);
    QFETCH(QByteArray, absentDescriptor);

    writeFixture("weather.arff", weatherArff);
    const Run run = convert(options + QStringList{"-o", "-", "weather.arff"});
    QCOMPARE(run.exitCode, 0);
    // Comparing with a list of one also rejects a second concept_list line.
    QCOMPARE(linesStartingWith(run.output, "concept_list("), QList<QByteArray>{conceptList});
    QVERIFY(!run.output.contains(absentDescriptor));
    // The expected line holds one "(X)=." for each concept, 2 for play and 3 for outlook, and
    // TaskMonitor must count the same number in the whole output.
    QCOMPARE(TaskMonitor::conceptsInText(run.output), int(conceptList.count("(X)=.")));
}

// Names that would collide, end in a statement keyword, hold "starting_" or characters the
// notation has no room for must come out as tokens the front end reads back as they were meant.
void TestArff2Dat::makesNamesTheFrontEndReadsSafely()
{
    // 'Feed-BK' and feed_bk become the same name once lower-cased with "-" as "_", and 'a b' and
    // 'a/b' clash in the same way. This input has LF line ends, unlike the weather data.
    writeFixture("names.arff", "@relation names\n"
                               "@attribute 'Feed-BK' {a,b}\n"
                               "@attribute feed_bk {a,b}\n"
                               "@attribute object {a,b}\n"
                               "@attribute 'starting_point' numeric\n"
                               "@attribute 2nd {'a b','a/b','<=50','>50','x&y'}\n"
                               "@attribute Class {'Good, Fine','starting_x','_B'}\n"
                               "@data\n"
                               "a,b,a,1,'a b','Good, Fine'\n"
                               "b,a,b,2,'a/b',starting_x\n"
                               "a,a,a,3,'<=50',_B\n"
                               "b,b,b,4,'>50','Good, Fine'\n");
    const Run run = convert({"-o", "-", "names.arff"});
    QCOMPARE(run.exitCode, 0);
    const QByteArray &text = run.output;
    // A plain "feed_bk(X)" would contain "bk(", which reads like the start of a bk statement. The
    // underscore added at the end, "feed_bk_(X)", breaks that up.
    QVERIFY2(!text.contains("bk("), text);
    QVERIFY2(!text.contains("starting_"), text);
    // The comma inside 'Good, Fine' belongs to the value, so there are three concepts, not four.
    QCOMPARE(TaskMonitor::conceptsInText(text), 3);
    QCOMPARE(linesStartingWith(text, "concept_list("),
             QList<QByteArray>{"concept_list([class(X)=.Good_Fine,class(X)=.start_x,"
                               "class(X)=.B])."});

    // The literals are taken with descriptorLiteral rather than cut out here, so the check covers
    // how the names are read back and not just how they are written.
    QList<QByteArray> literals;
    for (const auto &line : linesStartingWith(text, "descriptor("))
        literals.append(descriptorLiteral(line));
    // The first of two clashing names stays as it is and the later one gets "_2": feed_bk_ is
    // taken, so the second becomes feed_bk__2. A name starting with a digit gets "a_" in front,
    // which makes 2nd into a_2nd.
    QCOMPARE(literals, (QList<QByteArray>{"feed_bk_(X)", "feed_bk__2(X)", "object_(X)",
                                          "start_point(X)", "a_2nd(X)"}));
    // 'a b' comes first and becomes a_b, so 'a/b' has to take a_b_2. The signs are spelled out,
    // since '<=50' and '>50' would otherwise both shrink to 50.
    QVERIFY2(text.contains("a_2nd(o1)=.a_b,"), text);
    QVERIFY2(text.contains("a_2nd(o2)=.a_b_2,"), text);
    QVERIFY2(text.contains("a_2nd(o3)=.lteq50,"), text);
    QVERIFY2(text.contains("a_2nd(o4)=.gt50,"), text);
    QVERIFY2(run.errors.contains("\"a/b\" of \"2nd\" is written as a_b_2"), run.errors);

    // Every fact token is one the notation allows.
    const QRegularExpression fact(
        QStringLiteral("^[a-z][a-z0-9_]*\\(o[0-9]+\\)=\\.[A-Za-z0-9_-]+$"));
    for (const auto &line : linesStartingWith(text, "object(")) {
        // Takes what lies between "[" and the closing "]).", which is exactly three characters
        // because linesStartingWith has removed the CR. A comma left inside a value would split it
        // into pieces that fail the pattern.
        const QByteArray inner = line.mid(line.indexOf('[') + 1).chopped(3);
        for (const auto &item : inner.split(','))
            QVERIFY2(fact.match(QString::fromLatin1(item)).hasMatch(), item);
    }
}

void TestArff2Dat::rejectsBadInput_data()
{
    QTest::addColumn<QByteArray>("arff");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("message");

    const QByteArray header = "@relation r\n@attribute a {x,y}\n@attribute n numeric\n"
                              "@attribute c {p,q}\n@data\n";
    QTest::newRow("sparse row") << header + "x,1,p\n{0 y,2 q}\n"
                                << QStringList{} << QByteArray("in.arff:7: sparse data rows");
    QTest::newRow("undeclared value")
        << header + "x,1,p\nz,2,q\n"
        << QStringList{} << QByteArray("in.arff:7: \"z\" is not a declared value");
    QTest::newRow("too few values")
        << header + "x,1\n"
        << QStringList{} << QByteArray("in.arff:6: the row has 2 values");
    QTest::newRow("not a number") << header + "x,1,p\nx,12a,q\n"
                                  << QStringList{}
                                  << QByteArray("in.arff:7: \"12a\" is not a number");
    QTest::newRow("point without digits")
        << header + "x,.,p\n"
        << QStringList{} << QByteArray("in.arff:6: \".\" is not a number");
    QTest::newRow("open quote") << header + "'x,1,p\n"
                                << QStringList{} << QByteArray("in.arff:6: a quote is not closed");
    QTest::newRow("no data section") << QByteArray("@relation r\n@attribute a {x,y}\n")
                                     << QStringList{} << QByteArray("no @data section");
    QTest::newRow("string attribute")
        << QByteArray("@relation r\n@attribute s string\n@attribute c {p,q}\n@data\n'a b',p\n")
        << QStringList{} << QByteArray("in.arff:2: attribute \"s\" has the type \"string\"");
    QTest::newRow("numeric class") << header + "x,1,p\n"
                                   << QStringList{"--class", "n"}
                                   << QByteArray("in.arff:3: the class attribute \"n\" is not "
                                                 "nominal");
    QTest::newRow("unknown class")
        << header + "x,1,p\n"
        << QStringList{"--class", "z"} << QByteArray("class attribute \"z\" is neither");
    QTest::newRow("relational")
        << QByteArray("@relation r\n@attribute b relational\n@attribute c {p}\n@end b\n@data\n")
        << QStringList{} << QByteArray("in.arff:2: relational attributes are not supported");
    QTest::newRow("unknown header line") << QByteArray("@relation r\nhello\n") << QStringList{}
                                         << QByteArray("in.arff:2: expected @relation");
}

// A bad file gives a message naming file and line, exit code 1 and no output file at all.
void TestArff2Dat::rejectsBadInput()
{
    QFETCH(QByteArray, arff);
    QFETCH(QStringList, options);
    QFETCH(QByteArray, message);

    writeFixture("in.arff", arff);
    const Run run = convert(options + QStringList{"in.arff"});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errors.contains(message), run.errors);
    // The directory must still hold the input alone: neither in.dat, the default output name, nor
    // a partly written file under some other name.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"in.arff"});
}

void TestArff2Dat::rejectsBadOptions_data()
{
    // The exit code tells two kinds of failure apart: 2 for a command line that cannot be used, 1
    // for a file that cannot be opened.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("no input") << QStringList{} << 2 << QByteArray("no input file");
    QTest::newRow("missing input")
        << QStringList{"none.arff"} << 1 << QByteArray("none.arff: cannot be opened for reading");
    QTest::newRow("unknown option")
        << QStringList{"--fast", "w.arff"} << 2 << QByteArray("unknown option --fast");
    QTest::newRow("maxstar zero") << QStringList{"--maxstar", "0", "w.arff"} << 2
                                  << QByteArray("--maxstar needs a whole number");
    QTest::newRow("verbosity short") << QStringList{"--verbosity", "on,on", "w.arff"} << 2
                                     << QByteArray("--verbosity needs five on/off flags");
    QTest::newRow("criterion name") << QStringList{"--best-lef", "speed,max,0.1", "w.arff"} << 2
                                    << QByteArray("--best-lef needs NAME,GOAL,TOL");
    QTest::newRow("tolerance above one") << QStringList{"--ps-lef", "poscov,max,1.5", "w.arff"} << 2
                                         << QByteArray("--ps-lef needs NAME,GOAL,TOL");
    // The option stands last, so no argument follows that could be its value.
    QTest::newRow("value missing")
        << QStringList{"w.arff", "--class"} << 2 << QByteArray("--class needs a value");
    QTest::newRow("bad prefix") << QStringList{"--prefix", "Obj", "w.arff"} << 2
                                << QByteArray("--prefix needs a lower-case letter");
}

void TestArff2Dat::rejectsBadOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, message);

    writeFixture("w.arff", weatherArff);
    const Run run = convert(arguments);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.errors.contains(message), run.errors);
    // w.dat is where the output of w.arff goes by default, so it would exist if the converter had
    // gone on in spite of the bad option.
    QVERIFY(!QFile::exists(m_dir->filePath("w.dat")));
}

void TestArff2Dat::replacesAnExistingFileOnlyWhenForced()
{
    writeFixture("weather.arff", weatherArff);
    writeFixture("weather.dat", "my own notes\r\n");
    const Run refused = convert({"weather.arff"});
    // Refusing is a failure with exit code 1, and the file already there must keep its bytes.
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.errors.contains("weather.dat: exists already; use --force"), refused.errors);
    QCOMPARE(readFile("weather.dat"), QByteArray("my own notes\r\n"));

    const Run forced = convert({"--force", "weather.arff"});
    QCOMPARE(forced.exitCode, 0);
    QVERIFY(readFile("weather.dat").startsWith("concept_list([play(X)=.yes,play(X)=.no])."));
    // Replacing the file leaves neither a backup nor a temporary file beside it.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files),
             (QStringList{"weather.arff", "weather.dat"}));
}

QTEST_GUILESS_MAIN(TestArff2Dat)
#include "tst_arff2dat.moc"
