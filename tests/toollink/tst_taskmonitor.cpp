/*
 * Checks how raw tool output turns into counters, status bar texts and a verdict on the finished
 * report, without starting any tool. The tests feed byte pieces to the global taskMonitor,
 * directly or through the learning and testing consumers, and read the result from its fields and
 * from the panes of a real TaskStatusBar. Tests that need files write them to a temporary
 * directory and enter their paths in the global sessionSettings. Since these globals outlive a
 * test, init() replaces them before it attaches the new bar, and cleanup() replaces the monitor
 * before that bar is deleted.
 */
#include "app/COndrelView.h"
#include "app/TaskStatusBar.h"
#include "session/SessionSettings.h"
#include "support/ScriptedUi.h"
#include "toollink/EngineLink.h"
#include "toollink/LearningConsumer.h"
#include "toollink/TaskMonitor.h"
#include "toollink/TestingConsumer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

using Progress = TaskMonitor::ProgressReport;

// Each slot ending in _data fills the table for the slot of the same name without that ending,
// which Qt Test then runs once per row.
class TestTaskMonitor : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void lineEnds_data();
    void lineEnds();
    void elapsedText_data();
    void elapsedText();
    void showElapsedMeasuresFromStartClock();
    void countConcepts_data();
    void countConcepts();
    void countConceptsUnreadableFile();
    void countLearned();
    void showProgress_data();
    void showProgress();
    void consumerSteps_data();
    void consumerSteps();
    void resultCheck_data();
    void resultCheck();
    void resultCheckUsesSessionNames();
    void paneWidthsFollowInitialTexts();

private:
    QString writeFile(const QString &name, const QByteArray &content) const;

    // The three objects are created anew for each row and belong to this class; the bar has no
    // parent that would delete it.
    QTemporaryDir *dir = nullptr;
    TaskStatusBar *bar = nullptr;
    ScriptedUi *ui = nullptr;
};

void TestTaskMonitor::init()
{
    dir = new QTemporaryDir;
    ui = new ScriptedUi;
    bar = new TaskStatusBar;
    sessionSettings = SessionSettings();
    taskMonitor = TaskMonitor();
    // Has to follow the assignment above, which would otherwise replace the monitor the bar was
    // attached to.
    taskMonitor.attachPanes(bar);
}

void TestTaskMonitor::cleanup()
{
    // Drops the monitor's link to the bar while the bar still exists.
    taskMonitor = TaskMonitor();
    delete bar;
    delete ui;
    delete dir;
}

// Creates or overwrites a file in the row's directory and returns its full path. The QFile closes
// when the function returns, so the content is on disk before the code under test opens it.
QString TestTaskMonitor::writeFile(const QString &name, const QByteArray &content) const
{
    const QString path = dir->filePath(name);
    QFile file(path);
    // A short write counts as a failure too. qFatal() ends the program here because QVERIFY
    // expands to a plain return, which a function with a QString result cannot contain.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("Cannot write the test file");
    return path;
}

// An LF gains a CR unless one already stands before it, so text that is already converted passes
// through unchanged.
void TestTaskMonitor::lineEnds_data()
{
    QTest::addColumn<QByteArray>("piece");
    QTest::addColumn<QByteArray>("shown");
    QTest::newRow("bare line feeds") << QByteArray("a\nb\n") << QByteArray("a\r\nb\r\n");
    QTest::newRow("CR LF unchanged") << QByteArray("a\r\nb") << QByteArray("a\r\nb");
    QTest::newRow("mixed") << QByteArray("a\r\nb\nc") << QByteArray("a\r\nb\r\nc");
    // The second LF follows another LF, not a CR, so it gains its own CR.
    QTest::newRow("empty lines") << QByteArray("a\n\n") << QByteArray("a\r\n\r\n");
    // Nothing in the piece precedes its first LF; the others are converted as anywhere.
    QTest::newRow("leading LF stays") << QByteArray("\na\nb") << QByteArray("\na\r\nb");
    QTest::newRow("only LF") << QByteArray("\n") << QByteArray("\n");
    // Only LF triggers a change; a CR without one is neither completed nor removed.
    QTest::newRow("lone CR untouched") << QByteArray("a\rb") << QByteArray("a\rb");
    QTest::newRow("no line end") << QByteArray("abc") << QByteArray("abc");
}

void TestTaskMonitor::lineEnds()
{
    QFETCH(QByteArray, piece);
    QFETCH(QByteArray, shown);
    QCOMPARE(TaskMonitor::normaliseLineEnds(piece), shown);
}

// Hours are written without padding, minutes and seconds with two digits. For example, 3725 = 1 *
// 3600 + 2 * 60 + 5 gives 1:02:05.
void TestTaskMonitor::elapsedText_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("start") << qint64(0) << " Elapsed time: 0:00:00 ";
    QTest::newRow("59 s") << qint64(59) << " Elapsed time: 0:00:59 ";
    QTest::newRow("1 h 2 min 5 s") << qint64(3725) << " Elapsed time: 1:02:05 ";
    // Formatting this as a time of day would wrap to 1:00:00.
    QTest::newRow("25 h, no wrap at a day") << qint64(25 * 3600) << " Elapsed time: 25:00:00 ";
    QTest::newRow("long task") << qint64(100 * 3600 + 59 * 60 + 9) << " Elapsed time: 100:59:09 ";
}

void TestTaskMonitor::elapsedText()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(TaskMonitor::elapsedText(seconds), text);
}

void TestTaskMonitor::showElapsedMeasuresFromStartClock()
{
    taskMonitor.startClock();
    const qint64 started = taskMonitor.startTime;
    // One second of tolerance covers a tick between startClock() and this line.
    QVERIFY(qAbs(started - QDateTime::currentSecsSinceEpoch()) <= 1);

    // Moving the start back imitates a run of 1:02:05 without waiting for it.
    taskMonitor.startTime = QDateTime::currentSecsSinceEpoch() - 3725;
    taskMonitor.showElapsed();
    // The clock may tick between the two lines.
    const QString shown = bar->paneText(TaskStatusBar::ElapsedPane);
    QVERIFY2(shown == TaskMonitor::elapsedText(3725) || shown == TaskMonitor::elapsedText(3726),
             qPrintable(shown));

    // Resets the text only: startTime stays, which is why the next showElapsed() returns to more
    // than an hour.
    taskMonitor.resetElapsed();
    QCOMPARE(bar->paneText(TaskStatusBar::ElapsedPane), " Elapsed time: 0:00:00 ");
    // The next piece writes the time again, even within the same second.
    taskMonitor.showElapsed();
    // The seconds are left open, as the clock goes on while the test runs.
    QVERIFY(bar->paneText(TaskStatusBar::ElapsedPane).startsWith(" Elapsed time: 1:02:"));
}

// Together the rows fix the counting rule: one concept plus one for each comma in the list that is
// not followed by a capital or an underscore. Such a comma separates the arguments of one concept,
// while a blank or a lower-case letter after it starts the next.
void TestTaskMonitor::countConcepts_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("concepts");
    // The commas in (X,Y) are skipped and the one before the blank counts, giving 1 + 1 = 2.
    QTest::newRow("separated by a blank")
        << QByteArray("concept_list(father(X,Y), mother(X,Y)).\n") << 2;
    QTest::newRow("three names") << QByteArray("concept_list(a,b,c).") << 3;
    QTest::newRow("one with arguments") << QByteArray("concept_list(p(X,Y)).") << 1;
    QTest::newRow("underscore argument") << QByteArray("concept_list(p(X,_Y)).") << 1;
    // Of the three commas, the one before Y is skipped and those before q and r count, giving 3.
    QTest::newRow("mixed arities") << QByteArray("concept_list(p(X,Y),q(Z),r).") << 3;
    QTest::newRow("over several lines")
        << QByteArray("maxstar(5).\r\nconcept_list(p(X),\r\n  q(Y),\n  r(Z)).\r\nfoo(1).\n") << 3;
    // Joined, the text reads a,B(X), where the comma precedes a capital. Testing it against the
    // line feed instead would give 2.
    QTest::newRow("line ends removed before the separator test")
        << QByteArray("concept_list(a,\nB(X)).") << 1;
    // The closing bracket after the comma is neither a capital nor an underscore, so the comma
    // counts although no name follows.
    QTest::newRow("trailing comma") << QByteArray("concept_list(a,).") << 2;
    QTest::newRow("first list only") << QByteArray("concept_list(a,b).\nconcept_list(c,d,e).") << 2;
    // The one that is normally added to the commas must not be added for an empty list.
    QTest::newRow("empty list") << QByteArray("concept_list().") << 0;
    QTest::newRow("no list") << QByteArray("maxstar(5).\nfoo(a,b).\n") << 0;
    // The list has to be closed by a bracket and a full stop; without them nothing is counted,
    // although the names are there.
    QTest::newRow("no end of statement") << QByteArray("concept_list(a,b,c)\n") << 0;
    QTest::newRow("empty file") << QByteArray() << 0;
}

void TestTaskMonitor::countConcepts()
{
    QFETCH(QByteArray, content);
    QFETCH(int, concepts);
    sessionSettings.dataFile = writeFile(QStringLiteral("train.dat"), content);
    // Stale values in both counters show that the call sets them itself; with zeros, the rows that
    // expect 0 could pass without any work.
    taskMonitor.learnedCount = 7;
    taskMonitor.conceptCount = 9;

    taskMonitor.countConcepts();

    QCOMPARE(taskMonitor.conceptCount, concepts);
    QCOMPARE(taskMonitor.learnedCount, 0);
    QCOMPARE(bar->paneText(TaskStatusBar::LearnedPane),
             QStringLiteral(" Learned concepts: 0 / %1 ").arg(concepts));
    // A file without a usable list is not an error: the count is 0 and the user sees no message.
    QVERIFY(ui->messages.isEmpty());
}

void TestTaskMonitor::countConceptsUnreadableFile()
{
    // A directory in place of the data file cannot be opened as a file.
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("train.dat")));
    sessionSettings.dataFile = dir->filePath(QStringLiteral("train.dat"));
    // As above, nonzero values prove that the failing path resets both counters rather than
    // returning early with the old ones.
    taskMonitor.conceptCount = 4;
    taskMonitor.learnedCount = 2;

    taskMonitor.countConcepts();

    QCOMPARE(taskMonitor.conceptCount, 0);
    QCOMPARE(taskMonitor.learnedCount, 0);
    QCOMPARE(bar->paneText(TaskStatusBar::LearnedPane), " Learned concepts: 0 / 0 ");
    QCOMPARE(ui->messages.size(), 1);
    const ScriptedUi::Message &m = ui->messages.first();
    QCOMPARE(m.text, "An error has occurred while opening the file!");
    QCOMPARE(m.caption, "ERROR MESSAGE:");
    QCOMPARE(m.icon, Ui::Icon::Error);
    QCOMPARE(m.buttons, Ui::Buttons::Ok);
    // The message appears without an owner window.
    QVERIFY(m.owner == nullptr);
}

// The steps build on each other: learnedCount runs on from piece to piece, so their order matters.
void TestTaskMonitor::countLearned()
{
    taskMonitor.conceptCount = 5;
    // Two occurrences in one piece both count, and each call adds to the total so far.
    taskMonitor.countLearned("Learned concept: a\r\nLearned concept: b\r\n");
    QCOMPARE(taskMonitor.learnedCount, 2);
    QCOMPARE(bar->paneText(TaskStatusBar::LearnedPane), " Learned concepts: 2 / 5 ");

    // An occurrence cut between two pieces is in neither.
    taskMonitor.countLearned("x Learned con");
    taskMonitor.countLearned("cept: c");
    QCOMPARE(taskMonitor.learnedCount, 2);

    // The search is case-sensitive, so the lower-case l keeps this from matching.
    taskMonitor.countLearned("learned concept: not the same case");
    QCOMPARE(taskMonitor.learnedCount, 2);

    // Empties the text but not the counter. The next piece brings the old total back, even though
    // it holds no match, because the pane is rewritten for each piece.
    taskMonitor.clearLearnedPane();
    QVERIFY(bar->paneText(TaskStatusBar::LearnedPane).isEmpty());
    taskMonitor.countLearned("nothing learned");
    QCOMPARE(bar->paneText(TaskStatusBar::LearnedPane), " Learned concepts: 2 / 5 ");

    // The opposite of clearing the pane: the counter goes to 0 and conceptCount stays, but the
    // pane shows the old numbers until something writes it again.
    taskMonitor.resetLearned();
    QCOMPARE(taskMonitor.learnedCount, 0);
    QCOMPARE(taskMonitor.conceptCount, 5);
    QCOMPARE(bar->paneText(TaskStatusBar::LearnedPane), " Learned concepts: 2 / 5 ");
}

// The percentage comes from the two numbers before the last "positive ex": the nearer one is the
// total, the one before it the covered count. 12/40 gives 12 * 100 / 40 = 30. Without that marker,
// the pane changes only when learned and concept counts are equal.
void TestTaskMonitor::showProgress_data()
{
    QTest::addColumn<QByteArray>("piece");
    QTest::addColumn<int>("learned");
    QTest::addColumn<int>("concepts");
    QTest::addColumn<QString>("shown"); // pane 2 after the piece, which starts as "before"

    QTest::newRow("progress line")
        << QByteArray("12/40 positive examples covered") << 0 << 3 << " Progress: 30 % ";
    // 100 / 3 is 33.3, and the fraction is dropped.
    QTest::newRow("truncated quotient")
        << QByteArray("1/3 positive ex") << 0 << 3 << " Progress: 33 % ";
    QTest::newRow("last occurrence counts")
        << QByteArray("1/4 positive ex\n3/4 positive ex") << 0 << 3 << " Progress: 75 % ";
    // Whatever is not a digit separates the numbers, so 8 and 10 are found here without a slash.
    QTest::newRow("any separators")
        << QByteArray("Covered 8-10:positive ex") << 0 << 3 << " Progress: 80 % ";
    // Only the last ten digits of a number are used: 100000000040 is read as 40, and 20 of 40 is
    // 50 %.
    QTest::newRow("total beyond ten digits")
        << QByteArray("20/100000000040 positive ex") << 0 << 3 << " Progress: 50 % ";
    // The same limit on the other number: the last ten digits of 77700000000020 are 20.
    QTest::newRow("covered beyond ten digits")
        << QByteArray("77700000000020/40 positive ex") << 0 << 3 << " Progress: 50 % ";
    // Ten nines exceed 32 bits, and multiplied by 100 they reach 999999999900, so the calculation
    // needs a 64-bit type.
    QTest::newRow("ten-digit numbers")
        << QByteArray("9999999999/9999999999 positive ex") << 0 << 3 << " Progress: 100 % ";
    // A missing covered count is taken as 0, unlike a missing total.
    QTest::newRow("no covered digits")
        << QByteArray("/40 positive ex") << 0 << 3 << " Progress: 0 % ";
    // Without a total there is no percentage: the pane keeps its text, the run goes on.
    QTest::newRow("no digits before the marker")
        << QByteArray("all positive examples") << 0 << 3 << "before";
    // The total is the divisor, so a zero has to be caught before the division.
    QTest::newRow("zero total") << QByteArray("0/0 positive ex") << 0 << 3 << "before";
    QTest::newRow("marker at the start") << QByteArray("positive ex") << 0 << 3 << "before";
    QTest::newRow("no marker, all learned")
        << QByteArray("Learned concept: a") << 3 << 3 << " Progress: 100 % ";
    // The rule compares the two counts for equality, so 0 of 0 is also complete.
    QTest::newRow("empty piece, no concepts") << QByteArray() << 0 << 0 << " Progress: 100 % ";
    QTest::newRow("no marker, some left") << QByteArray("Learned concept: a") << 2 << 3 << "before";
    QTest::newRow("other case") << QByteArray("12/40 Positive examples") << 1 << 3 << "before";
}

void TestTaskMonitor::showProgress()
{
    QFETCH(QByteArray, piece);
    QFETCH(int, learned);
    QFETCH(int, concepts);
    QFETCH(QString, shown);
    taskMonitor.learnedCount = learned;
    taskMonitor.conceptCount = concepts;
    // A text that no call would produce tells an untouched pane from a rewritten one.
    bar->setPaneText(TaskStatusBar::ProgressPane, QStringLiteral("before"));

    taskMonitor.showProgress(piece);

    QCOMPARE(bar->paneText(TaskStatusBar::ProgressPane), shown);
}

void TestTaskMonitor::consumerSteps_data()
{
    QTest::addColumn<bool>("learning");
    QTest::newRow("learning") << true;
    QTest::newRow("testing") << false;
}

// Takes each consumer through the order of a run: start, before receiving, pieces, end of output.
// Both show text and time; only the learning one keeps the concept count and the progress.
void TestTaskMonitor::consumerSteps()
{
    QFETCH(bool, learning);
    LearningConsumer learningConsumer;
    TestingConsumer testingConsumer;
    // The cast gives both branches the common base type, so the reference binds to the chosen
    // object itself and the calls below are virtual.
    ToolRunConsumer &consumer =
        learning ? static_cast<ToolRunConsumer &>(learningConsumer) : testingConsumer;
    COndrelView view;
    taskMonitor.conceptCount = 3;
    bar->setPaneText(TaskStatusBar::LearnedPane, QStringLiteral("learned before"));
    bar->setPaneText(TaskStatusBar::ProgressPane, QStringLiteral("progress before"));

    // Both start the clock, but only the testing consumer empties the two panes it does not use;
    // the learning one leaves them as they were.
    consumer.onStarted();
    QVERIFY(qAbs(taskMonitor.startTime - QDateTime::currentSecsSinceEpoch()) <= 1);
    QCOMPARE(bar->paneText(TaskStatusBar::LearnedPane), learning ? "learned before" : "");
    QCOMPARE(bar->paneText(TaskStatusBar::ProgressPane), learning ? "progress before" : "");

    consumer.beforeReceive();
    QCOMPARE(bar->paneText(TaskStatusBar::MessagePane), "Work in progress...");

    taskMonitor.startTime -= 3725;
    // One of three concepts is learned and 10 * 100 / 40 = 25, which gives the pane texts expected
    // below.
    consumer.onPiece("Learned concept: a\n10/40 positive examples\n");
    // An empty piece must change nothing: it has no marker and 1 of 3 is not complete, so the 25 %
    // stays.
    consumer.onPiece(QByteArray());
    // Comes before the view is read, so that the output is complete by then.
    taskMonitor.finishOutput();
    QVERIFY(bar->paneText(TaskStatusBar::ElapsedPane).startsWith(" Elapsed time: 1:02:0"));
    QCOMPARE(view.toPlainText(), "Learned concept: a\n10/40 positive examples\n");
    QCOMPARE(taskMonitor.learnedCount, learning ? 1 : 0);
    QCOMPARE(bar->paneText(TaskStatusBar::LearnedPane),
             learning ? " Learned concepts: 1 / 3 " : "");
    QCOMPARE(bar->paneText(TaskStatusBar::ProgressPane), learning ? " Progress: 25 % " : "");
    // The view is a local object, while the monitor lives on; the link has to go before the view
    // does.
    taskMonitor.detachOutput(&view);
}

// Only the last 1000 bytes of a report are searched, and the marker has to lie in them completely.
// The 5000 filler bytes make the report longer than that.
void TestTaskMonitor::resultCheck_data()
{
    QTest::addColumn<QByteArray>("report"); // null: no report file at all
    QTest::addColumn<bool>("succeeded");

    const QByteArray marker = "End of the learning process";
    const QByteArray filler(5000, 'x');
    QTest::newRow("marker at the end") << filler + marker + "\r\n" << true;
    QTest::newRow("short report") << QByteArray("Rules:\n") + marker << true;
    // The marker has 27 bytes, so 973 bytes follow it and its first byte is just inside the
    // searched part.
    QTest::newRow("marker starting 1000 bytes before the end")
        << filler + marker + QByteArray(1000 - marker.size(), 'y') << true;
    // One more byte behind it pushes the first letter out of reach, and the remaining 26 bytes do
    // not match.
    QTest::newRow("marker starting 1001 bytes before the end")
        << filler + marker + QByteArray(1001 - marker.size(), 'y') << false;
    QTest::newRow("marker further back") << marker + filler << false;
    QTest::newRow("other case") << filler + "end of the learning process" << false;
    // QByteArray("") is empty but not null, so this row creates a file of zero bytes, while the
    // next one creates none.
    QTest::newRow("empty report") << QByteArray("") << false;
    QTest::newRow("no report") << QByteArray() << false;
}

void TestTaskMonitor::resultCheck()
{
    QFETCH(QByteArray, report);
    QFETCH(bool, succeeded);
    const QString name = dir->filePath(QStringLiteral("train.out"));
    if (!report.isNull())
        writeFile(QStringLiteral("train.out"), report);

    QCOMPARE(EngineLink::reportShowsSuccess(name, "End of the learning process"), succeeded);
    // A missing, empty or unfinished report is a plain negative result, not an error to show.
    QVERIFY(ui->messages.isEmpty());
}

// Covers the two wrappers that take the report name from sessionSettings and supply the marker
// themselves.
void TestTaskMonitor::resultCheckUsesSessionNames()
{
    writeFile(QStringLiteral("train.out"), "End of the learning process");
    writeFile(QStringLiteral("test.rec"), "x\nEnd of recognition process\n");
    sessionSettings.trainingReportName = dir->filePath(QStringLiteral("train.out"));
    sessionSettings.testingReportName = dir->filePath(QStringLiteral("test.rec"));
    QVERIFY(engineLink.checkLearning());
    QVERIFY(engineLink.checkTesting());

    // Each check looks for its own marker only.
    sessionSettings.testingReportName = sessionSettings.trainingReportName;
    // The file exists and holds a valid learning marker, so only the difference between the two
    // markers makes this fail.
    QVERIFY(!engineLink.checkTesting());
    sessionSettings.trainingReportName.clear();
    QVERIFY(!engineLink.checkLearning());
    QVERIFY(ui->messages.isEmpty());

    // A report that exists but cannot be opened is named in the message.
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("locked.rec")));
    sessionSettings.testingReportName = dir->filePath(QStringLiteral("locked.rec"));
    QVERIFY(!engineLink.checkTesting());
    QCOMPARE(ui->messages.size(), 1);
    const ScriptedUi::Message &m = ui->messages.first();
    QCOMPARE(m.text,
             "An error has occurred while opening the file:\n" + sessionSettings.testingReportName);
    QCOMPARE(m.caption, "ERROR MESSAGE:");
    QCOMPARE(m.icon, Ui::Icon::Error);
    QVERIFY(m.owner == nullptr);
}

// Works on a shown bar with real font metrics, since the widths exist only once the layout has
// run. All expected values are computed from the label's own font, so the test does not depend on
// the one installed.
void TestTaskMonitor::paneWidthsFollowInitialTexts()
{
    // Wide enough for the fixed panes to get their full width and leave some for the message pane.
    bar->resize(1200, 30);
    bar->show();
    QVERIFY(QTest::qWaitForWindowExposed(bar));
    QCOMPARE(bar->paneText(TaskStatusBar::MessagePane), "For Help, press F1");
    // Each pane is as wide as its visible text plus one blank's width for each blank around
    // it: the trailing blanks count.
    for (int i = TaskStatusBar::LearnedPane; i < TaskStatusBar::paneCount; ++i) {
        const QLabel *label = bar->pane(i);
        QCOMPARE(label->text(), TaskStatusBar::initialText(i));
        // Trimming removes only the outer blanks; those between the words remain part of the
        // measured text. " Progress: 0 %    " has one blank in front and four behind, so five
        // blank widths are added.
        const QString visible = label->text().trimmed();
        const qsizetype blanks = label->text().size() - visible.size();
        const QFontMetrics metrics = label->fontMetrics();
        const int expected =
            metrics.horizontalAdvance(visible) + int(blanks) * metrics.horizontalAdvance(' ');
        // One pixel of tolerance allows for rounding in the font metrics.
        QVERIFY2(qAbs(label->contentsRect().width() - expected) <= 1,
                 qPrintable(QStringLiteral("pane %1: %2 pixels, expected %3")
                                .arg(i)
                                .arg(label->contentsRect().width())
                                .arg(expected)));
    }
    // The longer numbers a run writes fit in those widths, up to their closing blank.
    const struct
    {
        int pane;
        // Each text has more digits than the initial one: ten hours, for example, show as 10:00:00
        // instead of 0:00:00.
        QString text;
    } longer[] = {{TaskStatusBar::LearnedPane, TaskMonitor::learnedText(12, 14)},
                  {TaskStatusBar::ProgressPane, TaskMonitor::progressText(100)},
                  {TaskStatusBar::ElapsedPane, TaskMonitor::elapsedText(10 * 3600)}};
    for (const auto &row : longer) {
        const QLabel *label = bar->pane(row.pane);
        // chopped(1) leaves out the closing blank, which may be cut off without hiding a digit.
        QVERIFY2(label->fontMetrics().horizontalAdvance(row.text.chopped(1)) <=
                     label->contentsRect().width(),
                 qPrintable(row.text));
    }
    // Trailing blanks reserve room for longer numbers: the width stays.
    const int before = bar->pane(TaskStatusBar::LearnedPane)->width();
    // The pane now shows 1 / 120, two digits more than at the start, and here the closing blank
    // has to fit as well.
    taskMonitor.conceptCount = 120;
    taskMonitor.countLearned("Learned concept:");
    QCOMPARE(bar->pane(TaskStatusBar::LearnedPane)->width(), before);
    const QLabel *learned = bar->pane(TaskStatusBar::LearnedPane);
    QVERIFY(learned->fontMetrics().horizontalAdvance(learned->text()) <=
            learned->contentsRect().width());
    // The widths above derive from these texts, so removing trailing blanks from them would narrow
    // the panes.
    QCOMPARE(TaskStatusBar::initialText(TaskStatusBar::LearnedPane),
             " Learned concepts: 0 / 0     ");
    QCOMPARE(TaskStatusBar::initialText(TaskStatusBar::ProgressPane), " Progress: 0 %    ");
    QCOMPARE(TaskStatusBar::initialText(TaskStatusBar::ElapsedPane), " Elapsed time: 0:00:00    ");
    // The lock keys' states are unknown here: their indicators show greyed.
    for (int i = TaskStatusBar::CapsPane; i <= TaskStatusBar::ScrollPane; ++i)
        QVERIFY(!bar->pane(i)->isEnabled());
    // The message pane takes the free width.
    QVERIFY(bar->pane(TaskStatusBar::MessagePane)->width() > before);
}

QTEST_MAIN(TestTaskMonitor)
#include "tst_taskmonitor.moc"
