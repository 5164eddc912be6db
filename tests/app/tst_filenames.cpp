#include "app/CMainFrame.h"
#include "app/TaskStatusBar.h"
#include "commands/SessionCommands.h"
#include "crossval/CrossValidationRun.h"
#include "session/SessionSettings.h"
#include "support/FakeTool.h"
#include "support/ScriptedUi.h"
#include "toollink/PreprocessorLink.h"
#include "toollink/TaskMonitor.h"
#include "tools/ToolFixtures.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Data files whose names hold quotes, backslashes, blanks, a leading dash and accented
// letters, learned, tested, pre-processed and cross-validated with the bundled tools: every
// tool gets the name as it is, and writes its files under it and nowhere else.
class TestFileNames : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void toolsGetTheNameUnchanged_data();
    void toolsGetTheNameUnchanged();

private:
    // The names in the folder that do not start with the stem: files a tool wrote under a
    // name it was not given.
    QStringList strayFiles(const QString &stemName) const;

    QTemporaryDir *dir = nullptr;
    ScriptedUi *ui = nullptr;
    CMainFrame *frame = nullptr;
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

void TestFileNames::cleanup()
{
    delete frame;
    taskMonitor = TaskMonitor();
    delete ui;
    delete dir;
}

QStringList TestFileNames::strayFiles(const QString &stemName) const
{
    QStringList stray;
    for (const QString &name :
         QDir(dir->path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!name.startsWith(stemName))
            stray << name;
    }
    return stray;
}

void TestFileNames::toolsGetTheNameUnchanged_data()
{
    QTest::addColumn<QString>("stemName");
    QTest::newRow("double and single quotes") << QStringLiteral("it's \"quoted\"");
    QTest::newRow("quotes at both ends") << QStringLiteral("\"both ends\"");
    QTest::newRow("backslash") << QStringLiteral("back\\slash");
    QTest::newRow("blanks") << QStringLiteral("two  blanks ");
    QTest::newRow("leading dash") << QStringLiteral("-learn");
    QTest::newRow("accented letters") << QStringLiteral("caf\u00e9 \u00e0 l'\u00e9t\u00e9");
    QTest::newRow("all of them") << QStringLiteral("-it's \"a\" b\\c \u00e9");
}

void TestFileNames::toolsGetTheNameUnchanged()
{
    QFETCH(QString, stemName);
    const QString stem = dir->filePath(stemName);
    const QString data = stem + QStringLiteral(".dat");
    QVERIFY(QFile::copy(ToolFixtures::examplesDir() + QStringLiteral("/weather.dat"), data));

    // Learning, then testing the rules it wrote on the same file.
    SessionCommands::useDataFile(data);
    SessionCommands::runTask(SessionCommands::Task::Learning, SessionCommands::TaskOrigin::Command,
                             frame);
    QCOMPARE(ui->texts(), QStringList{"KOVA task is been performed successfully"});
    QCOMPARE(sessionSettings.trainingReportName, stem + ".out");
    QVERIFY(QFile::exists(stem + ".rul"));
    sessionSettings.ruleFile = stem + ".rul";
    SessionCommands::runTask(SessionCommands::Task::Testing, SessionCommands::TaskOrigin::Command,
                             frame);
    QCOMPARE(ui->texts().last(), QStringLiteral("KOVA task is been performed successfully"));
    QVERIFY(QFile::exists(stem + ".rec"));

    // Every pre-processing run; each offers its report under the same stem.
    ui->messages.clear();
    const QString base = SessionSettings::toolFileArgument(data);
    preprocessorLink.describeData(base);
    QVERIFY(preprocessorLink.partitionKFold(base, 3));
    QVERIFY(preprocessorLink.partitionLeaveOneOut(base));
    QVERIFY(preprocessorLink.partitionSplit(base, 0.7f));
    QCOMPARE(ui->texts(), QStringList(4, "Task performed successfully.\nDo You want to see the "
                                         "report file?"));
    QVERIFY(QFile::exists(stem + ".nfo"));
    QVERIFY(QFile::exists(stem + ".txt"));

    // The cross-validation, in a working folder named after the file.
    CrossValidationRun run;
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

    QCOMPARE(strayFiles(stemName), QStringList());
}

QTEST_MAIN(TestFileNames)
#include "tst_filenames.moc"
