// The sample data files and the converter's output, read by the front end's parameter module.

#include "params/ParameterStatements.h"
#include "params/StartingAssertions.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Gives empty bytes for a file that cannot be opened; the caller checks for that, since an empty
// text would come back unchanged too easily.
QByteArray readWhole(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What a save without a change writes.
QByteArray savedUnchanged(const QByteArray &text)
{
    // The parameters are read from the parameter part and composed into that same part, so a value
    // or a spacing that does not survive the round trip shows up as a difference in bytes.
    const DataFileParts parts = splitDataFile(text);
    return composeDataFile(parts.parameterPart, readLearningParameters(parts.parameterPart),
                           parts.bkStatements, parts.objectPart);
}

} // namespace

class TestSampleData : public QObject
{
    Q_OBJECT

private slots:
    void sampleFileReadsBackAsWritten_data();
    void sampleFileReadsBackAsWritten();
    void converterOutputReadsBackAsWritten();
};

void TestSampleData::sampleFileReadsBackAsWritten_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("objects");
    QTest::addColumn<int>("concepts");

    const QDir dir(QStringLiteral(EXAMPLES_DIR));
    // File name, number of objects and number of concepts. The name also serves as the name of the
    // row.
    const QList<std::tuple<const char *, int, int>> files{
        {"weather.dat", 14, 2}, {"weather-numeric.dat", 14, 2}, {"contact-lenses.dat", 24, 3},
        {"vote.dat", 435, 2},   {"breast-cancer.dat", 286, 2},  {"soybean.dat", 683, 19},
        {"iris.dat", 150, 3},   {"trains.dat", 10, 2}};
    for (const auto &[name, objects, concepts] : files)
        QTest::newRow(name) << dir.filePath(name) << objects << concepts;
    // Ties the table to the directory: a sample added or removed without changing the list above
    // fails here.
    QCOMPARE(dir.entryList({"*.dat"}, QDir::Files).size(), files.size());
}

void TestSampleData::sampleFileReadsBackAsWritten()
{
    QFETCH(QString, path);
    QFETCH(int, objects);
    QFETCH(int, concepts);

    const QByteArray text = readWhole(path);
    QVERIFY2(!text.isEmpty(), qPrintable(path));
    QCOMPARE(savedUnchanged(text), text);
    // Equal counts mean that no LF stands without a CR before it.
    QVERIFY(!text.contains('\n') || text.count("\r\n") == text.count('\n'));

    const DataFileParts parts = splitDataFile(text);
    QVERIFY(parts.bkStatements.isEmpty());
    QCOMPARE(parts.objectPart.count("object("), objects);
    const auto list = readConcepts(parts.parameterPart);
    QVERIFY(list.has_value());
    QCOMPARE(list->size(), concepts);
    // The descriptor name shared by all concepts: "play(X)=.yes" gives "play".
    const QByteArray classDescriptor = list->first().left(list->first().indexOf('('));
    for (const auto &conceptText : *list) {
        QVERIFY2(conceptText.startsWith(classDescriptor + "(") && conceptText.contains(")=."),
                 conceptText);
        // Objects have their identifier where the concept has X, so only the tail is looked for:
        // ")=.yes" for play(X)=.yes. A class value that no object has fails here.
        QVERIFY2(parts.objectPart.contains(conceptText.mid(conceptText.indexOf(")=."))),
                 conceptText);
    }
    QVERIFY(!readLearningParameters(parts.parameterPart).best_lef.isEmpty());

    // Each declared descriptor is offered as its literal and occurs in the objects.
    const QRegularExpression literal(
        QStringLiteral("^([a-z][a-z0-9_]*)\\([A-Z][A-Za-z0-9_]*(,[A-Z][A-Za-z0-9_]*)?\\)$"));
    for (const auto &line : readDescriptorLines(parts.parameterPart)) {
        const auto match = literal.match(QString::fromLatin1(descriptorLiteral(line)));
        QVERIFY2(match.hasMatch(), line);
        QVERIFY2(parts.objectPart.contains(match.captured(1).toLatin1() + "("), line);
    }

    // Every object is one line of facts in the notation, with its class.
    const QRegularExpression object(QStringLiteral(
        "^object\\(([a-z][a-z0-9_]*),\\[((?:[a-z][a-z0-9_]*\\([a-z][a-z0-9_]*(?:,[a-z][a-z0-9_]*)?"
        "\\)=\\.[A-Za-z0-9_.-]+,?)*)\\]\\)\\.\\r$"));
    // Splitting at LF leaves the CR on each line, which is why the pattern ends in "\r". The empty
    // piece after the last line end is skipped.
    for (const auto &line : parts.objectPart.split('\n')) {
        if (line.isEmpty())
            continue;
        const auto match = object.match(QString::fromLatin1(line));
        QVERIFY2(match.hasMatch(), line);
        // The captured identifier must also be the one in the class fact: for an object d1 of the
        // weather data the line has to contain "play(d1)=.".
        QVERIFY2(line.contains(classDescriptor + "(" + match.captured(1).toLatin1() + ")=."), line);
    }
}

void TestSampleData::converterOutputReadsBackAsWritten()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile arff(dir.filePath("w.arff"));
    QVERIFY(arff.open(QIODevice::WriteOnly));
    arff.write("@relation w\n@attribute a {x,y}\n@attribute n numeric\n@attribute c {p,q}\n"
               "@data\nx,1,p\ny,?,q\n");
    arff.close();

    // The option sets run from no criteria at all to several in one statement, since each changes
    // which parameter statements the output holds and so what has to survive the round trip.
    for (const QStringList &options :
         {QStringList{}, QStringList{"--best-lef", "poscov,max,0.5"},
          QStringList{"--ps-lef", "negcov,min,0.0", "--verbosity", "off,off,on,off,on"},
          QStringList{"--best-lef", "poscov,max,0.0", "--best-lef", "numlet,min,1.", "--ps-lef",
                      "perneg,min,0.0", "--recursion", "off", "--consistent", "0"}}) {
        QProcess process;
        process.start(QStringLiteral(ARFF2DAT_PATH),
                      options + QStringList{"-q", "-o", "-", dir.filePath("w.arff")});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 0);
        const QByteArray text = process.readAllStandardOutput();
        QVERIFY(text.startsWith("concept_list("));
        // The converter's own layout must be what a save produces, or opening and saving its
        // output would alter the file.
        QCOMPARE(savedUnchanged(text), text);
    }
}

QTEST_GUILESS_MAIN(TestSampleData)
#include "tst_sample_data.moc"
