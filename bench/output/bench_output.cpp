// Streams KOVA-like text through a real learning run (the real ToolRun, the fake tool as KOVA,
// a real socket) into the visible output view on the offscreen platform: 10 MB and 40 MB in
// lines of 80 characters, 10 MB in lines of 100 KB and 10 MB as one line. Each is compared
// with the floor of the text widget the view replaces: a QPlainTextEdit, set up as the view
// was, loading the same text in one call. Each measurement runs in a process of its own, so
// that each peak memory is its own; a floor that takes longer than a minute is stopped.
//
// Prints, per text: time, peak memory (the process's maximum resident set, and the part above
// the same process before the text arrived) and, for the run, the longest gap between two
// paints of the view while text arrived. Times and memory are the median of five processes,
// with their range; the paint gap is the longest of the five. Exits non-zero when a target is
// missed.

#include "BenchFigures.h"
#include "app/COndrelView.h"
#include "app/TaskStatusBar.h"
#include "commands/SessionCommands.h"
#include "platform/TextCodec.h"
#include "session/SessionSettings.h"
#include "support/FakeTool.h"
#include "support/ScriptedUi.h"
#include "toollink/EngineLink.h"
#include "toollink/PreprocessorLink.h"
#include "toollink/TaskMonitor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

SessionSettings sessionSettings;
TaskMonitor taskMonitor;
EngineLink engineLink;
PreprocessorLink preprocessorLink;

namespace {

constexpr qint64 megabyte = 1024 * 1024;
constexpr int repetitions = 5;
constexpr int floorTimeLimitMs = 60000;

enum class Shape { Lines80, Lines100K, OneLine };

struct Text
{
    const char *name;
    Shape shape;
    qint64 megabytes;
};

const Text texts[] = {
    {"80-char lines, 10 MB", Shape::Lines80, 10},
    {"80-char lines, 40 MB", Shape::Lines80, 40},
    {"100 KB lines, 10 MB", Shape::Lines100K, 10},
    {"one line, 10 MB", Shape::OneLine, 10},
};

QByteArray padded(QByteArray line, qsizetype length)
{
    while (line.size() < length)
        line += line;
    return line.left(length);
}

// The unit the tool sends again and again: a learned concept, rules and progress in lines of
// 80 characters; one line of 100 KB; or a kilobyte of words without a line break.
QByteArray unitOf(Shape shape)
{
    const QByteArray rule =
        "  rule: [parent(Y,X)] & [female(X)] & [age(X)<age(Y)] --> daughter(X,Y)  (p 12, n 0) ";
    if (shape == Shape::Lines80) {
        QByteArray block = padded("Learned concept: daughter(X,Y) ", 79) + "\n";
        for (int i = 0; i < 12; ++i)
            block += padded(QByteArray::number(i) + rule, 79) + "\n";
        return block + padded("12/40 positive examples covered ", 79) + "\n";
    }
    if (shape == Shape::Lines100K)
        return padded(rule, 100 * 1024 - 1) + "\n";
    return padded(rule, 1024);
}

qint64 repeatsOf(Shape shape, qint64 size)
{
    return size / unitOf(shape).size();
}

qint64 peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Records when the view is painted, and when it was first painted with text.
class PaintClock : public QObject
{
public:
    explicit PaintClock(COndrelView *watched)
        : view(watched)
    {
        clock.start();
        view->viewport()->installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            paints << clock.nsecsElapsed();
            if (firstText < 0 && view->characterCount() > 0)
                firstText = paints.back();
        }
        return false;
    }

    qint64 now() const { return clock.nsecsElapsed(); }

    // The longest time without a paint between from and to.
    double longestGapMs(qint64 from, qint64 to) const
    {
        qint64 last = from;
        qint64 longest = 0;
        for (qint64 paint : paints) {
            if (paint < from || paint > to)
                continue;
            longest = qMax(longest, paint - last);
            last = paint;
        }
        return double(qMax(longest, to - last)) / 1e6;
    }

    QList<qint64> paints;
    qint64 firstText = -1;

private:
    COndrelView *view;
    QElapsedTimer clock;
};

struct Window
{
    QMainWindow frame;
    TaskStatusBar *bar = new TaskStatusBar(&frame);

    explicit Window(QWidget *central)
    {
        frame.setCentralWidget(central);
        frame.setStatusBar(bar);
        taskMonitor.attachPanes(bar);
        frame.resize(800, 560);
        frame.show();
        if (!QTest::qWaitForWindowExposed(&frame))
            qFatal("The window is not shown");
        QCoreApplication::processEvents();
    }
};

// bench_output run SHAPE SIZE TOOL DATAFILE: one learning run; prints ms, peak kB, above kB,
// gap ms, paints.
int measureRun(Shape shape, qint64 size, const QString &toolPath, const QString &dataFile)
{
    auto *view = new COndrelView;
    Window window(view);
    ScriptedUi ui;
    sessionSettings.kovaPath = toolPath;
    sessionSettings.kovaPort = freeLoopbackPort();
    sessionSettings.dataFile = dataFile;
    taskMonitor.countConcepts();
    PaintClock paints(view);
    const qint64 baseline = residentKilobytes();

    const qint64 started = paints.now();
    SessionCommands::runTask(SessionCommands::Task::Learning, SessionCommands::TaskOrigin::Command,
                             &window.frame);
    const qint64 ended = paints.now();

    // Each CR LF is one line break in the view, as the LF it was.
    const qint64 shown = view->characterCount();
    const qint64 expectedShown = repeatsOf(shape, size) * unitOf(shape).size();
    if (shown != expectedShown || ui.texts().value(0) != "KOVA task is been performed successfully")
        qFatal("The run lost text or failed: %lld of %lld characters, %s", shown, expectedShown,
               qPrintable(ui.texts().join(QLatin1Char('|'))));
    const double gap = paints.longestGapMs(paints.firstText, ended);
    std::printf("%.1f %lld %lld %.1f %lld\n", double(ended - started) / 1e6, peakKilobytes(),
                peakKilobytes() - baseline, gap, qint64(paints.paints.size()));
    return 0;
}

// bench_output floor SHAPE SIZE: the same text loaded in one call into the text widget the
// view replaces, set up as the view was.
int measureFloor(Shape shape, qint64 size)
{
    auto *edit = new QPlainTextEdit;
    edit->setReadOnly(true);
    edit->setUndoRedoEnabled(false);
    edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Window window(edit);
    const qint64 baseline = residentKilobytes();
    const QByteArray bytes = unitOf(shape).repeated(repeatsOf(shape, size));
    QElapsedTimer clock;
    clock.start();
    edit->setPlainText(TextCodec::decode(bytes));
    edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum());
    edit->viewport()->repaint();
    const qint64 elapsed = clock.nsecsElapsed();
    std::printf("%.1f %lld %lld 0 0\n", double(elapsed) / 1e6, peakKilobytes(),
                peakKilobytes() - baseline);
    return 0;
}

struct Figures
{
    double ms = 0;
    double peakMb = 0;
    double aboveMb = 0;
    double gapMs = 0;
    int paints = 0;
    bool finished = true;
};

Figures runChildOnce(const QStringList &arguments, int timeLimitMs)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(timeLimitMs)) {
        child.kill();
        child.waitForFinished();
        Figures stopped;
        stopped.ms = timeLimitMs;
        stopped.finished = false;
        return stopped;
    }
    if (child.exitCode() != 0)
        qFatal("The measurement %s failed: %s", qPrintable(arguments.join(QLatin1Char(' '))),
               child.readAllStandardError().constData());
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() != 5)
        qFatal("Unexpected output of %s", qPrintable(arguments.join(QLatin1Char(' '))));
    return {fields[0].toDouble(), fields[1].toDouble() / 1024, fields[2].toDouble() / 1024,
            fields[3].toDouble(), fields[4].toInt(),           true};
}

struct Summary
{
    Figures median;
    double minMs = 0;
    double maxMs = 0;
    double minAboveMb = 0;
    double maxAboveMb = 0;
};

// The median time and memory of a few repetitions, which a busy machine disturbs less than
// one, their range, and the longest paint gap of them all.
Summary summarise(const QList<Figures> &all)
{
    auto sorted = [&all](double Figures::*field) {
        QList<double> values;
        for (const Figures &f : all)
            values << f.*field;
        std::sort(values.begin(), values.end());
        return values;
    };
    const QList<double> ms = sorted(&Figures::ms);
    const QList<double> above = sorted(&Figures::aboveMb);
    Summary result;
    result.median = {ms.at(ms.size() / 2),
                     sorted(&Figures::peakMb).at(ms.size() / 2),
                     above.at(above.size() / 2),
                     0,
                     0,
                     true};
    result.minMs = ms.first();
    result.maxMs = ms.last();
    result.minAboveMb = above.first();
    result.maxAboveMb = above.last();
    for (const Figures &f : all) {
        result.median.gapMs = qMax(result.median.gapMs, f.gapMs);
        result.median.paints = qMax(result.median.paints, f.paints);
        result.median.finished &= f.finished;
    }
    return result;
}

bool check(const QString &what, double value, double limit)
{
    const bool met = value <= limit;
    std::printf("  %-58s %8.2f <= %6.2f  %s\n", qPrintable(what), value, limit,
                met ? "met" : "MISSED");
    return met;
}

void printRow(const char *name, const char *kind, const Summary &s, bool withGap)
{
    const Figures &m = s.median;
    if (!m.finished) {
        std::printf("%-22s %-6s   not finished within %d s\n", name, kind, floorTimeLimitMs / 1000);
        return;
    }
    std::printf("%-22s %-6s %9.1f [%7.1f-%7.1f] %8.1f %8.1f [%6.1f-%6.1f]", name, kind, m.ms,
                s.minMs, s.maxMs, m.peakMb, m.aboveMb, s.minAboveMb, s.maxAboveMb);
    if (withGap)
        std::printf(" %8.1f %6d", m.gapMs, m.paints);
    std::printf("\n");
}

int compare()
{
    QTemporaryDir dir;
    const FakeTool tool(dir.path(), QStringLiteral("kova.exe"));
    const QString dataFile = dir.filePath(QStringLiteral("train.dat"));
    QFile data(dataFile);
    if (!data.open(QIODevice::WriteOnly))
        qFatal("Cannot write the data file");
    data.write("concept_list(daughter(X,Y),son(X,Y)).\n");
    data.close();

    bool allMet = true;
    std::printf("%-22s %-6s %9s %17s %8s %8s %15s %8s %6s\n", "text", "", "time ms", "(range)",
                "peak MB", "above MB", "(range)", "gap ms", "paints");
    QList<Summary> runs;
    QList<Summary> floors;
    for (const Text &text : texts) {
        const qint64 size = text.megabytes * megabyte;
        QByteArray escaped = unitOf(text.shape);
        escaped.replace("\n", "\\n");
        tool.setScript("connect\nsendrepeat " + QByteArray::number(repeatsOf(text.shape, size)) +
                       " " + escaped + "\nwrite {arg3}.out End of the learning process\nclose\n");
        const QString shape = QString::number(int(text.shape));
        const QString sizeText = QString::number(size);
        // Floor and run take turns, so that a busy machine disturbs both alike. A floor that
        // does not finish is not tried again.
        QList<Figures> floorTurns;
        QList<Figures> runTurns;
        for (int i = 0; i < repetitions; ++i) {
            if (floorTurns.isEmpty() || floorTurns.back().finished)
                floorTurns << runChildOnce({QStringLiteral("floor"), shape, sizeText},
                                           floorTimeLimitMs);
            runTurns << runChildOnce(
                {QStringLiteral("run"), shape, sizeText, tool.path(), dataFile}, 600000);
        }
        floors << summarise(floorTurns);
        runs << summarise(runTurns);
        printRow(text.name, "floor", floors.back(), false);
        printRow("", "run", runs.back(), true);
    }
    std::printf("\nTargets:\n");
    for (qsizetype i = 0; i < runs.size(); ++i) {
        const Text &text = texts[i];
        const Figures &run = runs[i].median;
        const QString name = QString::fromLatin1(text.name);
        if (text.shape == Shape::Lines80 && text.megabytes == 40)
            allMet &= check(name + ": run time / floor time", run.ms / floors[i].median.ms, 0.5);
        else if (text.shape == Shape::Lines80)
            std::printf("  %-58s %8.2f  (the start of the tool weighs more here)\n",
                        qPrintable(name + ": run time / floor time"), run.ms / floors[i].median.ms);
        else
            allMet &=
                check(name + ": run time / 80-char run time", run.ms / runs[0].median.ms, 1.5);
        allMet &= check(name + ": longest paint gap (ms)", run.gapMs, 50);
        allMet &= check(name + ": memory above / UTF-16 size",
                        run.aboveMb / (2.0 * double(text.megabytes)), 1.5);
    }
    allMet &= check(QStringLiteral("40 MB run time / 10 MB run time"),
                    runs[1].median.ms / runs[0].median.ms, 4.5);
    std::printf("  (the floor itself: 40 MB time / 10 MB time %.2f)\n",
                floors[1].median.ms / floors[0].median.ms);
    std::printf(allMet ? "All targets met.\n" : "Some targets MISSED.\n");
    return allMet ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    const auto shape = [&arguments] { return Shape(arguments.value(1).toInt()); };
    if (arguments.value(0) == QLatin1String("run") && arguments.size() == 5)
        return measureRun(shape(), arguments[2].toLongLong(), arguments[3], arguments[4]);
    if (arguments.value(0) == QLatin1String("floor") && arguments.size() == 3)
        return measureFloor(shape(), arguments[2].toLongLong());
    return compare();
}
