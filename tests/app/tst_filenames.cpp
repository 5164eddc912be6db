/*
 * Sends data files with awkward names through learning, testing, the pre-processing runs and a
 * cross-validation, and checks that each result lies under exactly the given name. Names are kept
 * twice: as QString for the program's own calls, and as raw bytes for opendir and stat, so a
 * conversion that changes a byte cannot go unnoticed. A new folder, scripted user, session and
 * main window are set up before each row and taken down after it. A last test drops such a file on
 * the window.
 */
#include "app/CMainFrame.h"
#include "app/TaskStatusBar.h"
#include "commands/SessionCommands.h"
#include "crossval/CrossValidationRun.h"
#include "dialogs/CDataFileDlg.h"
#include "platform/FileIo.h"
#include "platform/FileName.h"
#include "platform/FileSystem.h"
#include "resources/CommandIds.h"
#include "session/SessionSettings.h"
#include "support/FakeTool.h"
#include "support/ScriptedUi.h"
#include "support/TestFiles.h"
#include "textview/OutputTextView.h"
#include "toollink/PreprocessorLink.h"
#include "toollink/TaskMonitor.h"
#include "tools/ToolFixtures.h"

#include <QAction>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <dirent.h>
#include <sys/stat.h>

namespace {

// The names in the folder as the system's bytes, which Qt's own listing would skip.
QList<QByteArray> entryBytes(const QByteArray &folder)
{
    // Each name is copied into a QByteArray at once, since the next readdir may overwrite the
    // entry. A folder that cannot be opened gives an empty list.
    QList<QByteArray> names;
    if (DIR *listing = ::opendir(folder.constData())) {
        while (const dirent *entry = ::readdir(listing)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names << name;
        }
        ::closedir(listing);
    }
    return names;
}

// Asks the system with the bytes as they are, with no Qt conversion in between. Any failure of
// stat counts as absent.
bool nativeExists(const QByteArray &name)
{
    struct stat status = {};
    return ::stat(name.constData(), &status) == 0;
}

} // namespace

// Data files whose names hold quotes, backslashes, blanks, a leading dash, accented letters and
// bytes that are not UTF-8 (in the folder's name too), learned, tested, pre-processed and
// cross-validated with the bundled tools: every tool gets the name as it is, and writes its files
// under it and nowhere else.
class TestFileNames : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls init before and cleanup after each test function and each row of its table, so
    // rows share no files and no settings.
    void init();
    void cleanup();
    void toolsGetTheNameUnchanged_data();
    void toolsGetTheNameUnchanged();
    void droppedFileIsShown();

private:
    // The names in the folder that do not start with the stem: files a tool wrote under a
    // name it was not given.
    static QList<QByteArray> strayFiles(const QByteArray &folder, const QByteArray &stemName);
    // The text the viewer that the command opens shows; its title goes to viewerTitle.
    QString viewerText(int commandId);

    QTemporaryDir *dir = nullptr;
    ScriptedUi *ui = nullptr;
    CMainFrame *frame = nullptr;
    QString viewerTitle;
};

void TestFileNames::init()
{
    dir = new QTemporaryDir;
    ui = new ScriptedUi;
    sessionSettings = SessionSettings();
    sessionSettings.kovaPath = ToolFixtures::kovaPath();
    sessionSettings.kovaPort = freeLoopbackPort();
    sessionSettings.peltrixPath = ToolFixtures::peltrixPath();
    sessionSettings.peltrixPort = freeLoopbackPort();
    taskMonitor = TaskMonitor();
    frame = new CMainFrame;
}

// The window goes first, while the scripted user it may still turn to exists. The tree is removed
// before the QTemporaryDir is deleted, because entries that Qt's listing skips could keep its own
// clean-up from emptying the folder.
void TestFileNames::cleanup()
{
    delete frame;
    taskMonitor = TaskMonitor();
    delete ui;
    removeTree(dir->path());
    delete dir;
}

QList<QByteArray> TestFileNames::strayFiles(const QByteArray &folder, const QByteArray &stemName)
{
    QList<QByteArray> stray;
    for (const QByteArray &name : entryBytes(folder)) {
        // With the stem -learn, -learn.rul belongs to the run, while learn.rul, written by a tool
        // that lost the dash, is stray.
        if (!name.startsWith(stemName))
            stray << name;
    }
    return stray;
}

// The handler collects the text and returns at once, as if the user had closed the viewer. It
// refers to a local variable, so it has to be taken away again before the return. A disabled
// command opens nothing and gives an empty string, which makes the callers' checks fail; the title
// is cleared first so that an old one cannot pass for the new.
QString TestFileNames::viewerText(int commandId)
{
    QString shown;
    viewerTitle.clear();
    ui->modalHandler = [this, &shown](QDialog *dialog) {
        if (qobject_cast<CDataFileDlg *>(dialog)) {
            viewerTitle = dialog->windowTitle();
            for (const auto *area : dialog->findChildren<OutputTextView *>())
                shown += area->toPlainText();
        }
        return int(QDialog::Rejected);
    };
    frame->refreshCommandStates();
    if (frame->action(commandId)->isEnabled())
        frame->action(commandId)->trigger();
    ui->modalHandler = nullptr;
    return shown;
}

void TestFileNames::toolsGetTheNameUnchanged_data()
{
    // Bytes rather than QString, since a lone 0xE9 is not valid UTF-8 and might not survive a
    // QString.
    QTest::addColumn<QByteArray>("folderName"); // made below the test's folder when not empty
    QTest::addColumn<QByteArray>("stemName");
    QTest::newRow("double and single quotes") << QByteArray() << QByteArray("it's \"quoted\"");
    QTest::newRow("quotes at both ends") << QByteArray() << QByteArray("\"both ends\"");
    QTest::newRow("backslash") << QByteArray() << QByteArray("back\\slash");
    QTest::newRow("blanks") << QByteArray() << QByteArray("two  blanks ");
    QTest::newRow("leading dash") << QByteArray() << QByteArray("-learn");
    QTest::newRow("accented letters")
        << QByteArray() << QStringLiteral("caf\u00e9 \u00e0 l'\u00e9t\u00e9").toUtf8();
    QTest::newRow("all of them") << QByteArray()
                                 << QStringLiteral("-it's \"a\" b\\c \u00e9").toUtf8();
    QTest::newRow("Latin-1 letter as a lone byte") << QByteArray() << QByteArray("caf\xe9");
    QTest::newRow("0xFF") << QByteArray() << QByteArray("\xff");
    // A \x escape takes in all hexadecimal digits that follow it, so a letter from a to f straight
    // after one would change the byte; j, s, m and the blank end it.
    QTest::newRow("lone bytes in the folder too")
        << QByteArray("d\xe9j\xe0 \xff") << QByteArray("r\xe9sum\xe9 -x");
    // The bytes C3 A9 are a proper UTF-8 letter between two lone bytes, so valid and invalid parts
    // have to come through side by side.
    QTest::newRow("quotes, blanks, dash and lone bytes")
        << QByteArray("\xfe") << QByteArray("-it's \"a\" b\\c \xe9\xc3\xa9\xff");
}

void TestFileNames::toolsGetTheNameUnchanged()
{
    QFETCH(QByteArray, folderName);
    QFETCH(QByteArray, stemName);
    QByteArray folderBytes = FileName::toNative(dir->path());
    if (!folderName.isEmpty())
        folderBytes += '/' + folderName;
    const QByteArray stemBytes = folderBytes + '/' + stemName;
    const QString folder = FileName::fromNative(folderBytes);
    const QString stem = FileName::fromNative(stemBytes);
    const QString data = stem + QStringLiteral(".dat");
    QVERIFY(FileSystem::makePath(folder));
    const QByteArray weather =
        testFileContent(ToolFixtures::examplesDir() + QStringLiteral("/weather.dat"));
    QVERIFY(FileIo::writeFile(data, weather));
    // Shows that writing under the QString form made a file with exactly these bytes, before a
    // tool is involved.
    QVERIFY(nativeExists(stemBytes + ".dat"));

    // Learning, then testing the rules it wrote on the same file; the data file is opened as
    // the command line's --open opens it.
    QVERIFY(frame->openDataFile(data));
    QCOMPARE(sessionSettings.dataFile, data);
    QVERIFY(viewerText(CommandId::ShowDataFile).startsWith("concept_list([play(X)=.yes"));
    SessionCommands::runTask(SessionCommands::Task::Learning, SessionCommands::TaskOrigin::Command,
                             frame);
    QCOMPARE(ui->texts(), QStringList{"KOVA task is been performed successfully"});
    QCOMPARE(sessionSettings.trainingReportName, stem + ".out");
    QVERIFY(nativeExists(stemBytes + ".out"));
    QVERIFY(nativeExists(stemBytes + ".rul"));
    QVERIFY(viewerText(CommandId::ShowTrainingReport).contains("End of the learning process"));
    QCOMPARE(viewerTitle, FileName::display(stem + ".out"));
    // Hands the rules just learned to the testing run.
    sessionSettings.ruleFile = stem + ".rul";
    SessionCommands::runTask(SessionCommands::Task::Testing, SessionCommands::TaskOrigin::Command,
                             frame);
    // The learning run's message is still first in the list, so only the last one tells about
    // testing.
    QCOMPARE(ui->texts().last(), QStringLiteral("KOVA task is been performed successfully"));
    QVERIFY(nativeExists(stemBytes + ".rec"));
    QVERIFY(viewerText(CommandId::ShowTestingReport).contains("End of recognition process"));

    // Every pre-processing run; each offers its report under the same stem, and shows it.
    ui->messages.clear();
    // One Yes for each of the four runs below, each of which asks whether to show its report.
    ui->answers =
        QQueue<Ui::Button>({Ui::Button::Yes, Ui::Button::Yes, Ui::Button::Yes, Ui::Button::Yes});
    QStringList reports;
    ui->modalHandler = [&reports](QDialog *dialog) {
        for (const auto *area : dialog->findChildren<OutputTextView *>())
            reports << area->toPlainText();
        return int(QDialog::Rejected);
    };
    const QString base = SessionSettings::toolFileArgument(data);
    preprocessorLink.describeData(base);
    QVERIFY(preprocessorLink.partitionKFold(base, 3));
    QVERIFY(preprocessorLink.partitionLeaveOneOut(base));
    QVERIFY(preprocessorLink.partitionSplit(base, 0.7f));
    QCOMPARE(ui->texts(), QStringList(4, "Task performed successfully.\nDo You want to see the "
                                         "report file?"));
    ui->modalHandler = nullptr;
    QCOMPARE(reports.size(), 4);
    // Four texts could include a blank one from a report that was not found under its name; this
    // rules that out.
    QVERIFY(!reports.contains(QString()));
    QVERIFY(nativeExists(stemBytes + ".nfo"));
    QVERIFY(nativeExists(stemBytes + ".txt"));

    // The cross-validation, in a working folder named after the file.
    CrossValidationRun run;
    // Set up before the start so that no signal is missed; wait then runs the event loop until the
    // signal comes, for at most four minutes.
    QSignalSpy finished(&run, &CrossValidationRun::finished);
    CrossValidationRun::Setup setup;
    setup.dataFile = data;
    setup.folds = 3;
    setup.parallel = 2;
    setup.kovaPath = sessionSettings.kovaPath;
    setup.peltrixPath = sessionSettings.peltrixPath;
    run.start(setup);
    QVERIFY(finished.wait(240000));
    QCOMPARE(run.state(), CrossValidationRun::State::Completed);
    const QByteArray working = stemBytes + "_crossval";
    QCOMPARE(FileName::toNative(run.workingFolder()), working);
    for (const char *part :
         {"_fold1_train.dat", "_fold3_test.dat", "_fold2_train.rul", "_fold3_test.rec"})
        QVERIFY2(nativeExists(working + '/' + stemName + part), part);
    QCOMPARE(strayFiles(working, stemName), QList<QByteArray>());

    // Checked last, so it covers what every run above wrote. The cross-validation's folder passes
    // too, as its name begins with the stem.
    QCOMPARE(strayFiles(folderBytes, stemName), QList<QByteArray>());
}

// A file manager names a dropped file by a URL whose percent-encoding holds the name's bytes.
void TestFileNames::droppedFileIsShown()
{
    const QByteArray bytes = FileName::toNative(dir->path()) + "/caf\xe9 \xff.txt";
    QVERIFY(FileIo::writeFile(FileName::fromNative(bytes), "dropped text\n"));
    QMimeData data;
    // The slash is left out of the encoding so that the path keeps its separators; the last part
    // becomes caf%E9%20%FF.txt, which fromEncoded takes as already encoded.
    data.setUrls({QUrl::fromEncoded("file://" + bytes.toPercentEncoding("/"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // sendEvent returns only after the window has dealt with the event, so its acceptance can be
    // read at once.
    QCoreApplication::sendEvent(frame, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame, &drop);
    QVERIFY(drop.isAccepted());
    // The two bytes that cannot be decoded each show as U+FFFD, though the file itself is found by
    // its true name.
    QCOMPARE(frame->windowTitle(), QStringLiteral("caf\uFFFD \uFFFD.txt - Ondrel"));
    QString shown;
    for (const auto *view : frame->findChildren<OutputTextView *>())
        shown += view->toPlainText();
    QCOMPARE(shown, QStringLiteral("dropped text\n"));
}

QTEST_MAIN(TestFileNames)
#include "tst_filenames.moc"
