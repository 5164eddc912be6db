/*
 * Tests the mapping between file names as bytes and as QString, then the file, folder and process
 * functions that depend on it. The mapping is checked by tables of conversions in both directions.
 * The other tests work in a temporary folder and hold the results against direct system calls on
 * the same bytes, so an error in the mapping cannot cancel itself out. Each test and each row gets
 * a fresh folder, made before it and removed after it.
 */
#include "platform/FileIo.h"
#include "platform/FileName.h"
#include "platform/FileSystem.h"
#include "platform/GuardedFile.h"
#include "platform/ProcessStart.h"
#include "support/FakeTool.h"
#include "support/TestFiles.h"

#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// U+FFFD, which display() puts in place of each byte that is not part of valid UTF-8.
const QChar replacement(char16_t(0xFFFD));

// Whether the system holds a file of exactly these bytes' name.
bool nativeExists(const QByteArray &name)
{
    struct stat status = {};
    return ::stat(name.constData(), &status) == 0;
}

// Returns empty content both for an empty file and for one that cannot be opened, so comparisons
// should expect some text.
QByteArray nativeContent(const QByteArray &name)
{
    QByteArray content;
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return content;
    char block[4096];
    // Stops at the end of the file, where read gives 0, and on an error, where it gives -1.
    for (ssize_t got; (got = ::read(fd, block, sizeof block)) > 0;)
        content.append(block, got);
    ::close(fd);
    return content;
}

// Creates the file or empties an existing one. The check macros return only from this helper: a
// failure is recorded, but the calling test goes on.
void writeNative(const QByteArray &name, const QByteArray &content)
{
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    QVERIFY2(fd >= 0, name.constData());
    QCOMPARE(::write(fd, content.constData(), size_t(content.size())), ssize_t(content.size()));
    ::close(fd);
}

} // namespace

// Names with bytes that are not UTF-8: the mapping gives every name back byte for byte, and
// the file system, file and process functions reach the very file the bytes name.
class TestFileName : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void roundTrip_data();
    void roundTrip();
    void everyByteAloneRoundTrips();
    void validUtf8IsDecodedAsUsual_data();
    void validUtf8IsDecodedAsUsual();
    void escapesAreNotAnotherName();
    void localFileUrl_data();
    void localFileUrl();
    void fileSystemReachesTheNamedFile_data();
    void fileSystemReachesTheNamedFile();
    void filesAreReadAndSavedUnderTheirName();
    void listingShowsEveryName();
    void startedProgramGetsTheBytes();
    void programThatCannotStartIsReported();

private:
    // Ends in a slash, so tests can append a name as raw bytes and bypass the mapping for that
    // part.
    QByteArray nativeDir() const { return FileName::toNative(dir->path()) + '/'; }

    // Owned by the test class: created in init and deleted in cleanup.
    QTemporaryDir *dir = nullptr;
};

void TestFileName::init()
{
    dir = new QTemporaryDir;
    QVERIFY(dir->isValid());
}

// The tree is removed first because its path comes from the QTemporaryDir, which is deleted
// afterwards.
void TestFileName::cleanup()
{
    removeTree(dir->path());
    delete dir;
}

// The shown column has one U+FFFD for each stray byte, not one for each broken sequence, while
// toNative must still give back the original bytes.
void TestFileName::roundTrip_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("ASCII") << QByteArray("/d/it's \"a\" b\\c -x.dat")
                           << QStringLiteral("/d/it's \"a\" b\\c -x.dat");
    QTest::newRow("UTF-8 of two, three and four bytes")
        << QByteArray("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80")
        << QStringLiteral("caf\u00e9 \u20ac \U0001F600");
    QTest::newRow("Latin-1 letter alone")
        << QByteArray("/t/caf\xe9.dat") << QStringLiteral("/t/caf\uFFFD.dat");
    QTest::newRow("0xFF alone") << QByteArray("\xff") << QString(replacement);
    QTest::newRow("a lone continuation byte") << QByteArray("a\x80") << QStringLiteral("a\uFFFD");
    // C0 AF is an overlong form of 0x2F. Decoding it would put a slash, and so a folder boundary,
    // where the name has none.
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << QStringLiteral("\uFFFD\uFFFD");
    QTest::newRow("overlong of three")
        << QByteArray("\xe0\x80\xaf") << QStringLiteral("\uFFFD\uFFFD\uFFFD");
    QTest::newRow("overlong of four")
        << QByteArray("\xf0\x80\x80\xaf") << QStringLiteral("\uFFFD\uFFFD\uFFFD\uFFFD");
    QTest::newRow("truncated at the end")
        << QByteArray("x\xe2\x82") << QStringLiteral("x\uFFFD\uFFFD");
    // Three bytes of a four-byte sequence are cut short by the point. They become three
    // replacements, and ".dat" survives untouched.
    QTest::newRow("truncated before ASCII")
        << QByteArray("\xf0\x9f\x98.dat") << QStringLiteral("\uFFFD\uFFFD\uFFFD.dat");
    // By its bit pattern this would be U+DCE9, a surrogate, which UTF-8 does not allow, so its
    // three bytes count as stray.
    QTest::newRow("an encoded surrogate")
        << QByteArray("\xed\xb3\xa9") << QStringLiteral("\uFFFD\uFFFD\uFFFD");
    // The bits would give U+110000, one past the last code point.
    QTest::newRow("beyond U+10FFFF")
        << QByteArray("\xf4\x90\x80\x80") << QStringLiteral("\uFFFD\uFFFD\uFFFD\uFFFD");
    QTest::newRow("a lead byte that never starts a sequence")
        << QByteArray("\xf5\x80") << QStringLiteral("\uFFFD\uFFFD");
    QTest::newRow("mixed, in the directory part too")
        << QByteArray("/d\xe9j\xc3\xa0/\xff\xfe caf\xc3\xa9\xe9.dat")
        << QStringLiteral("/d\uFFFDj\u00e0/\uFFFD\uFFFD caf\u00e9\uFFFD.dat");
}

// The way back starts from the mapped name, never from the displayed one, since U+FFFD no longer
// tells which byte it replaced.
void TestFileName::roundTrip()
{
    QFETCH(QByteArray, bytes);
    const QString name = FileName::fromNative(bytes);
    QCOMPARE(FileName::toNative(name), bytes);
    QTEST(FileName::display(name), "shown");
}

void TestFileName::everyByteAloneRoundTrips()
{
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        // Followed by the ASCII letter b, no byte from 0x80 up can complete a sequence, so each of
        // the 128 is stray. It takes up exactly one QChar, which makes the name three long.
        const QByteArray bytes = QByteArray("a") + char(byte) + "b";
        const QString name = FileName::fromNative(bytes);
        QCOMPARE(name.size(), 3);
        QCOMPARE(FileName::toNative(name), bytes);
        QCOMPARE(FileName::display(name), QStringLiteral("a\uFFFDb"));
    }
    // In rising order the continuation bytes 80 to BF come before any lead byte, and each lead
    // byte is followed by another one, so no valid sequence forms.
    QByteArray all;
    for (int byte = 0x80; byte <= 0xFF; ++byte)
        all += char(byte);
    QCOMPARE(FileName::toNative(FileName::fromNative(all)), all);
}

void TestFileName::validUtf8IsDecodedAsUsual_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("accented") << QStringLiteral("/tmp/caf\u00e9 \u00e0 l'\u00e9t\u00e9.dat");
    QTest::newRow("outside the basic plane") << QStringLiteral("\U0001F600/\U0010FFFF");
    // U+007F, U+07FF and U+FFFF are the highest code points of one, two and three bytes; the row
    // above has U+10FFFF for four.
    QTest::newRow("the last of each length") << QStringLiteral("\u007f\u07ff\uffff");
}

void TestFileName::validUtf8IsDecodedAsUsual()
{
    QFETCH(QString, name);
    QCOMPARE(FileName::fromNative(name.toUtf8()), name);
    QCOMPARE(FileName::toNative(name), name.toUtf8());
    QCOMPARE(FileName::display(name), name);
}

// U+DCE9 encoded as UTF-8 is not the byte 0xE9: two files, two names.
void TestFileName::escapesAreNotAnotherName()
{
    QVERIFY(FileName::fromNative("\xe9") != FileName::fromNative("\xed\xb3\xa9"));
    // U+DC41 would stand for the byte 0x41, a plain "A", which is valid UTF-8 and needs no escape.
    // Turning it into "A" would give one file two names, so it becomes the UTF-8 form of U+FFFD,
    // as the lone high surrogate below does.
    const QString loneLow = QStringLiteral("a") + QChar(char16_t(0xDC41));
    QCOMPARE(FileName::toNative(loneLow), QByteArray("a\xef\xbf\xbd"));
    QCOMPARE(FileName::toNative(QString(QChar(char16_t(0xD800)))), QByteArray("\xef\xbf\xbd"));
}

void TestFileName::localFileUrl_data()
{
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("UTF-8") << QByteArray("file:///tmp/caf%C3%A9%20x.dat")
                           << QByteArray("/tmp/caf\xc3\xa9 x.dat");
    // The literal is split because a hex escape takes in every hex digit that follows, and b is
    // one.
    QTest::newRow("Latin-1 byte") << QByteArray("file:///tmp/a%E9b/%FF.dat")
                                  << QByteArray("/tmp/a\xe9"
                                                "b/\xff.dat");
    // A URL of another scheme gives an empty name, and that maps to empty bytes.
    QTest::newRow("not a file") << QByteArray("http://example.org/a%E9") << QByteArray();
}

void TestFileName::localFileUrl()
{
    QFETCH(QByteArray, url);
    QTEST(FileName::toNative(FileName::fromLocalFileUrl(QUrl::fromEncoded(url))), "bytes");
}

void TestFileName::fileSystemReachesTheNamedFile_data()
{
    QTest::addColumn<QByteArray>("folderPart");
    QTest::addColumn<QByteArray>("filePart");
    QTest::newRow("Latin-1 letter") << QByteArray("plain") << QByteArray("caf\xe9.dat");
    QTest::newRow("0xFF") << QByteArray("plain") << QByteArray("\xff");
    // Two folder levels, both with stray bytes, so makePath has to create a parent as well.
    QTest::newRow("in the folders") << QByteArray("d\xe9j\xe0/\xfe\xff") << QByteArray("x.dat");
    QTest::newRow("UTF-8 beside a lone byte")
        << QByteArray("\xc3\xa9\xe9") << QByteArray("\xe9\xc3\xa9.dat");
}

// Takes one file through its life: folder made, file created, queried and removed. The native
// checks after each change prove that the bytes on disk are the ones asked for, not merely that
// the functions agree among themselves.
void TestFileName::fileSystemReachesTheNamedFile()
{
    QFETCH(QByteArray, folderPart);
    QFETCH(QByteArray, filePart);
    const QByteArray folderBytes = nativeDir() + folderPart;
    const QByteArray fileBytes = folderBytes + '/' + filePart;
    const QString folder = FileName::fromNative(folderBytes);
    const QString file = FileName::fromNative(fileBytes);

    QVERIFY(!FileSystem::exists(folder));
    QVERIFY(FileSystem::makePath(folder));
    QVERIFY(FileSystem::makePath(folder)); // there already
    QVERIFY(FileSystem::isDirectory(folder));
    QVERIFY(nativeExists(folderBytes));

    QVERIFY(FileIo::createEmptyFile(file));
    // An existing file makes the call fail, so it cannot empty a file that is already there.
    QVERIFY(!FileIo::createEmptyFile(file));
    QVERIFY(nativeExists(fileBytes));
    QVERIFY(FileSystem::exists(file));
    QVERIFY(FileSystem::isFile(file));
    QVERIFY(FileSystem::isReadableFile(file));
    QVERIFY(!FileSystem::isDirectory(file));
    QCOMPARE(FileSystem::canonicalName(file), file);

    // What Qt's own conversion makes of the name is another file, or none.
    QVERIFY(!FileSystem::exists(FileName::display(file)));

    QVERIFY(FileSystem::remove(file));
    QVERIFY(!nativeExists(fileBytes));
    // Removing what is already gone reports failure.
    QVERIFY(!FileSystem::remove(file));
}

void TestFileName::filesAreReadAndSavedUnderTheirName()
{
    const QByteArray bytes = nativeDir() + "caf\xe9 \xff.dat";
    const QString name = FileName::fromNative(bytes);
    writeNative(bytes, "old text\n");

    const FileIo::ReadResult read = FileIo::readWholeFile(name);
    QCOMPARE(read.status, FileIo::ReadStatus::Ok);
    QCOMPARE(read.data, QByteArray("old text\n"));

    QCOMPARE(FileIo::saveExistingFile(name, "saved\n"), FileIo::WriteStatus::Ok);
    QCOMPARE(nativeContent(bytes), QByteArray("saved\n"));

    GuardedFile guarded;
    // The read sets the state that change() compares with, so it has to come first. The write from
    // outside then has another length and content.
    QCOMPARE(guarded.read(name).data, QByteArray("saved\n"));
    QCOMPARE(guarded.change(), GuardedFile::Change::None);
    writeNative(bytes, "changed elsewhere\n");
    QCOMPARE(guarded.change(), GuardedFile::Change::Changed);

    QVERIFY(FileIo::writeFile(name, "whole\n"));
    QCOMPARE(nativeContent(bytes), QByteArray("whole\n"));

    // Nothing beside it: the save's temporary file is gone, and no file has Qt's name for it.
    QCOMPARE(FileSystem::fileNames(dir->path()),
             QStringList{FileName::fromNative("caf\xe9 \xff.dat")});
}

// The files are written out of order and expected sorted: a.dat, b with its stray byte, then the
// lone FF. The folder must not be listed, and a folder that does not exist gives an empty list.
void TestFileName::listingShowsEveryName()
{
    writeNative(nativeDir() + "b\xe9", "");
    writeNative(nativeDir() + "a.dat", "");
    writeNative(nativeDir() + "\xff", "");
    QVERIFY(FileSystem::makePath(FileName::fromNative(nativeDir() + "folder\xe9")));
    QCOMPARE(FileSystem::fileNames(dir->path()),
             (QStringList{"a.dat", FileName::fromNative("b\xe9"), FileName::fromNative("\xff")}));
    QCOMPARE(FileSystem::fileNames(FileName::fromNative(nativeDir() + "missing")), QStringList());
}

// A program started detached gets each argument and its working directory as their bytes.
void TestFileName::startedProgramGetsTheBytes()
{
    const FakeTool tool(dir->path(), QStringLiteral("kova.exe"), "exit 0\n");
    const QString working = FileName::fromNative(nativeDir() + "w\xe9rk \xff");
    QVERIFY(FileSystem::makePath(working));
    // The second argument is in quotes because of its blank. The program must receive it as one
    // argument, without the quotes.
    const QStringList arguments{FileName::fromNative("/d/caf\xe9"),
                                FileName::fromNative("\"/d/a b\xff\""), QStringLiteral("-x")};
    qint64 processId = 0;
    // The leading "kova" takes the place of the program's name and is not among the arguments the
    // tool records.
    QVERIFY(ProcessStart::startDetached(tool.path(), QStringList{"kova"} + arguments, working,
                                        &processId));
    // A detached start does not wait for the program, so its record may turn up only some time
    // later.
    QTRY_VERIFY_WITH_TIMEOUT(tool.hasRecord(), 30000);
    QCOMPARE(tool.arguments(), (QStringList{FileName::fromNative("/d/caf\xe9"),
                                            FileName::fromNative("/d/a b\xff"), "-x"}));
    QCOMPARE(tool.workingDirectory(), working);
    QCOMPARE(tool.processId(), processId);
}

void TestFileName::programThatCannotStartIsReported()
{
    const QString missing = FileName::fromNative(nativeDir() + "kova\xe9.exe");
    // A value the test can recognise: a failed start must leave it alone.
    qint64 processId = -5;
    QVERIFY(!ProcessStart::startDetached(missing, {"kova", "version"}, QString(), &processId));
    QCOMPARE(processId, -5);
    // Now the file exists but, with mode 0644, is not executable, so the start must fail for this
    // second reason too.
    writeNative(FileName::toNative(missing), "not a program\n");
    QVERIFY(!ProcessStart::startDetached(missing, {"kova", "version"}, QString(), &processId));
}

// No widgets are used, so a core application is enough and no display is needed.
QTEST_GUILESS_MAIN(TestFileName)
#include "tst_filename.moc"
