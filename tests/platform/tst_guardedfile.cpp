/*
 * Checks how reading a file and later saving over it copes with a change made to the file in
 * between. The tests read a file in a temporary directory through a GuardedFile, alter it behind
 * that object's back where the case needs it, and then look at change() or at the result of
 * save(). The read has to come first, because later comparisons are made against what it found.
 * ScriptedUi takes the place of the user: answers are queued before a save that will ask, and the
 * messages it recorded are compared afterwards.
 */
#include "platform/GuardedFile.h"
#include "support/ScriptedUi.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// %1 takes the file's full path. The tests compare the whole text, so a new wording in the save
// needs the same wording here.
const QString changedQuestion = QStringLiteral(
    "%1 has been changed by another program since it was opened.\nDo you want to replace it "
    "with the text of this window?");

// Puts the file's modification time back to what it was, as a program that keeps times does.
void setModifiedTime(const QString &path, const struct timespec &time)
{
    // utimensat takes the access time first and the modification time second; UTIME_OMIT leaves
    // the access time as it is.
    const struct timespec times[2] = {{0, UTIME_OMIT}, time};
    // A failed comparison returns only from this helper, so the calling test has to ask whether it
    // has already failed.
    QCOMPARE(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// The status starts zeroed, so a path that cannot be examined gives the time zero.
struct timespec modifiedTime(const QString &path)
{
    struct stat status = {};
    stat(QFile::encodeName(path).constData(), &status);
    return status.st_mtim;
}

// Tells a replaced file from a rewritten one: writing into a file keeps its inode, while a new
// file renamed over it brings another.
ino_t inodeOf(const QString &path)
{
    struct stat status = {};
    stat(QFile::encodeName(path).constData(), &status);
    return status.st_ino;
}

using Change = std::function<void(const QString &path)>;

// Hidden and system entries are listed too, so that a temporary file left behind by a save shows
// up even when its name starts with a dot.
QStringList entries(const QString &directory)
{
    return QDir(directory).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System |
                                     QDir::Hidden);
}

} // namespace

// Lets a function travel through the QVariant cells of a data table. The macro has to stand
// outside every namespace and before the first use of the type in a column.
Q_DECLARE_METATYPE(Change)

class TestGuardedFile : public QObject
{
    Q_OBJECT

private slots:
    void tellsAChange_data();
    void tellsAChange();
    void checkFailsWhenReadingFails();
    void incompleteReadComparesTheFileItself();
    void saveAsksBeforeReplacingAChange_data();
    void saveAsksBeforeReplacingAChange();
    void savedTextCountsAsRead();
    void longNameSaves();
};

void TestGuardedFile::tellsAChange_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file when it is read
    QTest::addColumn<Change>("change");
    QTest::addColumn<GuardedFile::Change>("expected");

    // Ends its lines with CR LF, so a read that translated line ends would already fail the
    // comparison with the content.
    const QByteArray text = "concept_list([a]).\r\nobject(o1).\r\n";
    QTest::newRow("untouched") << text << Change([](const QString &) {})
                               << GuardedFile::Change::None;
    QTest::newRow("appended by another program")
        << text << Change([](const QString &path) { appendInAnotherProcess(path, "x"); })
        << GuardedFile::Change::Changed;
    // The same size and modification time: only the bytes tell.
    QTest::newRow("same size rewritten, time kept") << text << Change([](const QString &path) {
        // Taken before the rewrite, which moves the modification time.
        const struct timespec before = modifiedTime(path);
        QByteArray other = testFileContent(path);
        // Turns "concept_list" into "Concept_list": one byte differs and the size stays the same.
        other[0] = 'C';
        writeTestFile(path, other);
        setModifiedTime(path, before);
    }) << GuardedFile::Change::Changed;
    // Removing and writing again makes a new file with times of its own, but equal bytes count as
    // no change.
    QTest::newRow("replaced by the same bytes") << text << Change([](const QString &path) {
        const QByteArray same = testFileContent(path);
        QVERIFY(QFile::remove(path));
        writeTestFile(path, same);
    }) << GuardedFile::Change::None;
    // A file that is gone holds no text of another program that a save could destroy, so this is
    // no change.
    QTest::newRow("deleted") << text
                             << Change([](const QString &path) { QVERIFY(QFile::remove(path)); })
                             << GuardedFile::Change::None;
    // An empty file counts the same as a missing one, since neither holds any text.
    QTest::newRow("missing, then made empty")
        << QByteArray() << Change([](const QString &path) { writeTestFile(path, {}); })
        << GuardedFile::Change::None;
    QTest::newRow("missing, then written")
        << QByteArray() << Change([](const QString &path) { appendInAnotherProcess(path, "new"); })
        << GuardedFile::Change::Changed;
}

void TestGuardedFile::tellsAChange()
{
    QFETCH(QByteArray, content);
    QFETCH(Change, change);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("train.dat"));
    // The rows with empty content start without a file, and the read must then give empty data for
    // the comparison below to hold.
    if (!content.isEmpty())
        writeTestFile(path, content);
    GuardedFile file;
    const FileIo::ReadResult read = file.read(path);
    QCOMPARE(read.data, content);

    change(path);
    // A QVERIFY that fails inside the row's function leaves only that function, so the test has to
    // stop here by itself.
    if (QTest::currentTestFailed())
        return;

    QTEST(file.change(), "expected");
}

// A file of the same size whose reading fails now: the check cannot tell, so it fails.
void TestGuardedFile::checkFailsWhenReadingFails()
{
    const QString failing = fileWhoseReadFails();
    if (failing.isEmpty())
        QSKIP("no file whose reading fails on this system");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("train.dat"));
    // Has the size that the failing file reports, so the size cannot settle the question and the
    // check has to read the content.
    writeTestFile(path, QByteArray(QFileInfo(failing).size(), 'a'));
    GuardedFile file;
    file.read(path);
    QVERIFY(QFile::remove(path));
    // The path is now a symbolic link, so opening it leads to the file whose reading fails.
    QVERIFY(QFile::link(failing, path));

    QCOMPARE(file.change(), GuardedFile::Change::ReadFailed);
    ScriptedUi ui;
    QObject owner;
    // No answer is queued: the save has to give up with one error message instead of asking
    // whether to replace the file.
    QVERIFY(!file.save(&owner, "new\n"));
    QCOMPARE(ui.texts(), QStringList{"An error has occurred while reading file!"});
    QCOMPARE(ui.messages.first().icon, Ui::Icon::Error);
}

// Where the reading failed, what was read cannot show a change; the file's identity, size and
// times still can.
void TestGuardedFile::incompleteReadComparesTheFileItself()
{
    const QString failing = fileWhoseReadFails();
    if (failing.isEmpty())
        QSKIP("no file whose reading fails on this system");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("speed"));
    QVERIFY(QFile::link(failing, path));
    GuardedFile file;
    // The failure is checked first, because after a complete read the rest would test the
    // comparison of bytes instead.
    QCOMPARE(file.read(path).status, FileIo::ReadStatus::ReadFailed);
    QCOMPARE(file.change(), GuardedFile::Change::None);

    QVERIFY(QFile::remove(path));
    // This ordinary file can be read, so the answer below cannot come from a second failed
    // reading.
    writeTestFile(path, QByteArray(4096, 'a'));
    QCOMPARE(file.change(), GuardedFile::Change::Changed);
}

void TestGuardedFile::saveAsksBeforeReplacingAChange_data()
{
    QTest::addColumn<Ui::Button>("answer");
    QTest::addColumn<bool>("saved");
    QTest::newRow("No keeps the other program's text") << Ui::Button::No << false;
    QTest::newRow("Yes replaces it") << Ui::Button::Yes << true;
}

void TestGuardedFile::saveAsksBeforeReplacingAChange()
{
    QFETCH(Ui::Button, answer);
    QFETCH(bool, saved);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("train.dat"));
    writeTestFile(path, "old\n");
    GuardedFile file;
    file.read(path);
    appendInAnotherProcess(path, "theirs\n");

    ScriptedUi ui;
    // Queued before the save, which asks while it runs.
    ui.answers.enqueue(answer);
    QObject owner;
    QCOMPARE(file.save(&owner, "mine\n"), saved);

    QCOMPARE(ui.texts(), QStringList{changedQuestion.arg(path)});
    QCOMPARE(ui.messages.first().caption, QStringLiteral("CONFIRMATION MESSAGE:"));
    QCOMPARE(ui.messages.first().icon, Ui::Icon::Question);
    QCOMPARE(ui.messages.first().buttons, Ui::Buttons::YesNo);
    // With No the file keeps "old\n" and the appended "theirs\n"; with Yes only the window's text
    // is left.
    QCOMPARE(testFileContent(path), saved ? QByteArray("mine\n") : QByteArray("old\ntheirs\n"));
    QCOMPARE(entries(dir.path()), QStringList{"train.dat"});
}

// After a save the file holds what the window has: a second save does not ask, a change made
// after it does.
void TestGuardedFile::savedTextCountsAsRead()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("train.dat"));
    writeTestFile(path, "old\n");
    GuardedFile file;
    file.read(path);
    ScriptedUi ui;
    QObject owner;

    QVERIFY(file.save(&owner, "first\n"));
    // The file now holds "first\n" while the read found "old\n". If the first save did not renew
    // what is remembered, this one would take its own text for a foreign change and ask.
    QVERIFY(file.save(&owner, "second, longer\n"));
    QVERIFY(ui.messages.isEmpty());

    appendInAnotherProcess(path, "theirs\n");
    ui.answers.enqueue(Ui::Button::No);
    QVERIFY(!file.save(&owner, "third\n"));
    QCOMPARE(ui.texts(), QStringList{changedQuestion.arg(path)});
    QCOMPARE(testFileContent(path), QByteArray("second, longer\ntheirs\n"));
}

// The new text is written beside the file, under a name that fits wherever the file's own
// does, and replaces it whole.
void TestGuardedFile::longNameSaves()
{
    QTemporaryDir dir;
    // 250 letters and ".dat" make 254 bytes, one below the usual limit of 255 for a name, so a
    // temporary name made by adding a longer suffix would not fit.
    const QString path = dir.filePath(QString(250, QLatin1Char('s')) + QStringLiteral(".dat"));
    writeTestFile(path, "old\n");
    const ino_t oldInode = inodeOf(path);
    GuardedFile file;
    file.read(path);
    ScriptedUi ui;
    QObject owner;

    QVERIFY(file.save(&owner, "new\n"));

    QVERIFY(ui.messages.isEmpty());
    // The old file still exists while the new one is written, so the two cannot share an inode
    // number.
    QVERIFY(inodeOf(path) != oldInode);
    QCOMPARE(testFileContent(path), QByteArray("new\n"));
    QCOMPARE(entries(dir.path()), QStringList{QFileInfo(path).fileName()});
}

QTEST_MAIN(TestGuardedFile)
#include "tst_guardedfile.moc"
