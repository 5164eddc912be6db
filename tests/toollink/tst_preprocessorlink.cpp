// The PELTRIX task runs against the fake tool: their command lines, what they show while they
// last, and the report they offer afterwards.
#include "app/COndrelView.h"
#include "app/TaskStatusBar.h"
#include "session/SessionSettings.h"
#include "support/FakeTool.h"
#include "support/ScriptedUi.h"
#include "toollink/PreprocessorLink.h"
#include "toollink/ReportViewer.h"
#include "toollink/TaskMonitor.h"
#include "toollink/ToolRun.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// Stands in for the real viewer and keeps each path in call order, so a test can check both which
// report was offered and that it was offered exactly once.
class RecordingViewer : public ReportViewer
{
public:
    void showReport(const QString &path) override { shown << path; }
    QStringList shown;
};

enum class Task { Describe, KFold, LeaveOneOut, Split };

// Runs the task on base; the data information counts as performed when it raised no time-out.
bool runTask(Task task, const QString &base, qint32 folds = 10, float rate = 0.7f)
{
    // folds is read by the k-fold task only and rate by the split only. Describe yields true
    // whatever the run did, so a test of that task has to look at the messages, the viewer or the
    // panes to judge the outcome.
    switch (task) {
    case Task::Describe:
        preprocessorLink.describeData(base);
        return true;
    case Task::KFold:
        return preprocessorLink.partitionKFold(base, folds);
    case Task::LeaveOneOut:
        return preprocessorLink.partitionLeaveOneOut(base);
    case Task::Split:
        return preprocessorLink.partitionSplit(base, rate);
    }
    // Reached only by a value outside the four enumerators; it gives the function a result on
    // every path.
    return false;
}

// Compared literally, line feed included, so a change of wording in the link has to be made here
// too.
const QString question =
    QStringLiteral("Task performed successfully.\nDo You want to see the report file?");
const QString timeOut = QStringLiteral(
    "Data not received.\nPlease, verify that PELTRIX port number and path are correct.");

} // namespace

// The macro has to stand at global scope, outside the unnamed namespace, and ahead of the
// addColumn<Task> and QFETCH uses that need the meta-type.
Q_DECLARE_METATYPE(Task)

class TestPreprocessorLink : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around every data row, not just around every test
    // function, so no row sees the widgets, port or script of the row before.
    void init();
    void cleanup();
    void formatRate_data();
    void formatRate();
    void commandLines_data();
    void commandLines();
    void connectAndCloseIsPerformed_data();
    void connectAndCloseIsPerformed();
    void neverConnects();
    void cannotStart();

private:
    QTemporaryDir *dir = nullptr;
    ScriptedUi *ui = nullptr;
    QWidget *mainWindow = nullptr;
    COndrelView *view = nullptr;
    TaskStatusBar *bar = nullptr;
    FakeTool *tool = nullptr;
    // Unlike the pointers above, this object lives as long as the test class, so init() has to
    // empty its list.
    RecordingViewer viewer;
};

void TestPreprocessorLink::init()
{
    dir = new QTemporaryDir;
    ui = new ScriptedUi;
    sessionSettings = SessionSettings();
    // The monitor is a global that outlives the row. It is replaced before attachPanes(), since an
    // assignment made afterwards would overwrite the attachment.
    taskMonitor = TaskMonitor();
    mainWindow = new QWidget;
    view = new COndrelView(mainWindow);
    bar = new TaskStatusBar(mainWindow);
    taskMonitor.attachPanes(bar);
    // By default the tool connects and closes without sending text; a test that needs another
    // course replaces the script with setScript() before it starts the task.
    tool = new FakeTool(dir->path(), QStringLiteral("peltrix.exe"), "connect\nclose\n");
    sessionSettings.peltrixPath = tool->path();
    // A new port for each row keeps the rows apart; commandLines() overrides it where the default
    // port is under test.
    sessionSettings.peltrixPort = freeLoopbackPort();
    viewer.shown.clear();
    preprocessorLink.attachReportViewer(&viewer);
    ToolRun::setAcceptPause(1000);
}

// Undoes what init() left in global objects before the objects they refer to are deleted. view and
// bar have no delete of their own because both were built with mainWindow as their parent.
void TestPreprocessorLink::cleanup()
{
    preprocessorLink.detachReportViewer(&viewer);
    // The pause is a static setting, so the short one from neverConnects() would otherwise carry
    // over into later tests.
    ToolRun::setAcceptPause(1000);
    taskMonitor = TaskMonitor();
    delete tool;
    delete mainWindow;
    delete ui;
    delete dir;
}

// The expected texts have three decimals and come from rounding. 0.7f widens to about 0.69999999,
// which cutting off would turn into 0.699.
void TestPreprocessorLink::formatRate_data()
{
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("expected");
    // The dialog's training rate is single precision: 0.7 is held just below 0.7.
    QTest::newRow("0.7 as held") << double(0.7f) << "0.700";
    // This value errs to the other side: 0.05f widens to slightly more than 0.05.
    QTest::newRow("0.05 as held") << double(0.05f) << "0.050";
    QTest::newRow("0.5") << 0.5 << "0.500";
    QTest::newRow("1") << 1.0 << "1.000";
    QTest::newRow("0") << 0.0 << "0.000";
    // The rounding carries through all the decimals into the digit before the point.
    QTest::newRow("rounds up to 1") << 0.9996 << "1.000";
    // A plain conversion would keep the sign and give "-0.000".
    QTest::newRow("negative zero") << -0.0 << "0.000";
    QTest::newRow("more digits before the point") << 12.5 << "12.500";
}

void TestPreprocessorLink::formatRate()
{
    QFETCH(double, number);
    QFETCH(QString, expected);
    QCOMPARE(PreprocessorLink::formatRate(number, 3), expected);
}

// The expected list leaves out the leading arguments because the port is present in some rows
// only; commandLines() puts them in front. Note the order: "tellme" comes before the name, while
// the partition words follow it.
void TestPreprocessorLink::commandLines_data()
{
    QTest::addColumn<Task>("task");
    QTest::addColumn<bool>("defaultPort");
    QTest::addColumn<QString>("dataFile");
    QTest::addColumn<qint32>("folds");
    QTest::addColumn<float>("rate");
    QTest::addColumn<QStringList>("expected"); // after "server" and the port
    QTest::addColumn<QString>("report");

    // Each of the four tasks runs with both kinds of port, and the rest of its command line has to
    // be the same in both.
    for (bool defaultPort : {true, false}) {
        const char *port = defaultPort ? "2702" : "other port";
        // The 0 and 0.f are fillers for columns this task does not read. Its report ends in .nfo,
        // those of the partitions in .txt.
        QTest::addRow("tellme, %s", port)
            << Task::Describe << defaultPort << "/data/cars.dat" << 0 << 0.f
            << QStringList{"tellme", "/data/cars"} << "/data/cars.nfo";
        QTest::addRow("kfold, %s", port)
            << Task::KFold << defaultPort << "/data/cars.dat" << 10 << 0.f
            << QStringList{"/data/cars", "kfold", "10"} << "/data/cars.txt";
        QTest::addRow("loo, %s", port)
            << Task::LeaveOneOut << defaultPort << "/data/cars.dat" << 0 << 0.f
            << QStringList{"/data/cars", "loo"} << "/data/cars.txt";
        QTest::addRow("split, %s", port)
            << Task::Split << defaultPort << "/data/cars.dat" << 0 << 0.7f
            << QStringList{"/data/cars", "split", "0.700"} << "/data/cars.txt";
    }
    // The tool gets a quoted name as one argument; the report never carries the quotes.
    QTest::newRow("tellme, blank in the name")
        << Task::Describe << false << "/my data/cars.dat" << 0 << 0.f
        << QStringList{"tellme", "/my data/cars"} << "/my data/cars.nfo";
    QTest::newRow("kfold, blank in the name")
        << Task::KFold << false << "/my data/cars.dat" << 3 << 0.f
        << QStringList{"/my data/cars", "kfold", "3"} << "/my data/cars.txt";
    QTest::newRow("only the last extension goes") << Task::LeaveOneOut << false << "a.b.dat" << 0
                                                  << 0.f << QStringList{"a.b", "loo"} << "a.b.txt";
    QTest::newRow("0 folds are passed on") << Task::KFold << false << "/d/x.dat" << 0 << 0.f
                                           << QStringList{"/d/x", "kfold", "0"} << "/d/x.txt";
    QTest::newRow("split 0.05") << Task::Split << false << "/d/x.dat" << 0 << 0.05f
                                << QStringList{"/d/x", "split", "0.050"} << "/d/x.txt";
    QTest::newRow("split 1") << Task::Split << false << "/d/x.dat" << 0 << 1.f
                             << QStringList{"/d/x", "split", "1.000"} << "/d/x.txt";
}

// Runs a whole task and checks its three results: the arguments the tool received, the report path
// handed to the viewer and the text in the view.
void TestPreprocessorLink::commandLines()
{
    QFETCH(Task, task);
    QFETCH(bool, defaultPort);
    QFETCH(QString, dataFile);
    QFETCH(qint32, folds);
    QFETCH(float, rate);
    QFETCH(QStringList, expected);
    QFETCH(QString, report);
    if (defaultPort)
        sessionSettings.peltrixPort = SessionSettings::defaultPort;
    // The doubled backslash leaves a backslash and an n for the tool's script to interpret, while
    // the plain line feeds separate the script's steps.
    tool->setScript("connect\nsend PELTRIX at work\\n\nclose\n");
    // The answer is queued before the run because the question comes up inside the call; Yes is
    // what leads to the viewer.
    ui->answers << Ui::Button::Yes;

    // The name goes through toolFileArgument() first, which drops the extension and quotes a name
    // with a blank. The link therefore has to cope with quotes in its base.
    QVERIFY(runTask(task, SessionSettings::toolFileArgument(dataFile), folds, rate));

    // The default port is not passed at all. For 10 folds the full list is then "server",
    // "/data/cars", "kfold", "10"; any other port stands second.
    QStringList arguments{"server"};
    if (!defaultPort)
        arguments << QString::number(sessionSettings.peltrixPort);
    QCOMPARE(tool->arguments(), arguments + expected);
    QCOMPARE(viewer.shown, QStringList{report});
    QCOMPARE(view->toPlainText(), QStringLiteral("PELTRIX at work\n"));
}

void TestPreprocessorLink::connectAndCloseIsPerformed_data()
{
    QTest::addColumn<Task>("task");
    QTest::newRow("data information") << Task::Describe;
    QTest::newRow("k-fold") << Task::KFold;
    QTest::newRow("leave-one-out") << Task::LeaveOneOut;
    QTest::newRow("split") << Task::Split;
}

// Reaching PELTRIX is all that counts: no text and no report file still ask the question.
void TestPreprocessorLink::connectAndCloseIsPerformed()
{
    QFETCH(Task, task);
    // Leftover text makes the later check for an empty view meaningful: the new run has to clear
    // it even though the tool sends nothing.
    view->showText(QStringLiteral("text of an earlier run"));
    ui->answers << Ui::Button::No;

    // No report with this base exists in the fresh directory, and the script writes none.
    QVERIFY(runTask(task, dir->filePath(QStringLiteral("none"))));

    QCOMPARE(ui->texts(), QStringList{question});
    const ScriptedUi::Message &asked = ui->messages.first();
    QCOMPARE(asked.caption, QStringLiteral("CONFIRMATION MESSAGE:"));
    QCOMPARE(asked.icon, Ui::Icon::Question);
    QCOMPARE(asked.buttons, Ui::Buttons::YesNo);
    // The question has no owner window, although a main window exists.
    QCOMPARE(asked.owner, nullptr);
    QVERIFY(viewer.shown.isEmpty());
    QCOMPARE(view->toPlainText(), QString());
    // The end of a successful run leaves this text standing.
    QCOMPARE(bar->paneText(TaskStatusBar::MessagePane), QStringLiteral("Work in progress..."));
    // The time depends on how long the run took, so only its form is checked: hours of any length,
    // two digits each for minutes and seconds, and a blank at both ends.
    QVERIFY(QRegularExpression(QStringLiteral("^ Elapsed time: \\d+:\\d\\d:\\d\\d $"))
                .match(bar->paneText(TaskStatusBar::ElapsedPane))
                .hasMatch());
}

// The tool starts but ends without connecting, so the link gives up after the accept pause,
// shortened here to keep the test quick.
void TestPreprocessorLink::neverConnects()
{
    tool->setScript("exit 0\n");
    ToolRun::setAcceptPause(20);
    // A Yes is ready, so a report question asked by mistake would open the viewer and fail the
    // check below.
    ui->answers << Ui::Button::Yes;

    QVERIFY(!preprocessorLink.partitionKFold(QStringLiteral("/d/x"), 10));

    QCOMPARE(ui->texts(), QStringList{timeOut});
    QCOMPARE(ui->messages.first().caption, QStringLiteral("Error message"));
    QCOMPARE(ui->messages.first().icon, Ui::Icon::Error);
    QCOMPARE(ui->messages.first().owner, nullptr);
    QCOMPARE(bar->paneText(TaskStatusBar::MessagePane), QStringLiteral("Execution aborted"));
    QVERIFY(viewer.shown.isEmpty());

    // Emptying the messages makes the next comparison cover the second task alone. describeData()
    // is judged by its message, as no result of it is used.
    ui->clear();
    preprocessorLink.describeData(QStringLiteral("/d/x"));
    QCOMPARE(ui->texts(), QStringList{timeOut});
}

// The folder in this path does not exist, so the launch itself fails. The user gets a different
// message from the time-out, and only that one.
void TestPreprocessorLink::cannotStart()
{
    sessionSettings.peltrixPath = dir->filePath(QStringLiteral("missing/peltrix.exe"));
    ui->answers << Ui::Button::Yes;

    QVERIFY(!preprocessorLink.partitionSplit(QStringLiteral("/d/x"), 0.5f));

    QCOMPARE(ui->texts(),
             QStringList{"An error was occurred when launching the program execution"});
    QCOMPARE(ui->messages.first().caption, QStringLiteral("Error message"));
    QCOMPARE(ui->messages.first().owner, nullptr);
    QVERIFY(viewer.shown.isEmpty());
}

// The widgets built in init() need the application object that this main function creates. The
// .moc include has to follow because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestPreprocessorLink)
#include "tst_preprocessorlink.moc"
