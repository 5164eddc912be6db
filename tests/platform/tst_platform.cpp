#include "platform/FileIo.h"
#include "platform/ProcessStart.h"
#include "platform/TextCodec.h"
#include "platform/Ui.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {} // namespace

class TestPlatform : public QObject
{
    Q_OBJECT

private slots:
    void fileFilter_data();
    void fileFilter();
    void readWholeFile_data();
    void readWholeFile();
    void readMissingFile();
    void saveReplacesWholeContent_data();
    void saveReplacesWholeContent();
    void saveNeverCreatesMissingFile();
    void failedWriteLeavesOldFileWhole_data();
    void failedWriteLeavesOldFileWhole();
    void commandLineArguments_data();
    void commandLineArguments();
    void textRoundTrip_data();
    void textRoundTrip();
};

void TestPlatform::fileFilter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("qtFilter");
    QTest::newRow("data file") << "Data file (*.dat)|*.dat||"
                               << "Data file (*.dat)";
    QTest::newRow("program") << "KOVA executable engine (kova.exe)|kova.exe||"
                             << "KOVA executable engine (kova.exe)";
    QTest::newRow("name without patterns") << "Rules|*.rul||"
                                           << "Rules (*.rul)";
    QTest::newRow("two entries, two patterns") << "Data (*.dat)|*.dat|Text|*.txt;*.nfo||"
                                               << "Data (*.dat);;Text (*.txt *.nfo)";
}

void TestPlatform::fileFilter()
{
    QFETCH(QString, filter);
    QTEST(toQtFileFilter(filter), "qtFilter");
}

void TestPlatform::readWholeFile_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::newRow("empty") << qsizetype(0);
    QTest::newRow("one byte") << qsizetype(1);
    QTest::newRow("one full block") << qsizetype(50000);
    QTest::newRow("two full blocks") << qsizetype(100000);
    QTest::newRow("short last block") << qsizetype(120001);
}

void TestPlatform::readWholeFile()
{
    QFETCH(qsizetype, size);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file.dat"));
    writeTestFile(path, bytePattern(size));

    const FileIo::ReadResult result = FileIo::readWholeFile(path);

    QCOMPARE(result.status, FileIo::ReadStatus::Ok);
    QCOMPARE(result.data, bytePattern(size));
}

void TestPlatform::readMissingFile()
{
    QTemporaryDir dir;
    QCOMPARE(FileIo::readWholeFile(dir.filePath(QStringLiteral("none"))).status,
             FileIo::ReadStatus::OpenFailed);
}

void TestPlatform::saveReplacesWholeContent_data()
{
    QTest::addColumn<qsizetype>("oldSize");
    QTest::addColumn<qsizetype>("newSize");
    QTest::newRow("shorter leaves no tail") << qsizetype(120001) << qsizetype(10);
    QTest::newRow("empty text") << qsizetype(500) << qsizetype(0);
    QTest::newRow("longer, exact blocks") << qsizetype(3) << qsizetype(100000);
}

void TestPlatform::saveReplacesWholeContent()
{
    QFETCH(qsizetype, oldSize);
    QFETCH(qsizetype, newSize);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file.dat"));
    writeTestFile(path, QByteArray(oldSize, 'x'));

    QCOMPARE(FileIo::saveExistingFile(path, bytePattern(newSize)), FileIo::WriteStatus::Ok);
    QCOMPARE(testFileContent(path), bytePattern(newSize));
}

void TestPlatform::saveNeverCreatesMissingFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("missing.dat"));
    QCOMPARE(FileIo::saveExistingFile(path, "text"), FileIo::WriteStatus::OpenFailed);
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

void TestPlatform::failedWriteLeavesOldFileWhole_data()
{
    QTest::addColumn<qsizetype>("newSize");
    QTest::newRow("fails inside a block") << qsizetype(200000);
    QTest::newRow("fails when the last bytes are flushed") << qsizetype(10000);
}

void TestPlatform::failedWriteLeavesOldFileWhole()
{
    QFETCH(qsizetype, newSize);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file.dat"));
    const QByteArray old = bytePattern(2000);
    writeTestFile(path, old);

    FileIo::WriteStatus status;
    {
        FileSizeLimit limit(4096);
        status = FileIo::saveExistingFile(path, bytePattern(newSize));
    }

    QCOMPARE(status, FileIo::WriteStatus::WriteFailed);
    QCOMPARE(testFileContent(path), old);
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{"file.dat"});
}

void TestPlatform::commandLineArguments_data()
{
    QTest::addColumn<QStringList>("vector");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("plain") << QStringList{"kova", "server", "learn", "/d/train"}
                           << QStringList{"server", "learn", "/d/train"};
    QTest::newRow("quoted file arrives whole, unquoted")
        << QStringList{"kova", "server", "2703", "learn", "\"/my data/train\""}
        << QStringList{"server", "2703", "learn", "/my data/train"};
    QTest::newRow("two quoted files")
        << QStringList{"kova", "server", "recognum", "\"/a b/t\"", "\"/c d/r\""}
        << QStringList{"server", "recognum", "/a b/t", "/c d/r"};
}

void TestPlatform::commandLineArguments()
{
    QFETCH(QStringList, vector);
    QTEST(ProcessStart::commandLineArguments(vector), "arguments");
}

void TestPlatform::textRoundTrip_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("utf8");
    QTest::newRow("ascii") << QByteArray("a\r\nb") << true;
    QTest::newRow("utf-8") << QByteArray("caf\xc3\xa9") << true;
    QTest::newRow("latin-1") << QByteArray("caf\xe9 \xff\x80") << false;
    QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbf"
                                                   "data")
                                     << true;
}

void TestPlatform::textRoundTrip()
{
    QFETCH(QByteArray, bytes);
    bool asUtf8 = false;
    const QString text = TextCodec::decode(bytes, &asUtf8);
    QTEST(asUtf8, "utf8");
    QCOMPARE(TextCodec::encode(text, asUtf8), bytes);
}

QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
