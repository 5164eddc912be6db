#include "app/CMainFrame.h"
#include "app/COndrelApp.h"
#include "app/COndrelView.h"
#include "app/TaskStatusBar.h"
#include "dialogs/CAboutDlg.h"
#include "dialogs/CSettingsDlg.h"
#include "dialogs/CSplashDlg.h"
#include "platform/DataExchange.h"
#include "resources/CommandIds.h"
#include "session/SessionSettings.h"
#include "support/FakeTool.h"
#include "support/ScriptedUi.h"
#include "toollink/TaskMonitor.h"
#include "toollink/ToolRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <csignal>
#include <sys/stat.h>

using namespace CommandId;

namespace {

// Both texts are compared character for character, so wording, tabs and line breaks are part of
// what the tests hold fixed.
const QString configError = QStringLiteral(
    "The configuration file contains wrong data about one or more of these informations:\n\n\t- "
    "KOVA pathname\n\t- Port Number\n\nPlease, complete these information before start.");
const QString notConfigured = QStringLiteral(
    "Fundamental data are not been specified yet.\nAll program functions will be disabled.");

// Returns nothing because QVERIFY leaves a function with a bare return. The file is closed when
// the function ends, so the program started afterwards finds the whole content.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void kovaNotConfigured_data();
    void kovaNotConfigured();
    void kovaConfiguredPeltrixNot();
    void silentVersionQueries();
    void versionQueryThatFallsSilentGivesUp_data();
    void versionQueryThatFallsSilentGivesUp();
    void fileArgumentShownNotOpened();
    void unreadableFileArgumentIsReported_data();
    void unreadableFileArgumentIsReported();
    void aboutShowsReportedVersions();
    void openOptionMakesFileCurrent_data();
    void openOptionMakesFileCurrent();
    void openOptionWithUnreadableFile();
    void stopSignalEndsStartUpBoxes_data();
    void stopSignalEndsStartUpBoxes();

private:
    // Not a slot, so Qt Test does not run it as a test of its own.
    void startIn(const QStringList &arguments = {});

    // Created in init and deleted in cleanup, so every data row gets a fresh directory and a fresh
    // user interface.
    QTemporaryDir *dir = nullptr;
    ScriptedUi *ui = nullptr;
    QString previousDirectory;
    // Class names of the dialogs in the order they opened. A test that also sets onMessage gets
    // the captions of message boxes mixed in, which shows the order of both kinds.
    QStringList modals;
};

void TestStartup::init()
{
    dir = new QTemporaryDir;
    ui = new ScriptedUi;
    // These globals outlive a test, so values left by the previous run must go before the next
    // start.
    sessionSettings = SessionSettings();
    taskMonitor = TaskMonitor();
    // A tool that connects ends the pause at once; only runs that must time out shorten it.
    ToolRun::setAcceptPause(1000);
    // Has to be saved before the change of directory, or cleanup could not return to it.
    previousDirectory = QDir::currentPath();
    QDir::setCurrent(dir->path());
    modals.clear();
    // Answers a modal dialog at once with Rejected, so start-up never waits for a user and no
    // dialog changes the settings.
    ui->modalHandler = [this](QDialog *dialog) {
        modals << QString::fromLatin1(dialog->metaObject()->className());
        return int(QDialog::Rejected);
    };
}

void TestStartup::cleanup()
{
    // The program ends first, while the scripted user interface and the directory it works in
    // still exist.
    theApp.exitInstance();
    // Undoes the short limit that one test sets; without this, later tests would give their tools
    // only 300 ms of silence.
    ToolRun::setVersionSilenceLimit(10000);
    // The temporary directory must no longer be the current one when it is deleted below.
    QDir::setCurrent(previousDirectory);
    taskMonitor = TaskMonitor();
    delete ui;
    delete dir;
}

void TestStartup::startIn(const QStringList &arguments)
{
    QVERIFY(theApp.initInstance(arguments));
    QVERIFY(theApp.mainFrame());
    // The start directory is the directory that was current at start, which init has set.
    QCOMPARE(sessionSettings.startDirectory, dir->path());
}

// The configuration has four lines: KOVA path, KOVA port, PELTRIX path, PELTRIX port. The last row
// has a path but port 0, which counts as not configured, just like an empty file.
void TestStartup::kovaNotConfigured_data()
{
    QTest::addColumn<bool>("configExists");
    QTest::addColumn<QByteArray>("config");
    QTest::newRow("no configuration file") << false << QByteArray();
    QTest::newRow("empty configuration file") << true << QByteArray();
    QTest::newRow("KOVA port 0") << true << QByteArray("/k/kova.exe\n0\n\n0");
}

void TestStartup::kovaNotConfigured()
{
    QFETCH(bool, configExists);
    QFETCH(QByteArray, config);
    const QString configFile = dir->filePath(QStringLiteral("ondrel.cfg"));
    if (configExists)
        writeFile(configFile, config);
    // Boxes and dialogs in the order they come.
    ui->onMessage = [this](const ScriptedUi::Message &box) { modals << box.caption; };

    startIn();

    // A missing file is created empty; an existing one is left as it was.
    QVERIFY(QFileInfo::exists(configFile));
    QFile created(configFile);
    QVERIFY(created.open(QIODevice::ReadOnly));
    // The config column serves twice: as the content written before the start and as the content
    // expected after it. For the missing file both are empty.
    QCOMPARE(created.readAll(), config);
    // The error box leads to the settings dialog. The handler rejects that dialog, the data stay
    // incomplete, and so the warning follows.
    QCOMPARE(modals,
             (QStringList{"CSplashDlg", "ERROR IN CONFIG FILE:", "CSettingsDlg", "WARNING:"}));
    QCOMPARE(ui->texts(), (QStringList{configError, notConfigured}));
    QCOMPARE(ui->messages[0].caption, QStringLiteral("ERROR IN CONFIG FILE:"));
    QCOMPARE(ui->messages[1].caption, QStringLiteral("WARNING:"));
    for (const ScriptedUi::Message &m : ui->messages) {
        QCOMPARE(m.icon, Ui::Icon::None);
        QCOMPARE(m.owner, nullptr);
    }
    CMainFrame *frame = theApp.mainFrame();
    frame->refreshCommandStates();
    for (int id : {OpenDataFile, OpenRuleFile, StartWizard, ShowKovaInformation})
        QVERIFY(!frame->action(id)->isEnabled());
    // Settings must stay available, as it is the way to supply the missing data.
    QVERIFY(frame->action(Settings)->isEnabled());
}

// PELTRIX is optional: an empty path and port 0 on its lines bring no message, and only the
// command that depends on it stays disabled.
void TestStartup::kovaConfiguredPeltrixNot()
{
    const FakeTool kova(dir->path(), QStringLiteral("kova.exe"), "connect\nsend KOVA 1.0\nclose\n");
    const quint16 port = freeLoopbackPort();
    writeFile(dir->filePath(QStringLiteral("ondrel.cfg")),
              kova.path().toLocal8Bit() + "\n" + QByteArray::number(port) + "\n\n0");

    startIn();

    QCOMPARE(modals, QStringList{"CSplashDlg"});
    QVERIFY(ui->messages.isEmpty());
    QCOMPARE(sessionSettings.kovaVersion, QStringLiteral("KOVA 1.0"));
    QVERIFY(sessionSettings.peltrixVersion.isEmpty());
    // The version is asked for by starting the tool with the port to connect back to, so the port
    // must be the one in the configuration.
    QCOMPARE(kova.arguments(), (QStringList{"server", QString::number(port), "version"}));
    theApp.mainFrame()->refreshCommandStates();
    QVERIFY(theApp.mainFrame()->action(OpenDataFile)->isEnabled());
    QVERIFY(!theApp.mainFrame()->action(PreprocessData)->isEnabled());
}

void TestStartup::silentVersionQueries()
{
    // KOVA's program is missing and PELTRIX never connects: start-up says nothing about it.
    const FakeTool peltrix(dir->path(), QStringLiteral("peltrix.exe"), "exit 0\n");
    // Nothing will connect here, so the pause runs to its end; 20 ms instead of 1000 keeps the
    // test short.
    ToolRun::setAcceptPause(20);
    writeFile(dir->filePath(QStringLiteral("ondrel.cfg")),
              dir->filePath(QStringLiteral("missing/kova.exe")).toLocal8Bit() + "\n" +
                  QByteArray::number(freeLoopbackPort()) + "\n" + peltrix.path().toLocal8Bit() +
                  "\n" + QByteArray::number(freeLoopbackPort()));

    startIn();

    QCOMPARE(modals, QStringList{"CSplashDlg"});
    QCOMPARE(ui->texts(), QStringList());
    // Shows that PELTRIX was really started. Otherwise its empty version would say nothing about a
    // tool that fails to connect.
    QVERIFY(peltrix.hasRecord());
    QVERIFY(sessionSettings.kovaVersion.isEmpty());
    QVERIFY(sessionSettings.peltrixVersion.isEmpty());
    QVERIFY(theApp.mainFrame()->isVisible());
}

// A tool that connects and then sends nothing holds start-up for the silence limit only; what
// it sent before counts as its version.
void TestStartup::versionQueryThatFallsSilentGivesUp_data()
{
    // The same value is what the tool sends and what must be stored as its version.
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("nothing at all") << QByteArray();
    QTest::newRow("a version, then silence") << QByteArray("KOVA 2.1");
}

void TestStartup::versionQueryThatFallsSilentGivesUp()
{
    QFETCH(QByteArray, sent);
    // The tool stays connected for 15000 ms, far longer than the limit of 300 ms set below.
    // Start-up must therefore give up by itself and not wait for the tool to close. With nothing
    // to send, the script goes from connect straight to hold.
    const QByteArray script =
        "connect\n" + (sent.isEmpty() ? "" : "send " + sent + "\n") + "hold 15000\nclose\n";
    const FakeTool kova(dir->path(), QStringLiteral("kova.exe"), script);
    const QString peltrixDir = dir->filePath(QStringLiteral("peltrix"));
    QVERIFY(QDir().mkpath(peltrixDir));
    const FakeTool peltrix(peltrixDir, QStringLiteral("peltrix.exe"), script);
    ToolRun::setVersionSilenceLimit(300);
    writeFile(dir->filePath(QStringLiteral("ondrel.cfg")),
              kova.path().toLocal8Bit() + "\n" + QByteArray::number(freeLoopbackPort()) + "\n" +
                  peltrix.path().toLocal8Bit() + "\n" + QByteArray::number(freeLoopbackPort()));

    startIn();

    QVERIFY(kova.hasRecord());
    QVERIFY(peltrix.hasRecord());
    QCOMPARE(sessionSettings.kovaVersion, QString::fromLatin1(sent));
    // Both tools run the same script, so in the second row PELTRIX also reports "KOVA 2.1": the
    // text is stored as received, whatever program it names.
    QCOMPARE(sessionSettings.peltrixVersion, QString::fromLatin1(sent));
    QCOMPARE(ui->texts(), QStringList());
    QVERIFY(theApp.mainFrame()->isVisible());
}

void TestStartup::fileArgumentShownNotOpened()
{
    // Port 0 leaves KOVA unconfigured. That brings the two usual boxes, which the scripted user
    // interface answers, and the file argument is still handled.
    writeFile(dir->filePath(QStringLiteral("ondrel.cfg")), "/k/kova.exe\n0\n\n0");
    const QString data = dir->filePath(QStringLiteral("train.dat"));
    writeFile(data, "concept_list([a]).\r\nobject(x,[]).\r\n");

    startIn({data});

    CMainFrame *frame = theApp.mainFrame();
    // The file has CR LF line ends; the view holds plain LF.
    QCOMPARE(frame->view()->toPlainText(), QStringLiteral("concept_list([a]).\nobject(x,[]).\n"));
    QVERIFY(frame->view()->isReadOnly());
    // A bare file argument is only displayed. It does not become the current data file, unlike one
    // given with --open.
    QVERIFY(sessionSettings.dataFile.isEmpty());
    frame->refreshCommandStates();
    QVERIFY(!frame->action(StartLearning)->isEnabled());
}

void TestStartup::unreadableFileArgumentIsReported_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << "missing";
    // Neither is opened: reading either would wait for ever, or not end at all.
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("directory") << "directory";
}

void TestStartup::unreadableFileArgumentIsReported()
{
    QFETCH(QString, kind);
    writeFile(dir->filePath(QStringLiteral("ondrel.cfg")), "/k/kova.exe\n0\n\n0");
    const QString argument = dir->filePath(QStringLiteral("train.dat"));
    // For "missing" neither branch applies and nothing is created at the path.
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(argument).constData(), 0600), 0);
    else if (kind == QLatin1String("directory"))
        QVERIFY(QDir().mkdir(argument));

    startIn({argument});

    // Only the last message is compared, because the unconfigured KOVA has already caused two
    // others.
    QCOMPARE(ui->texts().last(), QStringLiteral("An error has occurred while opening the file!"));
    QVERIFY(theApp.mainFrame()->isVisible());
    QVERIFY(theApp.mainFrame()->view()->toPlainText().isEmpty());
}

void TestStartup::aboutShowsReportedVersions()
{
    const FakeTool kova(dir->path(), QStringLiteral("kova.exe"), "connect\nsend KOVA 2.5\nclose\n");
    const FakeTool peltrix(dir->path(), QStringLiteral("peltrix.exe"),
                           "connect\nsend PELTRIX 1.1\nclose\n");
    writeFile(dir->filePath(QStringLiteral("ondrel.cfg")),
              kova.path().toLocal8Bit() + "\n" + QByteArray::number(freeLoopbackPort()) + "\n" +
                  peltrix.path().toLocal8Bit() + "\n" + QByteArray::number(freeLoopbackPort()));
    startIn();

    QStringList shown;
    // Replaced only after the start, so start-up dialogs still get the plain rejection and this
    // handler sees the About dialog alone.
    ui->modalHandler = [&shown](QDialog *dialog) {
        dialog->show();
        for (int id : {1090, 1091}) {
            auto *edit = findControl<QLineEdit>(dialog, id);
            // A missing control puts a readable mark such as "<no edit 1090>" into the list, so
            // the comparison below tells which one is absent.
            shown << (edit ? edit->text() : QStringLiteral("<no edit %1>").arg(id));
        }
        dialog->accept();
        return int(QDialog::Accepted);
    };
    theApp.mainFrame()->runCommand(About);

    QCOMPARE(shown, (QStringList{"KOVA 2.5", "PELTRIX 1.1"}));
}

// As the desktop entry starts the program on a double-clicked data file.
void TestStartup::openOptionMakesFileCurrent_data()
{
    QTest::addColumn<bool>("relative");
    QTest::addColumn<bool>("alsoShown");
    QTest::newRow("full path") << false << false;
    QTest::newRow("relative to the start directory") << true << false;
    QTest::newRow("with a file to show as well") << false << true;
}

void TestStartup::openOptionMakesFileCurrent()
{
    QFETCH(bool, relative);
    QFETCH(bool, alsoShown);
    // KOVA has to answer here, unlike in the tests with port 0, because the commands checked at
    // the end need a configured program.
    const FakeTool kova(dir->path(), QStringLiteral("kova.exe"), "connect\nsend KOVA 1.0\nclose\n");
    writeFile(dir->filePath(QStringLiteral("ondrel.cfg")),
              kova.path().toLocal8Bit() + "\n" + QByteArray::number(freeLoopbackPort()) + "\n\n0");
    const QString data = dir->filePath(QStringLiteral("train.dat"));
    writeFile(data, "concept_list(p(X)=.yes, p(X)=.no).\r\nobject(a,[]).\r\n");
    const QString shown = dir->filePath(QStringLiteral("notes.txt"));
    writeFile(shown, "shown\n");
    // The relative name works because init made the temporary directory the current one. The
    // stored name must be the full path in either case.
    QStringList arguments{QStringLiteral("--open"), relative ? QStringLiteral("train.dat") : data};
    if (alsoShown)
        arguments << shown;

    startIn(arguments);

    CMainFrame *frame = theApp.mainFrame();
    QCOMPARE(sessionSettings.dataFile, data);
    // The data file lists two concepts, p(X)=.yes and p(X)=.no, and none is learned yet, hence 0 /
    // 2.
    QCOMPARE(frame->taskStatusBar()->paneText(TaskStatusBar::LearnedPane),
             QStringLiteral(" Learned concepts: 0 / 2 "));
    QCOMPARE(frame->taskStatusBar()->paneText(TaskStatusBar::ElapsedPane),
             QStringLiteral(" Elapsed time: 0:00:00 "));
    // Opening a file makes it current without displaying it. The view stays empty unless a second
    // file is given to be shown.
    QCOMPARE(frame->view()->toPlainText(), alsoShown ? QStringLiteral("shown\n") : QString());
    QCOMPARE(ui->texts(), QStringList());
    for (int id : {StartLearning, ShowDataFile, LearningParameters, CloseDataFile})
        QVERIFY2(frame->action(id)->isEnabled(), qPrintable(QString::number(id)));
}

// A file that cannot be opened must not become current, and the program still comes up with its
// window.
void TestStartup::openOptionWithUnreadableFile()
{
    writeFile(dir->filePath(QStringLiteral("ondrel.cfg")), "/k/kova.exe\n0\n\n0");

    startIn({QStringLiteral("--open"), dir->filePath(QStringLiteral("missing.dat"))});

    QCOMPARE(ui->texts().last(), QStringLiteral("An error has occurred while opening the file!"));
    QVERIFY(sessionSettings.dataFile.isEmpty());
    QVERIFY(theApp.mainFrame()->isVisible());
}

// A stop signal while a box or dialog of the start-up waits for its answer ends the program
// as it does once the main window is up, and nothing of the start-up comes after it. The box
// is played by a nested event loop that only the stop may leave, as a real box's would be.
void TestStartup::stopSignalEndsStartUpBoxes_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("stoppedIn"); // a box's text or a dialog's class
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("configuration box, SIGTERM")
        << QByteArray() << QStringList() << configError << int(SIGTERM);
    QTest::newRow("settings dialog, SIGHUP")
        << QByteArray() << QStringList() << "CSettingsDlg" << int(SIGHUP);
    QTest::newRow("error box of --open on a FIFO, SIGTERM")
        << QByteArray("/k/kova.exe\n0\n\n0") << QStringList{"--open", "fifo"}
        << "An error has occurred while opening the file!" << int(SIGTERM);
    QTest::newRow("error box of a FIFO to show, SIGINT")
        << QByteArray("/k/kova.exe\n0\n\n0") << QStringList{"fifo"}
        << "An error has occurred while opening the file!" << int(SIGINT);
}

void TestStartup::stopSignalEndsStartUpBoxes()
{
    QFETCH(QByteArray, config);
    QFETCH(QStringList, arguments);
    QFETCH(QString, stoppedIn);
    QFETCH(int, signalNumber);
    if (!config.isEmpty())
        writeFile(dir->filePath(QStringLiteral("ondrel.cfg")), config);
    QCOMPARE(::mkfifo(QFile::encodeName(dir->filePath(QStringLiteral("fifo"))).constData(), 0600),
             0);
    int shownAfterStop = 0;
    bool stopShown = false;
    const auto waitForStop = [&](const QString &shown) {
        if (stopShown) {
            ++shownAfterStop;
            return;
        }
        if (shown != stoppedIn)
            return;
        stopShown = true;
        QEventLoop box;
        QTimer giveUp; // the test fails rather than hangs
        giveUp.callOnTimeout(&box, [&box] { box.exit(-2); });
        giveUp.start(120000);
        std::raise(signalNumber);
        QVERIFY(box.exec() != -2);
    };
    ui->onMessage = [&](const ScriptedUi::Message &box) { waitForStop(box.text); };
    ui->modalHandler = [&](QDialog *dialog) {
        waitForStop(QString::fromLatin1(dialog->metaObject()->className()));
        return int(QDialog::Rejected);
    };

    const bool started = theApp.initInstance(arguments);

    // The application leaves its loops; a later exec() would start afresh.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    QVERIFY(stopShown);
    QVERIFY(!started);
    QCOMPARE(theApp.stopStatus(), 128 + signalNumber);
    QCOMPARE(shownAfterStop, 0);
    QVERIFY(!theApp.mainFrame() || !theApp.mainFrame()->isVisible());
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
