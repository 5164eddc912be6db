#include "app/CMainFrame.h"
#include "app/COndrelView.h"
#include "app/TaskStatusBar.h"
#include "resources/CommandIds.h"
#include "session/SessionSettings.h"
#include "support/FakeTool.h"
#include "support/ScriptedUi.h"
#include "toollink/TaskMonitor.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace CommandId;

// The real main window with the bundled stand-in KOVA: open a sample data file, learn.
class TestEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void learnFromSampleFile();
};

void TestEndToEnd::learnFromSampleFile()
{
    QTemporaryDir dir;
    ScriptedUi ui;
    sessionSettings = SessionSettings();
    sessionSettings.kovaPath = QStringLiteral(KOVA_PATH);
    sessionSettings.kovaPort = freeLoopbackPort();
    const QString data = dir.filePath(QStringLiteral("weather.dat"));
    QVERIFY(QFile::copy(QStringLiteral(EXAMPLES_DIR "/weather.dat"), data));
    taskMonitor = TaskMonitor();

    CMainFrame frame;
    frame.show();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    frame.refreshCommandStates();

    ui.fileAnswers << data;
    QTest::keyClick(&frame, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(sessionSettings.dataFile, data);
    TaskStatusBar *bar = frame.taskStatusBar();
    QCOMPARE(bar->paneText(TaskStatusBar::LearnedPane),
             QStringLiteral(" Learned concepts: 0 / 2 "));

    frame.refreshCommandStates();
    QTest::keyClick(&frame, Qt::Key_L, Qt::ControlModifier);

    QCOMPARE(ui.texts(), QStringList{"KOVA task is been performed successfully"});
    QCOMPARE(ui.messages.first().caption, QStringLiteral("Notification message"));
    QCOMPARE(ui.messages.first().icon, Ui::Icon::Information);
    QCOMPARE(ui.messages.first().owner, &frame);
    QCOMPARE(bar->paneText(TaskStatusBar::MessagePane), QStringLiteral("Work complete"));
    QCOMPARE(bar->paneText(TaskStatusBar::LearnedPane),
             QStringLiteral(" Learned concepts: 2 / 2 "));
    QCOMPARE(bar->paneText(TaskStatusBar::ProgressPane), QStringLiteral(" Progress: 100 % "));
    QVERIFY(QRegularExpression(QStringLiteral("^ Elapsed time: \\d+:\\d\\d:\\d\\d $"))
                .match(bar->paneText(TaskStatusBar::ElapsedPane))
                .hasMatch());
    const QString output = frame.view()->toPlainText();
    QCOMPARE(output.count(QStringLiteral("Learned concept: ")), 2);
    QVERIFY(output.contains(QStringLiteral("positive ex")));

    const QString stem = dir.filePath(QStringLiteral("weather"));
    QCOMPARE(sessionSettings.trainingReportName, stem + ".out");
    QCOMPARE(sessionSettings.trainingRuleName, stem + ".rul");
    QVERIFY(sessionSettings.testingReportName.isEmpty());
    frame.refreshCommandStates();
    QVERIFY(frame.action(ShowTrainingReport)->isEnabled());
    QVERIFY(frame.action(ShowTrainingRules)->isEnabled());
    QVERIFY(!frame.action(ShowTestingReport)->isEnabled());
}

QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
