/*
 * Runs learning and testing tasks through SessionCommands::runTask with a fake KOVA and checks the
 * output view, the status panes, the messages and the report names kept in the settings. The
 * tool's output flows through the global task monitor into the view and the panes, while success
 * is decided by an end marker in the report file. A test sets its script and settings before
 * runTask, which returns only when the task is over, so the checks can follow directly. The
 * monitor and the settings are global and are reset around each run.
 */
#include "app/COndrelView.h"
#include "app/TaskStatusBar.h"
#include "commands/SessionCommands.h"
#include "session/SessionSettings.h"
#include "support/FakeTool.h"
#include "support/ScriptedUi.h"
#include "toollink/TaskMonitor.h"
#include "toollink/ToolRun.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// One line of the fake tool's script that sends text: escapes the bytes it cannot hold.
QByteArray sendLine(const QByteArray &text)
{
    QByteArray escaped = text;
    // Backslashes must be doubled first. A line feed then becomes a backslash and an n; in the
    // reverse order that new backslash would be doubled too, and the tool would send the two
    // characters instead of a line feed.
    escaped.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r");
    return "send " + escaped + "\n";
}

// What KOVA tells while it learns, as the tool sends it, one write per line. Every line is
// as long as the largest piece, so that the pieces the run receives are the lines, and no
// word that the panes count is cut between two pieces, however the writes arrive.
struct LearningTalk
{
    // Grows together with text: script holds the tool's commands, text the raw bytes those
    // commands send, from which the expected view is derived.
    QByteArray script;
    QByteArray text;

    void sendLine(const QByteArray &words, const QByteArray &end = "\n")
    {
        // The padding leaves room for the line end, so a line with CR LF has one dot fewer and the
        // same total length. leftJustified does not cut, so the words must be short enough to fit
        // in one piece.
        const QByteArray line = words.leftJustified(ToolRun::maxPieceSize - end.size(), '.') + end;
        // The leading colons are needed: inside the struct the plain name means this method, which
        // hides the free function.
        script += ::sendLine(line);
        text += line;
    }
};

// The last words of a complete report, one for learning and one for testing. Tests write them into
// the report to make a task count as finished.
const QByteArray learningMarker = "End of the learning process";
const QByteArray testingMarker = "End of recognition process";

} // namespace

class TestLearningRun : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void learningRun_data();
    void learningRun();
    void learningWithoutMarkerFails();
    void reportLeftAsFifoFails_data();
    void reportLeftAsFifoFails();
    void oldReportCountsWhenToolCannotStart();
    void testingRun_data();
    void testingRun();

private:
    // The path without extension. KOVA receives it as an argument, and the names of the data,
    // report and rule files are made by adding .dat, .out, .rec or .rul.
    QString dataStem() const { return dir->filePath(QStringLiteral("train")); }
    const ScriptedUi::Message *notification() const;

    QTemporaryDir *dir = nullptr;
    ScriptedUi *ui = nullptr;
    QWidget *mainWindow = nullptr;
    // The view and the bar are children of mainWindow and are deleted with it, so cleanup does not
    // delete them itself.
    COndrelView *view = nullptr;
    TaskStatusBar *bar = nullptr;
    FakeTool *tool = nullptr;
};

void TestLearningRun::init()
{
    dir = new QTemporaryDir;
    ui = new ScriptedUi;
    sessionSettings = SessionSettings();
    taskMonitor = TaskMonitor();
    mainWindow = new QWidget;
    view = new COndrelView(mainWindow);
    bar = new TaskStatusBar(mainWindow);
    // Has to follow the reset of the monitor above, which would otherwise discard the attached
    // panes.
    taskMonitor.attachPanes(bar);
    tool = new FakeTool(dir->path(), QStringLiteral("kova.exe"));
    sessionSettings.kovaPath = tool->path();
    sessionSettings.kovaPort = freeLoopbackPort();
    // Only the name is set. The file does not exist until a test writes it.
    sessionSettings.dataFile = dataStem() + QStringLiteral(".dat");
    // Every tool here connects or cannot start at all. A connection ends the pause at once, so
    // the full pause costs nothing and gives a busy machine all of its time to start the tool.
    ToolRun::setAcceptPause(1000);
}

void TestLearningRun::cleanup()
{
    ToolRun::setAcceptPause(1000);
    // The monitor lets go of the panes before the window that owns them is deleted.
    taskMonitor = TaskMonitor();
    delete tool;
    delete mainWindow;
    delete ui;
    delete dir;
}

// Finds the closing message of a task among any error boxes; null if none was shown. The pointer
// refers into the message list, so it must not be kept while further messages may arrive.
const ScriptedUi::Message *TestLearningRun::notification() const
{
    for (const ScriptedUi::Message &m : ui->messages) {
        if (m.caption == QLatin1String("Notification message"))
            return &m;
    }
    return nullptr;
}

void TestLearningRun::learningRun_data()
{
    QTest::addColumn<bool>("wizard");
    QTest::newRow("Start Learning") << false;
    QTest::newRow("wizard") << true;
}

void TestLearningRun::learningRun()
{
    QFETCH(bool, wizard);
    QFile data(sessionSettings.dataFile);
    QVERIFY(data.open(QIODevice::WriteOnly));
    // Four concepts: the comma inside p(X,Y) does not separate entries, and the lines before and
    // after the list do not count.
    data.write("maxstar(5).\nconcept_list(p(X,Y),q(Z),r,s).\nfoo(a).\n");
    data.close();
    taskMonitor.countConcepts();
    // A name left from an earlier test of the rules, planted to show that learning clears it.
    sessionSettings.testingReportName = QStringLiteral("old.rec");

    LearningTalk talk;
    // The two accented letters take two bytes each in UTF-8, so this line has fewer characters
    // than bytes. It shows that the view decodes the output.
    talk.sendLine("KOVA learning \xc3\xa9t\xc3\xa9");
    for (int i = 1; i <= 3; ++i) {
        talk.sendLine("Learned concept: c" + QByteArray::number(i));
        talk.sendLine(QByteArray::number(i * 10) + "/40 positive examples covered");
        talk.sendLine(QByteArray("Rule text ").repeated(50));
    }
    // The last count decides the progress pane: 33 of 40 is 82.5 percent, shown as 82. The CR LF
    // also shows that line ends are converted.
    talk.sendLine("33/40 positive examples covered", "\r\n");
    talk.sendLine("done");
    // Arguments are counted from 0, so {arg3} is the path without extension after "server", the
    // port and "learn". The report ends with the marker, which makes the task a success.
    tool->setScript("connect\n" + talk.script + "write {arg3}.out rules\\n" + learningMarker +
                    "\\n\nwrite {arg3}.rul rule(a).\nclose\n");

    if (wizard)
        SessionCommands::runTask(SessionCommands::Task::Learning,
                                 SessionCommands::TaskOrigin::Wizard, mainWindow);
    else
        SessionCommands::runTask(SessionCommands::Task::Learning,
                                 SessionCommands::TaskOrigin::Command, mainWindow);

    QCOMPARE(tool->arguments(), (QStringList{"server", QString::number(sessionSettings.kovaPort),
                                             "learn", dataStem()}));
    QString expected = QString::fromUtf8(talk.text);
    expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QCOMPARE(view->toPlainText(), expected);
    // The talk has 1 + 3 * 3 + 2 = 12 line feeds. The empty line after the last one counts too,
    // giving 13.
    QCOMPARE(view->store().lineCount(), talk.text.count('\n') + 1);
    QCOMPARE(taskMonitor.learnedCount, 3);
    QCOMPARE(bar->paneText(TaskStatusBar::LearnedPane), " Learned concepts: 3 / 4 ");
    QCOMPARE(bar->paneText(TaskStatusBar::ProgressPane), " Progress: 82 % ");
    QVERIFY(QRegularExpression(QStringLiteral("^ Elapsed time: 0:00:\\d\\d $"))
                .match(bar->paneText(TaskStatusBar::ElapsedPane))
                .hasMatch());
    QCOMPARE(bar->paneText(TaskStatusBar::MessagePane), "Work complete");
    QCOMPARE(sessionSettings.trainingReportName, dataStem() + QStringLiteral(".out"));
    // The wizard leaves the name of the training rule file empty; the plain command sets it.
    QCOMPARE(sessionSettings.trainingRuleName,
             wizard ? QString() : dataStem() + QStringLiteral(".rul"));
    QVERIFY(sessionSettings.testingReportName.isEmpty());
    QCOMPARE(ui->messages.size(), 1);
    const ScriptedUi::Message *m = notification();
    QVERIFY(m);
    QCOMPARE(m->text, "KOVA task is been performed successfully");
    QCOMPARE(m->icon, Ui::Icon::Information);
    QCOMPARE(m->buttons, Ui::Buttons::Ok);
    QCOMPARE(m->owner, mainWindow);
}

void TestLearningRun::learningWithoutMarkerFails()
{
    // The report exists but lacks the marker, as after a crash in the middle of the work.
    tool->setScript("connect\nsend Learned concept: a\\n\nwrite {arg3}.out crashed halfway\n"
                    "exit 1\n");

    SessionCommands::runTask(SessionCommands::Task::Learning, SessionCommands::TaskOrigin::Command,
                             mainWindow);

    QCOMPARE(view->toPlainText(), "Learned concept: a\n");
    QCOMPARE(bar->paneText(TaskStatusBar::MessagePane), "Work abnormal termination");
    QCOMPARE(ui->texts(), QStringList{"KOVA task is not been completed"});
    QCOMPARE(notification()->owner, mainWindow);
    // The names are set although the task failed, so the partial report can still be found.
    QCOMPARE(sessionSettings.trainingReportName, dataStem() + QStringLiteral(".out"));
    QCOMPARE(sessionSettings.trainingRuleName, dataStem() + QStringLiteral(".rul"));
}

// A report that is not a regular file is never opened: reading a FIFO would wait for ever.
void TestLearningRun::reportLeftAsFifoFails_data()
{
    QTest::addColumn<bool>("testing");
    QTest::addColumn<QString>("report");
    QTest::newRow("learning") << false << ".out";
    QTest::newRow("testing") << true << ".rec";
}

void TestLearningRun::reportLeftAsFifoFails()
{
    QFETCH(bool, testing);
    QFETCH(QString, report);
    const QString fifo = dataStem() + report;
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Testing needs a rule file to name on the command line; the learning row does not depend on
    // it.
    sessionSettings.ruleFile = dataStem() + QStringLiteral(".rul");
    tool->setScript("connect\nsend working\\n\nclose\n");

    SessionCommands::runTask(testing ? SessionCommands::Task::Testing
                                     : SessionCommands::Task::Learning,
                             SessionCommands::TaskOrigin::Command, mainWindow);

    // The unreadable report is named first, and then the task is reported as not completed.
    QCOMPARE(ui->texts(), (QStringList{"An error has occurred while opening the file:\n" + fifo,
                                       "KOVA task is not been completed"}));
    QCOMPARE(bar->paneText(TaskStatusBar::MessagePane), "Work abnormal termination");
}

void TestLearningRun::oldReportCountsWhenToolCannotStart()
{
    QFile report(dataStem() + QStringLiteral(".out"));
    QVERIFY(report.open(QIODevice::WriteOnly));
    // The marker is already in place before the run. As the tool cannot start, this older report
    // is the one that gets judged.
    report.write("an earlier task\n" + learningMarker + "\n");
    report.close();
    sessionSettings.kovaPath = dir->filePath(QStringLiteral("missing/kova.exe"));
    // Fills the view beforehand, so that finding it empty later proves a run clears old output
    // even when no tool starts.
    taskMonitor.appendOutput("earlier output");
    taskMonitor.finishOutput();

    SessionCommands::runTask(SessionCommands::Task::Learning, SessionCommands::TaskOrigin::Command,
                             mainWindow);

    QVERIFY(view->toPlainText().isEmpty());
    QCOMPARE(ui->texts(), (QStringList{"An error was occurred when launching the program execution",
                                       "KOVA task is been performed successfully"}));
    QCOMPARE(bar->paneText(TaskStatusBar::MessagePane), "Work complete");
}

void TestLearningRun::testingRun_data()
{
    QTest::addColumn<bool>("wizard");
    QTest::addColumn<bool>("writesReport");
    QTest::newRow("Start Testing") << false << true;
    QTest::newRow("Start Testing, no report") << false << false;
    QTest::newRow("wizard") << true << true;
}

void TestLearningRun::testingRun()
{
    QFETCH(bool, wizard);
    QFETCH(bool, writesReport);
    // The space in the directory name shows that the path reaches the tool as one argument; the
    // extension is removed on the way.
    sessionSettings.ruleFile = dir->filePath(QStringLiteral("rules dir/train.rul"));
    sessionSettings.trainingReportName = dataStem() + QStringLiteral(".out");
    sessionSettings.trainingRuleName = dataStem() + QStringLiteral(".rul");
    // Leftovers of a learning task, set so that their removal can be seen. Afterwards the learned
    // count is 0, while the concept count stays 4 because it belongs to the data file.
    taskMonitor.learnedCount = 2;
    taskMonitor.conceptCount = 4;
    bar->setPaneText(TaskStatusBar::LearnedPane, QStringLiteral(" Learned concepts: 2 / 4 "));
    bar->setPaneText(TaskStatusBar::ProgressPane, QStringLiteral(" Progress: 50 % "));
    // During learning, lines like these would move the progress and the learned count. A testing
    // task must pass them to the view without counting.
    QByteArray script = "connect\nsend Recognition of 12/40 positive examples\\n\n"
                        "send Learned concept: not counted here\\n\n";
    if (writesReport)
        script += "write {arg3}.rec matrix\\n" + testingMarker + "\\n\n";
    tool->setScript(script + "close\n");

    if (wizard)
        SessionCommands::runTask(SessionCommands::Task::Testing,
                                 SessionCommands::TaskOrigin::Wizard, mainWindow);
    else
        SessionCommands::runTask(SessionCommands::Task::Testing,
                                 SessionCommands::TaskOrigin::Command, mainWindow);

    QCOMPARE(tool->arguments(),
             (QStringList{"server", QString::number(sessionSettings.kovaPort), "recognum",
                          dataStem(), dir->filePath(QStringLiteral("rules dir/train"))}));
    QCOMPARE(view->toPlainText(),
             "Recognition of 12/40 positive examples\nLearned concept: not counted here\n");
    QVERIFY(bar->paneText(TaskStatusBar::LearnedPane).isEmpty());
    QVERIFY(bar->paneText(TaskStatusBar::ProgressPane).isEmpty());
    QCOMPARE(taskMonitor.learnedCount, 0);
    QCOMPARE(taskMonitor.conceptCount, 4);
    QVERIFY(bar->paneText(TaskStatusBar::ElapsedPane).startsWith(" Elapsed time: 0:00:"));
    QCOMPARE(bar->paneText(TaskStatusBar::MessagePane),
             writesReport ? "Work complete" : "Work abnormal termination");
    QCOMPARE(ui->texts(), QStringList{writesReport ? "KOVA task is been performed successfully"
                                                   : "KOVA task is not been completed"});
    // Set whether or not the tool wrote the report, as with a failed learning task.
    QCOMPARE(sessionSettings.testingReportName, dataStem() + QStringLiteral(".rec"));
    QVERIFY(sessionSettings.trainingReportName.isEmpty());
    // Starting the test by command clears the training rule name; the wizard keeps it.
    QCOMPARE(sessionSettings.trainingRuleName,
             wizard ? dataStem() + QStringLiteral(".rul") : QString());
}

QTEST_MAIN(TestLearningRun)
#include "tst_learningrun.moc"
