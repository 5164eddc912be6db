#include "platform/FolderLock.h"
#include "platform/SafeFolder.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

void makeLink(const QString &target, const QString &link)
{
    QVERIFY2(
        ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0,
        qPrintable(link));
}

bool isLink(const QString &path)
{
    struct stat status = {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISLNK(status.st_mode);
}

mode_t modeOf(const QString &path)
{
    struct stat status = {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status.st_mode & 07777;
}

} // namespace

class TestSafeFolder : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void writesWholeFilesAndReplacesTheOld();
    void linkAtTheNameIsReplacedNotFollowed();
    void linksOnTheWayAreRefusedAndNamed_data();
    void linksOnTheWayAreRefusedAndNamed();
    void readsOnlyRegularFilesThemselves();
    void removesATreeWithoutEnteringItsLinks();
    void namesThatAreNotUtf8();
    void foldersItMakesAreItsOwnerAlone();
    void tellsAFolderOthersCanChange();
    void fullDiskLeavesTheOldFileAndSaysWhy();
    void secondLockIsRefusedAndNamesTheHolder();
    void lockEndsWithItsProcess();

private:
    QTemporaryDir *dir = nullptr;
    QTemporaryDir *outside = nullptr;
    SafeFolder folder;
    QString path(const QString &name) const { return dir->filePath(name); }
};

void TestSafeFolder::init()
{
    dir = new QTemporaryDir;
    outside = new QTemporaryDir;
    QVERIFY(folder.open(dir->path()));
}

void TestSafeFolder::cleanup()
{
    folder = SafeFolder();
    delete dir;
    delete outside;
}

void TestSafeFolder::writesWholeFilesAndReplacesTheOld()
{
    QVERIFY(folder.makeFolders("records"));
    QVERIFY2(folder.writeFile("records/a.json", "first"), qPrintable(folder.errorString()));
    QVERIFY(folder.writeFile("records/a.json", "second, longer"));
    QCOMPARE(testFileContent(path("records/a.json")), QByteArray("second, longer"));
    QCOMPARE(folder.readFile("records/a.json").data, QByteArray("second, longer"));
    // Nothing of the writing stays beside it.
    QCOMPARE(
        QDir(path("records")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{QStringLiteral("a.json")});
    QVERIFY(SafeFolder::isTemporaryName(".ondrel-0123abcd.tmp"));
    QVERIFY(!SafeFolder::isTemporaryName(".ondrel-0123abcd.tmp2"));
    QVERIFY(!SafeFolder::isTemporaryName("a.json"));
    QCOMPARE(folder.entry("records/a.json"), SafeFolder::Entry::File);
    QCOMPARE(folder.entry("records"), SafeFolder::Entry::Folder);
    QCOMPARE(folder.entry("records/none"), SafeFolder::Entry::Missing);
    QCOMPARE(folder.entry("none/a.json"), SafeFolder::Entry::Missing);
}

void TestSafeFolder::linkAtTheNameIsReplacedNotFollowed()
{
    const QString victim = outside->filePath(QStringLiteral("victim"));
    writeTestFile(victim, "precious");
    makeLink(victim, path("a.json"));
    QCOMPARE(folder.entry("a.json"), SafeFolder::Entry::Link);
    QVERIFY(folder.writeFile("a.json", "record"));
    QCOMPARE(testFileContent(victim), QByteArray("precious"));
    QVERIFY(!isLink(path("a.json")));
    QCOMPARE(testFileContent(path("a.json")), QByteArray("record"));
    // Removing a link removes the link.
    makeLink(victim, path("b.json"));
    QVERIFY(folder.remove("b.json"));
    QVERIFY(!QFileInfo::exists(path("b.json")) && !isLink(path("b.json")));
    QCOMPARE(testFileContent(victim), QByteArray("precious"));
}

void TestSafeFolder::linksOnTheWayAreRefusedAndNamed_data()
{
    QTest::addColumn<QString>("operation");
    for (const char *operation : {"write", "read", "make", "open", "removeTree", "rename"})
        QTest::newRow(operation) << QString::fromLatin1(operation);
}

void TestSafeFolder::linksOnTheWayAreRefusedAndNamed()
{
    QFETCH(QString, operation);
    writeTestFile(outside->filePath(QStringLiteral("a.json")), "outside");
    QVERIFY(QDir(outside->path()).mkpath(QStringLiteral("sub")));
    makeLink(outside->path(), path("units"));
    bool done = true;
    if (operation == QLatin1String("write"))
        done = folder.writeFile("units/a.json", "x");
    else if (operation == QLatin1String("read"))
        done = folder.readFile("units/a.json").status == FileIo::ReadStatus::Ok;
    else if (operation == QLatin1String("make"))
        done = folder.makeFolders("units/sub/deeper");
    else if (operation == QLatin1String("open"))
        done = folder.folder("units").isOpen();
    else if (operation == QLatin1String("removeTree"))
        done = folder.removeTree("units");
    else
        done = folder.rename("units/a.json", "b.json");
    QVERIFY(!done);
    QVERIFY2(folder.errorString().contains(path("units") + QStringLiteral(" is a symbolic link")),
             qPrintable(folder.errorString()));
    QCOMPARE(testFileContent(outside->filePath(QStringLiteral("a.json"))), QByteArray("outside"));
    QVERIFY(QFileInfo(outside->filePath(QStringLiteral("sub"))).isDir());
    QVERIFY(!QFileInfo::exists(outside->filePath(QStringLiteral("sub/deeper"))));
}

void TestSafeFolder::readsOnlyRegularFilesThemselves()
{
    writeTestFile(outside->filePath(QStringLiteral("secret")), "secret");
    makeLink(outside->filePath(QStringLiteral("secret")), path("record.json"));
    QCOMPARE(folder.readFile("record.json").status, FileIo::ReadStatus::OpenFailed);
    QVERIFY(folder.errorString().contains(QStringLiteral("symbolic link")));
    QCOMPARE(::mkfifo(QFile::encodeName(path("fifo")).constData(), 0600), 0);
    QCOMPARE(folder.readFile("fifo").status, FileIo::ReadStatus::OpenFailed); // at once
    writeTestFile(path("empty"), "");
    const FileIo::ReadResult empty = folder.readFile("empty");
    QCOMPARE(empty.status, FileIo::ReadStatus::Ok);
    QVERIFY(empty.data.isEmpty());
}

void TestSafeFolder::removesATreeWithoutEnteringItsLinks()
{
    writeTestFile(outside->filePath(QStringLiteral("keep.txt")), "keep");
    QVERIFY(folder.makeFolders("units/u1/deep"));
    writeTestFile(path("units/u1/train.dat"), "data");
    writeTestFile(path("units/u1/deep/x"), "x");
    makeLink(outside->path(), path("units/u1/outside"));
    makeLink(outside->filePath(QStringLiteral("keep.txt")), path("units/u1/deep/keep.txt"));
    QVERIFY2(folder.removeTree("units/u1"), qPrintable(folder.errorString()));
    QVERIFY(!QFileInfo::exists(path("units/u1")));
    QVERIFY(QFileInfo(path("units")).isDir());
    QCOMPARE(testFileContent(outside->filePath(QStringLiteral("keep.txt"))), QByteArray("keep"));
    QVERIFY(folder.removeTree("units/u1")); // nothing there is no failure
}

void TestSafeFolder::namesThatAreNotUtf8()
{
    const QByteArray name("caf\xe9");
    QVERIFY(folder.makeFolders(name));
    QVERIFY(folder.writeFile(name + "/r\xff.json", "bytes"));
    QCOMPARE(folder.readFile(name + "/r\xff.json").data, QByteArray("bytes"));
    QVERIFY(folder.entries().contains(name));
    QVERIFY(folder.removeTree(name));
    QVERIFY(folder.entries().isEmpty());
}

void TestSafeFolder::foldersItMakesAreItsOwnerAlone()
{
    const mode_t saved = ::umask(0);
    const bool made = folder.makeFolders("a/b") && folder.makeFolders("shared", true);
    ::umask(saved);
    QVERIFY(made);
    QCOMPARE(modeOf(path("a")), mode_t(0755));
    QCOMPARE(modeOf(path("a/b")), mode_t(0755));
    QCOMPARE(modeOf(path("shared")), mode_t(0777));
}

void TestSafeFolder::tellsAFolderOthersCanChange()
{
    QCOMPARE(::chmod(QFile::encodeName(dir->path()).constData(), 0700), 0);
    QCOMPARE(folder.openToOthers(), QString());
    for (mode_t mode : {mode_t(0770), mode_t(0707), mode_t(01777)}) {
        QCOMPARE(::chmod(QFile::encodeName(dir->path()).constData(), mode), 0);
        QVERIFY2(folder.openToOthers().contains(QStringLiteral("other users may write")),
                 qPrintable(QString::number(mode, 8)));
    }
    QCOMPARE(::chmod(QFile::encodeName(dir->path()).constData(), 0700), 0);
    if (::geteuid() != 0)
        QSKIP("Only root can give the folder to another user here.");
    giveToOrdinaryUser(dir->path());
    QVERIFY(folder.openToOthers().contains(QStringLiteral("belongs to another user (nobody)")));
}

void TestSafeFolder::fullDiskLeavesTheOldFileAndSaysWhy()
{
    SmallFileSystem disk;
    if (!disk.unavailable().isEmpty())
        QSKIP(qPrintable(disk.unavailable()));
    SafeFolder small;
    QVERIFY(small.open(disk.filePath(QString())));
    const QByteArray old(2000, 'o');
    QVERIFY(small.writeFile("experiment.json", old));
    QVERIFY(disk.fill());
    QVERIFY(!small.writeFile("experiment.json", QByteArray(40000, 'n')));
    QVERIFY2(small.errorString().contains(QStringLiteral("No space left on device")),
             qPrintable(small.errorString()));
    QCOMPARE(small.readFile("experiment.json").data, old);
    QVERIFY(!small.writeFile("records/none.json", "x")); // and a folder that is not there
    QCOMPARE(small.entries().size(), 2);                 // experiment.json and the filler
    disk.unfill();
    QVERIFY(small.writeFile("experiment.json", QByteArray(40000, 'n')));
    QCOMPARE(small.readFile("experiment.json").data, QByteArray(40000, 'n'));
}

void TestSafeFolder::secondLockIsRefusedAndNamesTheHolder()
{
    FolderLock first;
    QVERIFY2(first.lock(folder, "run.lock", QStringLiteral("ondrel-experiment, process 12")),
             qPrintable(first.errorString()));
    FolderLock second;
    QVERIFY(!second.lock(folder, "run.lock", QStringLiteral("the window")));
    QVERIFY(second.heldByOther());
    QCOMPARE(second.holder(), QStringLiteral("ondrel-experiment, process 12"));
    first.unlock();
    QVERIFY(second.lock(folder, "run.lock", QStringLiteral("the window")));
    QCOMPARE(testFileContent(path("run.lock")), QByteArray("the window\n"));

    makeLink(outside->filePath(QStringLiteral("other")), path("link.lock"));
    FolderLock linked;
    QVERIFY(!linked.lock(folder, "link.lock", QStringLiteral("x")));
    QVERIFY(!linked.heldByOther());
    QVERIFY(linked.errorString().contains(QStringLiteral("symbolic link")));
    QVERIFY(!QFileInfo::exists(outside->filePath(QStringLiteral("other"))));
}

void TestSafeFolder::lockEndsWithItsProcess()
{
    // util-linux's flock takes the same kind of lock, and holds it while its command runs.
    QProcess holder;
    holder.start(QStringLiteral("flock"),
                 {QStringLiteral("-o"), path(QStringLiteral("run.lock")), QStringLiteral("-c"),
                  QStringLiteral("echo locked; exec cat")});
    QVERIFY(holder.waitForStarted());
    QVERIFY(holder.waitForReadyRead(60000));
    QCOMPARE(holder.readAllStandardOutput(), QByteArray("locked\n"));
    FolderLock lock;
    QVERIFY(!lock.lock(folder, "run.lock", QStringLiteral("me")));
    QVERIFY(lock.heldByOther());
    QCOMPARE(lock.errorString(), QStringLiteral("it is in use by another program"));
    holder.kill();
    QVERIFY(holder.waitForFinished(60000));
    QVERIFY2(lock.lock(folder, "run.lock", QStringLiteral("me")), qPrintable(lock.errorString()));
}

QTEST_GUILESS_MAIN(TestSafeFolder)
#include "tst_safefolder.moc"
