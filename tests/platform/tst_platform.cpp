#include "platform/CsvCell.h"
#include "platform/FileIo.h"
#include "platform/PrintableText.h"
#include "platform/ProcessStart.h"
#include "platform/TextCodec.h"
#include "platform/Ui.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstddef>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Linux lets ordinary users set attributes on regular files only under the "user." prefix.
const QByteArray noteAttribute = "user.ondrel.note";

// Uses lstat, so a symbolic link would be described itself and not its target. On failure it warns
// and returns a zeroed status.
struct stat fileStatus(const QString &path)
{
    struct stat status = {};
    if (lstat(QFile::encodeName(path).constData(), &status) != 0)
        qWarning("cannot stat %s", qPrintable(path));
    return status;
}

// Gives an empty array when the attribute is missing, cannot be read or is longer than 256 bytes,
// so a comparison with the expected value then fails.
QByteArray attributeValue(const QString &path, const QByteArray &name)
{
    char value[256];
    const ssize_t size =
        getxattr(QFile::encodeName(path).constData(), name.constData(), value, sizeof value);
    return size < 0 ? QByteArray() : QByteArray(value, size);
}

// chmod sets the bits exactly as given, whereas the mode of a newly created file is cut down by
// the umask.
void changeMode(const QString &path, mode_t mode)
{
    QCOMPARE(chmod(QFile::encodeName(path).constData(), mode), 0);
}

// Sorted by name, so the expected lists have to be written in that order too, such as "file.dat",
// "filler", "link.dat".
QStringList entries(const QString &directory)
{
    return QDir(directory).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System,
                                     QDir::Name);
}

// Runs work on a thread of its own on which fallocate fails as on a file system that cannot
// reserve space; false when the thread cannot be restricted so.
bool runWithoutFallocate(const std::function<void()> &work)
{
    // Written by the thread and read only after join(), so it needs no lock.
    bool restricted = false;
    std::thread thread([&] {
        // Loads the system call's number and compares it with fallocate's. On a match the next
        // instruction returns EOPNOTSUPP; otherwise one instruction is skipped and the call is
        // allowed.
        sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fallocate, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EOPNOTSUPP & SECCOMP_RET_DATA)),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        // The length is the number of instructions, here 4, not the number of bytes.
        sock_fprog program{sizeof filter / sizeof filter[0], filter};
        // An unprivileged thread may install a filter only after it has given up gaining new
        // privileges, so that call comes first. The last call tests the filter: descriptor -1
        // would otherwise fail with EBADF, so EOPNOTSUPP shows that the filter answered.
        restricted = prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
                     prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0 &&
                     fallocate(-1, 0, 0, 1) != 0 && errno == EOPNOTSUPP;
        if (restricted)
            work();
    });
    // A filter cannot be taken off again, but it ends with the thread it was set on, so the rest
    // of the tests keep a working fallocate. Joining also keeps the captured references valid
    // while the work runs.
    thread.join();
    return restricted;
}

} // namespace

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
    void saveKeepsTheFile_data();
    void saveKeepsTheFile();
    void saveThroughSymbolicLink();
    void fullDiskLeavesOldFileWhole_data();
    void fullDiskLeavesOldFileWhole();
    void inPlaceWithoutReservation_data();
    void inPlaceWithoutReservation();
    void programArguments_data();
    void programArguments();
    void textRoundTrip_data();
    void textRoundTrip();
    void csvCellNeverRuns_data();
    void csvCellNeverRuns();
    void controlCharactersEscaped_data();
    void controlCharactersEscaped();
    void controlBytesEscaped_data();
    void controlBytesEscaped();
};

// The input has the form of Windows file dialogs, where descriptions and patterns alternate
// between bars and a double bar ends the list. Qt wants the patterns in parentheses after the
// description and ";;" between entries.
void TestPlatform::fileFilter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("qtFilter");
    QTest::newRow("data file") << "Data file (*.dat)|*.dat||"
                               << "Data file (*.dat)";
    QTest::newRow("program") << "KOVA executable engine (kova.exe)|kova.exe||"
                             << "KOVA executable engine (kova.exe)";
    // The description does not show its patterns, so they are added; in the rows above they are
    // already there and must not appear twice.
    QTest::newRow("name without patterns") << "Rules|*.rul||"
                                           << "Rules (*.rul)";
    // The semicolon between "*.txt" and "*.nfo" becomes a blank, as Qt separates patterns.
    QTest::newRow("two entries, two patterns") << "Data (*.dat)|*.dat|Text|*.txt;*.nfo||"
                                               << "Data (*.dat);;Text (*.txt *.nfo)";
}

void TestPlatform::fileFilter()
{
    QFETCH(QString, filter);
    QTEST(toQtFileFilter(filter), "qtFilter");
}

// The sizes lie on and beside multiples of 50000, the block that the row names speak of: 120001
// bytes are two full blocks and a last one of 20001.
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

// A missing file has a status of its own and so differs from an empty one, which reads as Ok with
// no data.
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
    // 119991 of the old bytes lie beyond the new end and have to disappear.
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
    // The old content is one repeated letter, so any part of it left behind would stand out as a
    // run of x.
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
    // The failed save must not leave a temporary file either: the directory stays empty.
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

void TestPlatform::failedWriteLeavesOldFileWhole_data()
{
    QTest::addColumn<qsizetype>("newSize");
    QTest::addColumn<bool>("hardLink");
    // Both sizes exceed the limit of 4096 bytes set in the test. 200000 bytes take several blocks
    // of 50000, while 10000 fit into a single one.
    QTest::newRow("replacement fails inside a block") << qsizetype(200000) << false;
    QTest::newRow("replacement fails in its only block") << qsizetype(10000) << false;
    // A second name keeps the file in place: the reservation fails before a byte changes.
    QTest::newRow("in place, reservation fails") << qsizetype(200000) << true;
}

void TestPlatform::failedWriteLeavesOldFileWhole()
{
    QFETCH(qsizetype, newSize);
    QFETCH(bool, hardLink);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file.dat"));
    // At 2000 bytes the old text is below the limit of 4096, so only the new text can run into it.
    const QByteArray old = bytePattern(2000);
    writeTestFile(path, old);
    QStringList names{"file.dat"};
    if (hardLink) {
        makeHardLink(path, dir.filePath(QStringLiteral("link.dat")));
        names.append(QStringLiteral("link.dat"));
    }

    FileIo::WriteStatus status;
    {
        // The limit ends with this scope, before the test reads files or writes its own report.
        FileSizeLimit limit(4096);
        status = FileIo::saveExistingFile(path, bytePattern(newSize));
    }

    QCOMPARE(status, FileIo::WriteStatus::WriteFailed);
    QCOMPARE(testFileContent(path), old);
    // A replacement that was begun has to be removed again, so only the names from before the save
    // remain.
    QCOMPARE(entries(dir.path()), names);
}

void TestPlatform::saveKeepsTheFile_data()
{
    // The first five columns describe the file and its surroundings; the last tells whether the
    // save must give it a new inode.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("hardLink");
    QTest::addColumn<bool>("writableDirectory");
    QTest::addColumn<bool>("attribute");
    QTest::addColumn<bool>("otherOwner");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("single name: replaced") << 0644 << false << true << false << false << true;
    QTest::newRow("mode 0604 kept") << 0604 << false << true << false << false << true;
    // The owner may write this file but not read it, so the save must not depend on reading the
    // old content.
    QTest::newRow("write-only file") << 0200 << false << true << false << false << true;
    // A replacement needs a new entry in the directory, which mode 0555 forbids, so the text has
    // to go into the existing file.
    QTest::newRow("read-only directory: in place")
        << 0644 << false << false << false << false << false;
    QTest::newRow("write-only file, read-only directory: in place")
        << 0200 << false << false << false << false << false;
    // A replacement would leave the other name with the old text, so a file with two names must
    // keep its inode.
    QTest::newRow("hard link: in place, the link sees the new text")
        << 0604 << true << true << false << false << false;
    QTest::newRow("extended attribute carried") << 0640 << false << true << true << false << true;
    // The attribute cannot be read to be carried: the replacement would lose it.
    QTest::newRow("unreadable extended attribute: in place")
        << 0200 << false << true << true << false << false;
    // A new file made by root would belong to root, so the replacement has to be given the old
    // owner and group.
    QTest::newRow("another user's file saved by root: owner and group kept")
        << 0644 << false << true << false << true << true;
}

// Whichever way the save takes, the file gets the new text and keeps its mode, owner, group,
// extended attributes and other names. The way shows in the file's identity: a replacement is
// a new inode, a save in place the old one.
void TestPlatform::saveKeepsTheFile()
{
    QFETCH(int, mode);
    QFETCH(bool, hardLink);
    QFETCH(bool, writableDirectory);
    QFETCH(bool, attribute);
    QFETCH(bool, otherOwner);
    QFETCH(bool, replaced);
    if (otherOwner && geteuid() != 0)
        QSKIP("only root can make a file that belongs to another user");

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file.dat"));
    const QString linkPath = dir.filePath(QStringLiteral("link.dat"));
    const QByteArray name = QFile::encodeName(path);
    writeTestFile(path, bytePattern(3000));
    if (attribute && setxattr(name.constData(), noteAttribute.constData(), "kept", 4, 0) != 0) {
        // Only a file system without such attributes is a reason to skip; any other error fails
        // the test.
        QCOMPARE(errno, ENOTSUP);
        QSKIP("the temporary directory's file system keeps no user extended attributes");
    }
    changeMode(path, mode_t(mode));
    if (hardLink)
        makeHardLink(path, linkPath);
    if (otherOwner) {
        QCOMPARE(chown(name.constData(), 65534, 65534), 0);
    } else {
        // The directory has to change hands as well, because the ordinary user creates the
        // replacement in it.
        giveToOrdinaryUser(dir.path());
        giveToOrdinaryUser(path);
    }
    // Comes after the file and its link are made, since an ordinary user could no longer add them.
    if (!writableDirectory)
        changeMode(dir.path(), 0555);
    // Taken after the mode, owner, links and directory are set up, so it shows the state that the
    // save has to keep.
    const struct stat before = fileStatus(path);
    const QByteArray text = "new text\n";

    FileIo::WriteStatus status;
    if (otherOwner) {
        status = FileIo::saveExistingFile(path, text);
    } else {
        // Root is not held back by permission bits, so modes such as 0200 and 0555 count only
        // while the save runs as an ordinary user.
        OrdinaryUser user;
        if (!user.isActing())
            QSKIP("root cannot act as an ordinary user here");
        status = FileIo::saveExistingFile(path, text);
    }
    // Makes the directory writable again, so that the files in it can be removed at the end.
    changeMode(dir.path(), 0700);

    QCOMPARE(status, FileIo::WriteStatus::Ok);
    const struct stat after = fileStatus(path);
    // Equal numbers mean that the old file was written in place, different ones that a new file
    // took its name.
    QCOMPARE(after.st_ino != before.st_ino, replaced);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
    // The count stays 2 with a hard link and 1 without.
    QCOMPARE(after.st_nlink, before.st_nlink);
    // Some rows leave the file unreadable for its owner. The mode is opened up only now, after it
    // has been compared.
    changeMode(path, 0600);
    QCOMPARE(testFileContent(path), text);
    if (hardLink)
        QCOMPARE(testFileContent(linkPath), text);
    if (attribute)
        QCOMPARE(attributeValue(path, noteAttribute), QByteArray("kept"));
    const QStringList names =
        hardLink ? QStringList{"file.dat", "link.dat"} : QStringList{"file.dat"};
    QCOMPARE(entries(dir.path()), names);
}

void TestPlatform::saveThroughSymbolicLink()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("file.dat"));
    const QString linkPath = dir.filePath(QStringLiteral("link.dat"));
    writeTestFile(target, "old");
    QVERIFY(QFile::link(target, linkPath));

    QCOMPARE(FileIo::saveExistingFile(linkPath, "new"), FileIo::WriteStatus::Ok);

    // The link must still be a link to the same target: putting the new file at the link's own
    // path would turn it into an ordinary file and leave the target with the old text.
    QCOMPARE(QFileInfo(linkPath).symLinkTarget(), target);
    QCOMPARE(testFileContent(target), QByteArray("new"));
    QCOMPARE(entries(dir.path()), (QStringList{"file.dat", "link.dat"}));
}

void TestPlatform::fullDiskLeavesOldFileWhole_data()
{
    QTest::addColumn<bool>("hardLink");
    QTest::addColumn<qsizetype>("newSize");
    QTest::addColumn<FileIo::WriteStatus>("status");
    QTest::newRow("replacement: no room for the new file")
        << false << qsizetype(20000) << FileIo::WriteStatus::WriteFailed;
    QTest::newRow("in place: no room for the longer text")
        << true << qsizetype(20000) << FileIo::WriteStatus::WriteFailed;
    // Only what goes beyond the blocks the file holds needs room.
    QTest::newRow("in place: the text fits the file's own blocks")
        << true << qsizetype(3000) << FileIo::WriteStatus::Ok;
}

void TestPlatform::fullDiskLeavesOldFileWhole()
{
    QFETCH(bool, hardLink);
    QFETCH(qsizetype, newSize);
    QFETCH(FileIo::WriteStatus, status);
    SmallFileSystem disk;
    // Without a file system to fill, the test is skipped and the reason is shown.
    if (!disk.unavailable().isEmpty())
        QSKIP(qPrintable(QStringLiteral("no small file system to fill: ") + disk.unavailable()));
    const QString path = disk.filePath(QStringLiteral("file.dat"));
    const QByteArray old = bytePattern(2000);
    writeTestFile(path, old);
    // "filler" is the file that takes up the free space, so it belongs in the expected list.
    QStringList names{"file.dat", "filler"};
    if (hardLink) {
        makeHardLink(path, disk.filePath(QStringLiteral("link.dat")));
        names.append(QStringLiteral("link.dat"));
    }
    // Comes last in the preparation, because the file and its second name need room themselves.
    QVERIFY(disk.fill());

    QCOMPARE(FileIo::saveExistingFile(path, bytePattern(newSize)), status);

    QCOMPARE(testFileContent(path), status == FileIo::WriteStatus::Ok ? bytePattern(newSize) : old);
    // The size is checked apart from the content: a failed save in place must not leave the file
    // longer than its 2000 bytes.
    QCOMPARE(QFileInfo(path).size(), status == FileIo::WriteStatus::Ok ? newSize : old.size());
    QCOMPARE(entries(disk.filePath(QStringLiteral("."))), names);
}

void TestPlatform::inPlaceWithoutReservation_data()
{
    // The old file has 3000 bytes. 120000 bytes need more room and break the limit of 4096 where
    // it is set, while 10 bytes need none.
    QTest::addColumn<qsizetype>("newSize");
    QTest::addColumn<rlim_t>("sizeLimit");
    QTest::addColumn<FileIo::WriteStatus>("status");
    QTest::newRow("longer text saved")
        << qsizetype(120000) << RLIM_INFINITY << FileIo::WriteStatus::Ok;
    QTest::newRow("shorter text saved") << qsizetype(10) << rlim_t(4096) << FileIo::WriteStatus::Ok;
    // The room beyond the old end is taken with zeros first, and given back when that fails.
    QTest::newRow("no room: old bytes whole")
        << qsizetype(120000) << rlim_t(4096) << FileIo::WriteStatus::WriteFailed;
}

// A file system that cannot reserve space: a save in place still fails before a byte changes.
void TestPlatform::inPlaceWithoutReservation()
{
    QFETCH(qsizetype, newSize);
    QFETCH(rlim_t, sizeLimit);
    QFETCH(FileIo::WriteStatus, status);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file.dat"));
    const QByteArray old = bytePattern(3000);
    writeTestFile(path, old);
    // The second name makes the save write in place, the way that would otherwise reserve its room
    // with fallocate.
    makeHardLink(path, dir.filePath(QStringLiteral("link.dat")));
    const QByteArray text = QByteArray(newSize, 'n');

    FileIo::WriteStatus result = FileIo::WriteStatus::Ok;
    const bool restricted = runWithoutFallocate([&] {
        // Set inside the work, so the limit covers the save alone and is gone when the results are
        // read.
        FileSizeLimit limit(sizeLimit);
        result = FileIo::saveExistingFile(path, text);
    });
    // Without the filter the work did not run, so the result still has its starting value and says
    // nothing.
    if (!restricted)
        QSKIP("fallocate cannot be made to fail on a thread here (no seccomp filter)");

    QCOMPARE(result, status);
    QCOMPARE(testFileContent(path), status == FileIo::WriteStatus::Ok ? text : old);
}

void TestPlatform::programArguments_data()
{
    // The first entry of the vector is the program's name and is left out of the arguments.
    QTest::addColumn<QStringList>("vector");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("plain") << QStringList{"kova", "server", "learn", "/d/train"}
                           << QStringList{"server", "learn", "/d/train"};
    // The quotes around a name with a blank go, as no shell stands between to remove them; the
    // name stays one argument.
    QTest::newRow("quoted file arrives whole, unquoted")
        << QStringList{"kova", "server", "2703", "learn", "\"/my data/train\""}
        << QStringList{"server", "2703", "learn", "/my data/train"};
    QTest::newRow("two quoted files")
        << QStringList{"kova", "server", "recognum", "\"/a b/t\"", "\"/c d/r\""}
        << QStringList{"server", "recognum", "/a b/t", "/c d/r"};
    // Only the outer pair of quotes goes: the apostrophe, inner quotes and backslash belong to the
    // name.
    QTest::newRow("quotes and backslashes inside a name stay")
        << QStringList{"kova", "server", "learn", "\"/d/it's \"quoted\" \\ x\""}
        << QStringList{"server", "learn", "/d/it's \"quoted\" \\ x"};
    // Without a blank there was no need to quote, so these quotes are taken as part of the name.
    QTest::newRow("a name's own quotes without a blank stay")
        << QStringList{"peltrix", "server", "\"ab\"", "loo"}
        << QStringList{"server", "\"ab\"", "loo"};
    // One pair is removed and not more: ""a b"" becomes "a b" with its own quotes.
    QTest::newRow("a name quoted at either end keeps its own quotes")
        << QStringList{"kova", "server", "learn", "\"\"a b\"\""}
        << QStringList{"server", "learn", "\"a b\""};
    QTest::newRow("leading dash") << QStringList{"kova", "server", "learn", "-rf"}
                                  << QStringList{"server", "learn", "-rf"};
}

void TestPlatform::programArguments()
{
    QFETCH(QStringList, vector);
    QTEST(ProcessStart::programArguments(vector), "arguments");
}

void TestPlatform::textRoundTrip_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("utf8");
    QTest::newRow("ascii") << QByteArray("a\r\nb") << true;
    // The bytes C3 A9 are one character in UTF-8.
    QTest::newRow("utf-8") << QByteArray("caf\xc3\xa9") << true;
    // E9 followed by a blank is not valid UTF-8, so the text has to be taken as one byte per
    // character; FF and 80 must come back unchanged as well.
    QTest::newRow("latin-1") << QByteArray("caf\xe9 \xff\x80") << false;
    // The mark has to survive the round trip. The literal is split because the "da" of "data"
    // would otherwise be read as more hex digits of \xbf.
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
    // The flag from decoding has to go into encoding: written as UTF-8, the single byte E9 would
    // come back as two bytes.
    QCOMPARE(TextCodec::encode(text, asUtf8), bytes);
}

void TestPlatform::csvCellNeverRuns_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("written");
    QTest::newRow("plain text") << "ten"
                                << "ten";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("formula") << "=1+2"
                             << "'=1+2";
    QTest::newRow("formula with quotes") << "=HYPERLINK(\"x\")"
                                         << "\"'=HYPERLINK(\"\"x\"\")\"";
    QTest::newRow("plus") << "+cmd|' /c calc'!A0"
                          << "'+cmd|' /c calc'!A0";
    QTest::newRow("minus text") << "-x"
                                << "'-x";
    QTest::newRow("at") << "@SUM(A1)"
                        << "'@SUM(A1)";
    QTest::newRow("tab") << "\tx"
                         << "'\tx";
    QTest::newRow("carriage return") << "\r=x"
                                     << "\"'\r=x\"";
    QTest::newRow("negative number") << "-12.50"
                                     << "-12.50";
    QTest::newRow("exponent") << "-1e-05"
                              << "-1e-05";
    QTest::newRow("signed integer") << "+3"
                                    << "+3";
    QTest::newRow("minus alone") << "-"
                                 << "'-";
    QTest::newRow("comma quoted") << "a,b"
                                  << "\"a,b\"";
    QTest::newRow("formula later in the text") << "a=b"
                                               << "a=b";
}

void TestPlatform::csvCellNeverRuns()
{
    QFETCH(QString, cell);
    QTEST(CsvCell::text(cell), "written");
}

void TestPlatform::controlCharactersEscaped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << "five"
                           << ""
                           << "five";
    QTest::newRow("escape and bell") << "a\x1b]0;x\x07z"
                                     << ""
                                     << "a\\x1b]0;x\\x07z";
    QTest::newRow("line break in a name") << "a\nDone"
                                          << ""
                                          << "a\\x0aDone";
    QTest::newRow("line break kept") << "a\nb\x1b"
                                     << "\n"
                                     << "a\nb\\x1b";
    QTest::newRow("DEL and C1") << QString::fromUtf8("x\x7f\xc2\x9b") << ""
                                << "x\\x7f\\x9b";
    QTest::newRow("not ASCII") << QString::fromUtf8("caf\xc3\xa9") << ""
                               << QString::fromUtf8("caf\xc3\xa9");
}

void TestPlatform::controlCharactersEscaped()
{
    QFETCH(QString, text);
    QFETCH(QString, kept);
    QTEST(PrintableText::escaped(text, kept), "shown");
}

// Bytes that are not decoded: the same controls escaped, every other byte kept.
void TestPlatform::controlBytesEscaped_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("shown");
    QTest::newRow("escape, bell, NUL and line break")
        << QByteArray("a\x1b]0;x\x07\0\nz", 10) << QByteArray("a\\x1b]0;x\\x07\\x00\\x0az");
    QTest::newRow("DEL and C1") << QByteArray("x\x7f\xc2\x80\xc2\x9b")
                                << QByteArray("x\\x7f\\x80\\x9b");
    QTest::newRow("UTF-8 beside C1")
        << QByteArray("\xc2\xa0\xc3\x85") << QByteArray("\xc2\xa0\xc3\x85");
    QTest::newRow("not UTF-8") << QByteArray("caf\xe9 \x9b\xc2") << QByteArray("caf\xe9 \x9b\xc2");
}

void TestPlatform::controlBytesEscaped()
{
    QFETCH(QByteArray, bytes);
    QTEST(PrintableText::escapedBytes(bytes), "shown");
}

// The tests open no window, so an application object without a GUI is enough and no display is
// needed.
QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
