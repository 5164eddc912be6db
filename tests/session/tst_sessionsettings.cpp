/*
 * Checks how SessionSettings reads and writes its configuration file and how it derives file names
 * from the data file. Most tests point startDirectory at a temporary folder, call readConfig,
 * change fields, call writeConfig and compare the file byte for byte. readConfig comes first
 * because it creates a missing file, while writeConfig refuses to. The ScriptedUi object is never
 * handed to the settings, yet it collects the messages they raise, so it has to be alive during
 * the calls. The failure tests use permissions, size limits and a full disk to show that old data
 * and values survive.
 */
#include "platform/FileIo.h"
#include "platform/FileName.h"
#include "platform/FileSystem.h"
#include "session/SessionSettings.h"
#include "support/ScriptedUi.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

SessionSettings sessionSettings;

class TestSessionSettings : public QObject
{
    Q_OBJECT

private slots:
    void constructionDefaults();
    void readConfig_data();
    void readConfig();
    void writeConfigExactText();
    void configKeepsTheBytesOfItsPaths();
    void writeConfigAfterShorterPathLeavesNoTail();
    void writeConfigDoesNotRecreateDeletedFile();
    void writeConfigSavesWriteOnlyFile_data();
    void writeConfigSavesWriteOnlyFile();
    void failedWriteConfigKeepsOldFile_data();
    void failedWriteConfigKeepsOldFile();
    void unreadableConfigReportsAndKeepsValues();
    void toolFileArgument_data();
    void toolFileArgument();
    void resultNames_data();
    void resultNames();
};

void TestSessionSettings::constructionDefaults()
{
    const SessionSettings s;
    QCOMPARE(s.kovaPort, 2702);
    QCOMPARE(s.peltrixPort, 0);
    QVERIFY(s.kovaPath.isEmpty() && s.peltrixPath.isEmpty() && s.dataFile.isEmpty());
}

// Lines are told apart by content, not by position. The first number goes to kovaPort and later
// ones to peltrixPort; a path is recognised by the program name in it.
void TestSessionSettings::readConfig_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("kovaPath");
    QTest::addColumn<int>("kovaPort");
    QTest::addColumn<QString>("peltrixPath");
    QTest::addColumn<int>("peltrixPort");

    QTest::newRow("no file keeps the defaults") << false << QByteArray() << "" << 2702 << "" << 0;
    // Once a file could be read, a port it does not give becomes -1, whereas a missing file leaves
    // 2702 and 0.
    QTest::newRow("empty file") << true << QByteArray() << "" << -1 << "" << -1;
    QTest::newRow("normal order") << true << QByteArray("/k/kova.exe\n2702\n/p/peltrix.exe\n2703")
                                  << "/k/kova.exe" << 2702 << "/p/peltrix.exe" << 2703;
    QTest::newRow("paths found by content")
        << true << QByteArray("/p/peltrix.exe\n/k/kova.exe\n2702\n2703") << "/k/kova.exe" << 2702
        << "/p/peltrix.exe" << 2703;
    // -1 is what writeConfig puts down for a missing port, so it is passed over and 5000 counts as
    // the first number.
    QTest::newRow("-1 is no number") << true << QByteArray("-1\n5000") << "" << 5000 << "" << -1;
    // A number counts only in its plain form: a plus sign, a leading zero or a blank on either
    // side makes the line no number. Here 7 therefore becomes the first one.
    QTest::newRow("plus sign") << true << QByteArray("+2702\n7") << "" << 7 << "" << -1;
    QTest::newRow("leading zero") << true << QByteArray("02702") << "" << -1 << "" << -1;
    QTest::newRow("leading blank") << true << QByteArray(" 2702") << "" << -1 << "" << -1;
    QTest::newRow("trailing blank") << true << QByteArray("2702 ") << "" << -1 << "" << -1;
    // Apart from -1, negative numbers are accepted as they are.
    QTest::newRow("negative port") << true << QByteArray("-5\n3") << "" << -5 << "" << 3;
    // Only the last line, which has no line end, is a number: it is the first one seen.
    QTest::newRow("CR LF file") << true
                                << QByteArray("/k/kova.exe\r\n2702\r\n/p/peltrix.exe\r\n2703")
                                << "/k/kova.exe\r" << 2703 << "/p/peltrix.exe\r" << -1;
    // The program name is matched without regard to case, and the path keeps its capitals.
    QTest::newRow("path in capitals")
        << true << QByteArray("/K/KOVA.EXE\n2702") << "/K/KOVA.EXE" << 2702 << "" << -1;
    // 1 fills the first port, 2 the second, and 3 then replaces 2.
    QTest::newRow("third number overwrites the second")
        << true << QByteArray("1\n2\n3") << "" << 1 << "" << 3;
    QTest::newRow("later path wins")
        << true << QByteArray("/a/kova.exe\n/b/kova.exe") << "/b/kova.exe" << -1 << "" << -1;
    // The empty piece after the line feed is neither a path nor a number.
    QTest::newRow("trailing line feed") << true << QByteArray("2702\n") << "" << 2702 << "" << -1;
}

void TestSessionSettings::readConfig()
{
    QFETCH(bool, fileExists);
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    ScriptedUi ui;
    SessionSettings s;
    s.startDirectory = dir.path();
    // The doubled slash is part of the expected name; the system treats it as one.
    const QString name = dir.path() + QStringLiteral("//ondrel.cfg");
    QCOMPARE(s.configFileName(), name);
    if (fileExists) {
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    s.readConfig();

    QVERIFY(ui.messages.isEmpty());
    // In the row without a file this shows that reading has created one. Its content is empty
    // there, so the size check expects 0; in the other rows it shows that reading has not altered
    // the length.
    QVERIFY(QFileInfo::exists(name));
    QCOMPARE(QFileInfo(name).size(), qint64(content.size()));
    QTEST(s.kovaPath, "kovaPath");
    // QTEST looks the column up by the exact type of the value, and the column holds an int.
    QTEST(int(s.kovaPort), "kovaPort");
    QTEST(s.peltrixPath, "peltrixPath");
    QTEST(int(s.peltrixPort), "peltrixPort");
}

void TestSessionSettings::writeConfigExactText()
{
    QTemporaryDir dir;
    ScriptedUi ui;
    SessionSettings s;
    s.startDirectory = dir.path();
    // Creates the file, without which writeConfig would only report an error.
    s.readConfig();
    s.kovaPath = QStringLiteral("/opt/kova/kova.exe");
    s.kovaPort = 2702;
    s.peltrixPath = QStringLiteral("/opt/px/peltrix.exe");
    s.peltrixPort = -1;
    s.writeConfig();

    QFile file(s.configFileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Four lines in a fixed order, with no line feed after the last; a missing port is written as
    // -1.
    QCOMPARE(file.readAll(), QByteArray("/opt/kova/kova.exe\n2702\n/opt/px/peltrix.exe\n-1"));
    QVERIFY(ui.messages.isEmpty());

    // A fresh object, so that the values can only come from the file.
    SessionSettings back;
    back.startDirectory = dir.path();
    back.readConfig();
    QCOMPARE(back.kovaPath, s.kovaPath);
    QCOMPARE(back.peltrixPort, -1); // a written -1 reads back as missing
}

// Paths and a start directory whose names hold bytes that are not UTF-8, beside UTF-8 ones: read
// and written back, every byte stays.
void TestSessionSettings::configKeepsTheBytesOfItsPaths()
{
    QTemporaryDir dir;
    ScriptedUi ui;
    const QString start = dir.path() + FileName::fromNative("/w\xe9rk \xff");
    QVERIFY(FileSystem::makePath(start));
    const QByteArray text = "/t\xe9/kova.exe\n2702\n/caf\xc3\xa9 \xff/peltrix.exe\n2703";
    QVERIFY(FileIo::writeFile(start + QStringLiteral("//ondrel.cfg"), text));
    SessionSettings s;
    s.startDirectory = start;
    s.readConfig();
    QVERIFY(ui.messages.isEmpty());
    QCOMPARE(s.kovaPath, FileName::fromNative("/t\xe9/kova.exe"));
    // Only the display form loses anything: the valid pair shows as one letter and the stray byte
    // as the replacement character, while the path itself keeps both.
    QCOMPARE(FileName::display(s.peltrixPath), QStringLiteral("/caf\u00e9 \uFFFD/peltrix.exe"));
    // A changed port proves that the file was really written again and not just left alone.
    s.kovaPort = 2704;
    s.writeConfig();
    QCOMPARE(FileIo::readWholeFile(s.configFileName()).data,
             QByteArray("/t\xe9/kova.exe\n2704\n/caf\xc3\xa9 \xff/peltrix.exe\n2703"));
    removeTree(start);
}

// The second text is shorter than the first, so writing over the old one without cutting it off
// would leave its end behind.
void TestSessionSettings::writeConfigAfterShorterPathLeavesNoTail()
{
    QTemporaryDir dir;
    ScriptedUi ui;
    SessionSettings s;
    s.startDirectory = dir.path();
    s.readConfig();
    s.kovaPath = QStringLiteral("/a/very/long/directory/name/kova.exe");
    s.peltrixPath = QStringLiteral("/another/long/directory/peltrix.exe");
    s.peltrixPort = 2703;
    s.writeConfig();
    s.kovaPath = QStringLiteral("/k/kova.exe");
    s.peltrixPath.clear();
    s.writeConfig();

    QFile file(s.configFileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The cleared path still takes up a line, hence the two line feeds in a row. 2702 is the
    // default, kept because readConfig found no file.
    QCOMPARE(file.readAll(), QByteArray("/k/kova.exe\n2702\n\n2703"));
}

void TestSessionSettings::writeConfigDoesNotRecreateDeletedFile()
{
    QTemporaryDir dir;
    ScriptedUi ui;
    SessionSettings s;
    s.startDirectory = dir.path();
    s.readConfig();
    // Removed after readConfig has made it, so that only writeConfig could bring it back.
    QVERIFY(QFile::remove(s.configFileName()));
    s.kovaPath = QStringLiteral("/k/kova.exe");

    s.writeConfig();

    QVERIFY(!QFileInfo::exists(s.configFileName()));
    QCOMPARE(ui.texts(), QStringList{"An error has occurred while opening the file!"});
    QCOMPARE(ui.messages.first().caption, QStringLiteral("ERROR MESSAGE:"));
    QCOMPARE(ui.messages.first().icon, Ui::Icon::Error);
    QCOMPARE(ui.messages.first().owner, nullptr);
    // The failed write leaves the value in memory as the caller set it.
    QCOMPARE(s.kovaPath, QStringLiteral("/k/kova.exe"));
}

// Both ways of saving are covered: with a writable folder a new file can take the old one's place,
// otherwise the existing file has to be overwritten.
void TestSessionSettings::writeConfigSavesWriteOnlyFile_data()
{
    QTest::addColumn<bool>("writableDirectory");
    QTest::newRow("replaced") << true;
    QTest::newRow("in place") << false;
}

void TestSessionSettings::writeConfigSavesWriteOnlyFile()
{
    QFETCH(bool, writableDirectory);
    QTemporaryDir dir;
    ScriptedUi ui;
    SessionSettings s;
    s.startDirectory = dir.path();
    s.readConfig();
    const QByteArray name = QFile::encodeName(s.configFileName());
    // Its owner may write the file but not read it, so saving must not depend on reading the old
    // content.
    QCOMPARE(chmod(name.constData(), 0200), 0);
    // The file and its folder change hands because permission bits do not hold root back; the
    // write below has to happen as their ordinary owner.
    giveToOrdinaryUser(s.configFileName());
    giveToOrdinaryUser(dir.path());
    // Without write permission on the folder, no new file can be made beside the old one.
    if (!writableDirectory)
        QCOMPARE(chmod(QFile::encodeName(dir.path()).constData(), 0555), 0);
    s.kovaPath = QStringLiteral("/k/kova.exe");

    {
        // Lasts only to the end of this block, so the checks afterwards run as the user who
        // started the test.
        OrdinaryUser user;
        if (!user.isActing())
            QSKIP("root cannot act as an ordinary user here");
        s.writeConfig();
    }

    // Write permission has to return before the temporary folder can be emptied.
    QCOMPARE(chmod(QFile::encodeName(dir.path()).constData(), 0700), 0);
    QCOMPARE(ui.texts(), QStringList());
    struct stat status = {};
    QCOMPARE(stat(name.constData(), &status), 0);
    // The saved file must still be write-only, also when a new file has replaced the old.
    QCOMPARE(status.st_mode & 07777, mode_t(0200));
    // Makes the file readable for the comparison below, and so has to follow the check of its
    // mode.
    QCOMPARE(chmod(name.constData(), 0600), 0);
    QCOMPARE(testFileContent(s.configFileName()), s.configText());
}

// Each row makes a different way of saving fail halfway: the size limit stops a replacement file,
// the full disk stops writing in place.
void TestSessionSettings::failedWriteConfigKeepsOldFile_data()
{
    QTest::addColumn<bool>("fullDisk");
    QTest::newRow("size limit, replaced") << false;
    // A second name keeps the file in place.
    QTest::newRow("full disk, in place") << true;
}

void TestSessionSettings::failedWriteConfigKeepsOldFile()
{
    QFETCH(bool, fullDisk);
    SmallFileSystem disk;
    // Only the full-disk row needs the small file system, so the other one runs even where none
    // can be had.
    if (fullDisk && !disk.unavailable().isEmpty())
        QSKIP(qPrintable(QStringLiteral("no small file system to fill: ") + disk.unavailable()));
    ScriptedUi ui;
    SessionSettings s;
    s.startDirectory = disk.filePath(QStringLiteral("."));
    const QByteArray old = "/k/kova.exe\n2702\n/p/peltrix.exe\n2703";
    writeTestFile(s.configFileName(), old);
    s.readConfig();
    // With over 20000 characters the text goes far beyond the 4096-byte limit and the 36 bytes of
    // the old file.
    s.kovaPath = QString(20000, QLatin1Char('k')) + QStringLiteral("/kova.exe");

    if (fullDisk) {
        // The link is made before the disk is filled, while there is still room for its entry.
        makeHardLink(s.configFileName(), disk.filePath(QStringLiteral("link.cfg")));
        QVERIFY(disk.fill());
        s.writeConfig();
    } else {
        // The limit covers just this write, as it ends with the block.
        FileSizeLimit limit(4096);
        s.writeConfig();
    }

    QCOMPARE(ui.texts(), QStringList{"An error has occurred while writing file!"});
    QCOMPARE(ui.messages.first().caption, QStringLiteral("ERROR MESSAGE:"));
    QCOMPARE(ui.messages.first().icon, Ui::Icon::Error);
    // The old bytes must be whole: neither cut short nor partly overwritten by the long path.
    QCOMPARE(testFileContent(s.configFileName()), old);
}

void TestSessionSettings::unreadableConfigReportsAndKeepsValues()
{
    QTemporaryDir dir;
    ScriptedUi ui;
    SessionSettings s;
    // The folder does not exist, so the file can be neither found nor created.
    s.startDirectory = dir.path() + QStringLiteral("/missing-directory");
    s.readConfig();
    QCOMPARE(ui.texts(), QStringList{"An error has occurred while creating the file!"});
    QCOMPARE(s.kovaPort, 2702);

    // A directory in the place of the file exists but cannot be read as one.
    ui.clear();
    s.startDirectory = dir.path();
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("ondrel.cfg")));
    s.readConfig();
    QCOMPARE(ui.texts(), QStringList{"An error has occurred while opening the file!"});
    QCOMPARE(ui.messages.first().caption, QStringLiteral("ERROR MESSAGE:"));
    QCOMPARE(ui.messages.first().icon, Ui::Icon::Error);
    // A file that could be read but held no port would have set this to -1, so 2702 shows that the
    // failure came before the values were reset.
    QCOMPARE(s.kovaPort, 2702);
}

void TestSessionSettings::toolFileArgument_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("argument");
    QTest::newRow("plain") << "/data/train.dat"
                           << "/data/train";
    QTest::newRow("blank is quoted") << "/my data/train.dat"
                                     << "\"/my data/train\"";
    // The name is cut at its last dot wherever that stands, so a dot in a folder's name takes the
    // file name away as well.
    QTest::newRow("dot in directory") << "/set.2/train"
                                      << "/set";
    QTest::newRow("several dots") << "/d/a.b.dat"
                                  << "/d/a.b";
    QTest::newRow("no dot") << "train"
                            << "train";
}

void TestSessionSettings::toolFileArgument()
{
    QFETCH(QString, name);
    QTEST(SessionSettings::toolFileArgument(name), "argument");
}

// The stem is cut as for the tool's argument but never quoted, because these names are for opening
// files and not for a command line.
void TestSessionSettings::resultNames_data()
{
    QTest::addColumn<QString>("dataFile");
    QTest::addColumn<QString>("stem");
    QTest::newRow("extension") << "/data/train.dat"
                               << "/data/train";
    QTest::newRow("blank, no quotes") << "/my data/train.dat"
                                      << "/my data/train";
    QTest::newRow("no extension") << "/data/train"
                                  << "/data/train";
}

// All three names come from dataFile, which must be set before they are made.
void TestSessionSettings::resultNames()
{
    QFETCH(QString, dataFile);
    QFETCH(QString, stem);
    SessionSettings s;
    s.dataFile = dataFile;
    s.makeTrainingReportName();
    s.makeTrainingRuleName();
    s.makeTestingReportName();
    QCOMPARE(s.trainingReportName, stem + ".out");
    QCOMPARE(s.trainingRuleName, stem + ".rul");
    QCOMPARE(s.testingReportName, stem + ".rec");
}

// No window is opened here, so the tests run without a GUI application.
QTEST_GUILESS_MAIN(TestSessionSettings)
#include "tst_sessionsettings.moc"
