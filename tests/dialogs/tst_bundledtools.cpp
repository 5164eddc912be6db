/*
 * Runs the search for the bundled tools and the Settings dialog against a temporary installed tree
 * with scripted fake tools, and against the tools in the build tree. Before each test, init makes
 * a new folder and ScriptedUi and resets sessionSettings, the global that the dialog and the tests
 * share. Where fakes are needed, installTools puts them on disk before it builds the dialog,
 * because the dialog is handed the finished search result. The tests then click buttons and check
 * the fields, the arguments the fakes received, the messages shown and the stored settings.
 */
#include "dialogs/CSettingsDlg.h"
#include "platform/DataExchange.h"
#include "platform/FileIo.h"
#include "platform/FileName.h"
#include "platform/FileSystem.h"
#include "session/BundledTools.h"
#include "session/SessionSettings.h"
#include "support/FakeTool.h"
#include "support/ScriptedUi.h"
#include "support/TestFiles.h"
#include "toollink/ToolRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>

// The tools that come with the program: found below an installed program's prefix and in the
// build tree, and put into the Settings dialog. The tools answer on the default port 2702.
namespace {

using Id = CSettingsDlg::ControlId;

// Relative to the program's folder and not to the prefix: from usr/bin it leads to
// usr/lib/ondrel/tools. It must stay in step with toolsFolder in InstalledTree.
const QString toolsFromProgram = QStringLiteral("../lib/ondrel/tools");

// An installed tree below prefix: bin/ for the program, lib/ondrel/tools/ for the tools.
struct InstalledTree
{
    explicit InstalledTree(const QString &prefix)
        : programFolder(prefix + QStringLiteral("/bin"))
        , toolsFolder(prefix + QStringLiteral("/lib/ondrel/tools"))
    {
        // mkpath also makes the missing parents, so the prefix itself need not exist.
        QDir().mkpath(programFolder);
        QDir().mkpath(toolsFolder);
    }

    QString programFolder;
    QString toolsFolder;
};

// Sets just the installed rule. The empty members are those of the build tree, so a tool found
// with this layout was found relative to the program's folder.
BundledToolLayout installedLayout()
{
    return {toolsFromProgram, QString(), QString(), QString()};
}

// A file that cannot be opened reads as empty, which makes a comparison with expected content
// fail.
QByteArray fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestBundledTools : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void foundInInstalledTree_data();
    void foundInInstalledTree();
    void foundBelowANameThatIsNotUtf8();
    void foundInBuildTree();
    void browseStartsInToolsFolder_data();
    void browseStartsInToolsFolder();
    void useBundledToolsFillsBothAndTests();
    void useBundledToolsThenOkSaves();
    void useBundledToolsReportsToolThatDoesNotAnswer();
    void buildTreeToolsAnswer();

private:
    // These helpers look controls up in the current dialog, so dlg must have been made first.
    QLineEdit *edit(int id) const { return findControl<QLineEdit>(dlg.get(), id); }
    QPushButton *button(int id) const { return findControl<QPushButton>(dlg.get(), id); }
    void click(int id) const { QTest::mouseClick(button(id), Qt::LeftButton); }
    // Takes the scripts that the two fakes follow when they are started, then shows a dialog that
    // knows both tools.
    void installTools(const QByteArray &kovaScript, const QByteArray &peltrixScript);

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ScriptedUi> ui;
    std::unique_ptr<InstalledTree> tree;
    // Both fakes stay null in tests that do not call installTools.
    std::unique_ptr<FakeTool> kova;
    std::unique_ptr<FakeTool> peltrix;
    std::unique_ptr<CSettingsDlg> dlg;
};

void TestBundledTools::init()
{
    dir = std::make_unique<QTemporaryDir>();
    ui = std::make_unique<ScriptedUi>();
    tree = std::make_unique<InstalledTree>(dir->filePath(QStringLiteral("usr")));
    // This setting is static and outlives the test, so cleanup puts it back to 1000.
    ToolRun::setAcceptPause(100);
    sessionSettings = SessionSettings();
    sessionSettings.startDirectory = dir->path();
    // A first start: nothing configured yet, and the empty file that start-up made.
    sessionSettings.kovaPath.clear();
    // With 0 here, the port 2702 seen later must have been filled in by the dialog.
    sessionSettings.kovaPort = 0;
    QFile config(sessionSettings.configFileName());
    // Opening for writing is enough to create the empty file; it is closed when config goes out of
    // scope.
    QVERIFY(config.open(QIODevice::WriteOnly));
}

void TestBundledTools::cleanup()
{
    // The dialog goes first, while the tools and the ui it was used with still exist. The folder
    // goes last because the tree and the fakes lie in it.
    dlg.reset();
    kova.reset();
    peltrix.reset();
    tree.reset();
    ui.reset();
    dir.reset();
    ToolRun::setAcceptPause(1000);
    sessionSettings = SessionSettings();
}

void TestBundledTools::installTools(const QByteArray &kovaScript, const QByteArray &peltrixScript)
{
    kova = std::make_unique<FakeTool>(tree->toolsFolder, QStringLiteral("kova.exe"), kovaScript);
    peltrix =
        std::make_unique<FakeTool>(tree->toolsFolder, QStringLiteral("peltrix.exe"), peltrixScript);
    // The search looks at the disk at this moment, so both fakes must already be in place.
    dlg = std::make_unique<CSettingsDlg>(nullptr,
                                         findBundledTools(tree->programFolder, installedLayout()));
    dlg->show();
}

void TestBundledTools::foundInInstalledTree_data()
{
    QTest::addColumn<bool>("withKova");
    QTest::addColumn<bool>("withPeltrix");
    QTest::addColumn<bool>("executable");
    QTest::newRow("both") << true << true << true;
    QTest::newRow("KOVA alone") << true << false << true;
    QTest::newRow("PELTRIX alone") << false << true << true;
    QTest::newRow("not executable") << true << true << false;
}

void TestBundledTools::foundInInstalledTree()
{
    QFETCH(bool, withKova);
    QFETCH(bool, withPeltrix);
    QFETCH(bool, executable);
    // Holds the expected result for each tool, KOVA first: its path if it should be found,
    // otherwise an empty string. "KOVA alone" gives the path and then an empty string.
    QStringList made;
    for (const auto &[wanted, name] :
         {std::pair{withKova, QStringLiteral("kova.exe")}, {withPeltrix, "peltrix.exe"}}) {
        const QString path = tree->toolsFolder + QLatin1Char('/') + name;
        made << (wanted && executable ? path : QString());
        if (!wanted)
            continue;
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A file without the execute permission must count as absent, although it exists under the
        // right name.
        QVERIFY(file.setPermissions(executable ? QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                               : QFileDevice::ReadOwner));
    }

    const BundledTools found = findBundledTools(tree->programFolder, installedLayout());

    QCOMPARE(found.kovaPath, made.at(0));
    QCOMPARE(found.peltrixPath, made.at(1));
    // found() requires both tools; one alone still has its path reported but does not count as
    // found.
    QCOMPARE(found.found(), withKova && withPeltrix && executable);
    // The build tree's rule does not apply to an installed program.
    BundledToolLayout layout = installedLayout();
    layout.buildProgramFolder = dir->filePath(QStringLiteral("build"));
    QCOMPARE(findBundledTools(tree->programFolder, layout).kovaPath, made.at(0));
}

// An installation below a folder whose name holds a Latin-1 byte.
void TestBundledTools::foundBelowANameThatIsNotUtf8()
{
    // Neither byte is valid UTF-8 here, so the name has to survive the way from native bytes to
    // QString and back. The helpers from platform/ are used for the files because QFile's own name
    // encoding could not reproduce these bytes.
    const QString prefix = dir->path() + FileName::fromNative("/caf\xe9 \xff");
    const QString tools = prefix + QStringLiteral("/lib/ondrel/tools");
    QVERIFY(FileSystem::makePath(prefix + QStringLiteral("/bin")));
    QVERIFY(FileSystem::makePath(tools));
    for (const char *name : {"/kova.exe", "/peltrix.exe"}) {
        QVERIFY(FileIo::writeFile(tools + QLatin1String(name), "#!/bin/sh\n"));
        // chmod needs the native bytes of the name; 0700 includes the execute permission that the
        // search asks for.
        QCOMPARE(::chmod(FileName::toNative(tools + QLatin1String(name)).constData(), 0700), 0);
    }
    const BundledTools found = findBundledTools(prefix + QStringLiteral("/bin"), installedLayout());
    QCOMPARE(found.kovaPath, tools + QStringLiteral("/kova.exe"));
    QCOMPARE(found.peltrixPath, tools + QStringLiteral("/peltrix.exe"));
    // Removed with the byte-aware helper before QTemporaryDir clears its folder through Qt's own
    // names.
    removeTree(prefix);
}

void TestBundledTools::foundInBuildTree()
{
    // This build's own program folder, and a copy of the program elsewhere.
    const BundledToolLayout layout = thisProgramsLayout();
    const BundledTools found = findBundledTools(layout.buildProgramFolder, layout);
    QVERIFY(found.found());
    QCOMPARE(QFileInfo(found.kovaPath).fileName(), QStringLiteral("kova.exe"));
    QCOMPARE(QFileInfo(found.peltrixPath).fileName(), QStringLiteral("peltrix.exe"));
    QVERIFY(QFileInfo(found.kovaPath).isExecutable());
    // The installed tree holds no tools in this test, and the build tree's rule must not apply
    // when the program runs from another folder.
    QVERIFY(!findBundledTools(tree->programFolder, layout).found());
}

void TestBundledTools::browseStartsInToolsFolder_data()
{
    QTest::addColumn<bool>("isKova");
    QTest::addColumn<bool>("withPath");
    QTest::newRow("KOVA, no path yet") << true << false;
    QTest::newRow("KOVA with a path") << true << true;
    QTest::newRow("PELTRIX, no path yet") << false << false;
    QTest::newRow("PELTRIX with a path") << false << true;
}

void TestBundledTools::browseStartsInToolsFolder()
{
    QFETCH(bool, isKova);
    QFETCH(bool, withPath);
    // The conditional selects which of the two settings is assigned. This has to come before
    // installTools, which constructs the dialog from the settings.
    if (withPath)
        (isKova ? sessionSettings.kovaPath : sessionSettings.peltrixPath) =
            QStringLiteral("/opt/elsewhere/tool.exe");
    // The scripts may be empty because browsing does not run the tools; the files just have to
    // exist.
    installTools({}, {});

    click(isKova ? Id::KovaBrowseButton : Id::PeltrixBrowseButton);

    // Exactly one file dialog may open. With a path already set, the tools folder is not proposed
    // and the start folder is passed as empty.
    QCOMPARE(ui->openFolders, QStringList{withPath ? QString() : tree->toolsFolder});
}

void TestBundledTools::useBundledToolsFillsBothAndTests()
{
    // Each fake accepts a connection, answers with its version line and closes.
    installTools("connect\nsend KOVA 9.9\nclose\n", "connect\nsend PELTRIX 4.2\nclose\n");
    QVERIFY(button(Id::UseBundledToolsButton)->isEnabled());

    click(Id::UseBundledToolsButton);

    QCOMPARE(edit(Id::KovaPathEdit)->text(), kova->path());
    QCOMPARE(edit(Id::PeltrixPathEdit)->text(), peltrix->path());
    QCOMPARE(edit(Id::KovaPortEdit)->text(), QStringLiteral("2702"));
    QCOMPARE(edit(Id::PeltrixPortEdit)->text(), QStringLiteral("2702"));
    // Both were asked for their versions on the default port, which leaves the port out.
    QCOMPARE(kova->arguments(), (QStringList{"server", "version"}));
    QCOMPARE(peltrix->arguments(), (QStringList{"server", "version"}));
    // A passed test stores the version in sessionSettings at once, whereas the path stays unsaved,
    // as the last check shows.
    QCOMPARE(sessionSettings.kovaVersion, QStringLiteral("KOVA 9.9"));
    QCOMPARE(sessionSettings.peltrixVersion, QStringLiteral("PELTRIX 4.2"));
    // Tested and not saved yet: nothing is said, and Save waits.
    QCOMPARE(ui->texts(), QStringList());
    QVERIFY(dlg->isModified());
    QVERIFY(dlg->isTested());
    QVERIFY(dlg->peltrixTestHasPassed());
    QVERIFY(button(Id::SaveButton)->isEnabled());
    QVERIFY(sessionSettings.kovaPath.isEmpty());
}

// A newcomer's whole configuration: "Use bundled tools", then OK.
void TestBundledTools::useBundledToolsThenOkSaves()
{
    installTools("connect\nsend KOVA 9.9\nclose\n", "connect\nsend PELTRIX 4.2\nclose\n");

    click(Id::UseBundledToolsButton);
    // No separate test is needed before OK, since the previous click has already tested both
    // tools.
    click(Id::OkButton);

    QVERIFY(!dlg->isVisible());
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    QCOMPARE(ui->texts(), QStringList());
    QCOMPARE(sessionSettings.kovaPath, kova->path());
    QCOMPARE(sessionSettings.kovaPort, 2702);
    QCOMPARE(sessionSettings.peltrixPath, peltrix->path());
    QCOMPARE(sessionSettings.peltrixPort, 2702);
    // The file has four lines, path and port for KOVA and then for PELTRIX, with paths in the
    // local 8-bit encoding and no line break after the last port.
    QCOMPARE(fileText(sessionSettings.configFileName()),
             kova->path().toLocal8Bit() + "\n2702\n" + peltrix->path().toLocal8Bit() + "\n2702");
}

void TestBundledTools::useBundledToolsReportsToolThatDoesNotAnswer()
{
    // The PELTRIX script ends without connecting, so no version arrives, while KOVA still answers
    // normally.
    installTools("connect\nsend KOVA 9.9\nclose\n", "exit 0\n");

    click(Id::UseBundledToolsButton);

    // One message in total: the passed KOVA test says nothing.
    QCOMPARE(ui->texts(), QStringList{"The performed test has failed.\nPlease, change the "
                                      "PELTRIX port number and/or path."});
    QCOMPARE(ui->messages.first().icon, Ui::Icon::Error);
    // isTested() holds in spite of the PELTRIX failure, which has its own flag. That is why OK can
    // still save KOVA below.
    QVERIFY(dlg->isTested());
    QVERIFY(!dlg->peltrixTestHasPassed());
    // OK keeps KOVA and leaves PELTRIX as it was, as after a failed PELTRIX test.
    click(Id::OkButton);
    QVERIFY(!dlg->isVisible());
    QCOMPARE(sessionSettings.kovaPath, kova->path());
    QVERIFY(sessionSettings.peltrixPath.isEmpty());
}

// The tools the build made, as scripts/run.sh starts the program from the build tree.
void TestBundledTools::buildTreeToolsAnswer()
{
    // Uses the real tools and not fakes, so they must have been built before this test runs.
    const BundledToolLayout layout = thisProgramsLayout();
    dlg = std::make_unique<CSettingsDlg>(nullptr,
                                         findBundledTools(layout.buildProgramFolder, layout));
    dlg->show();
    click(Id::KovaBrowseButton);
    QCOMPARE(ui->openFolders, QStringList{QFileInfo(layout.buildKovaPath).absolutePath()});

    click(Id::UseBundledToolsButton);
    click(Id::OkButton);

    QCOMPARE(ui->texts(), QStringList());
    QVERIFY(!dlg->isVisible());
    // Comparing QFileInfo objects asks whether both name the same file, so a different spelling of
    // the path does not matter.
    QCOMPARE(QFileInfo(sessionSettings.kovaPath), QFileInfo(layout.buildKovaPath));
    QCOMPARE(QFileInfo(sessionSettings.peltrixPath), QFileInfo(layout.buildPeltrixPath));
    // The real tools determine their version text, so the test asks just that one was received.
    QVERIFY(!sessionSettings.kovaVersion.isEmpty());
    QVERIFY(!sessionSettings.peltrixVersion.isEmpty());
}

// The dialog is a widget, so this test needs the full application object and a Qt platform plugin.
QTEST_MAIN(TestBundledTools)
#include "tst_bundledtools.moc"
