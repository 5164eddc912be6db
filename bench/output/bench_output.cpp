// Streams 10 MB and 40 MB of KOVA-like text through a real learning run (the real ToolRun, the
// fake tool as KOVA, a real socket) into a visible output view on the offscreen platform, and
// compares it with the floor: the same view loading the same text in one call. Each
// measurement runs in a process of its own, so that each peak memory is its own.
//
// Prints, per size: time, peak memory (the process's maximum resident set, and the part above
// the same process before the text arrived) and, for the run, the longest gap between two
// paints of the view while text arrived. Times and memory are the median of five processes,
// the paint gap the longest of the five. Exits non-zero when a target is missed.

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

// One block of what a talkative learning task sends: a learned concept, rules and progress.
QByteArray textBlock()
{
    QByteArray block = "Learned concept: daughter(X,Y)\n";
    for (int i = 0; i < 12; ++i)
        block += "  rule " + QByteArray::number(i) +
                 ": [parent(Y,X)] & [female(X)] & [age(X)<age(Y)] --> daughter(X,Y)  (p 12, n 0)\n";
    block += "12/40 positive examples covered\n";
    return block;
}

qint64 repeatsFor(qint64 size)
{
    return size / textBlock().size();
}

qint64 peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

qint64 currentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

// Records when the view is painted.
class PaintClock : public QObject
{
public:
    explicit PaintClock(QWidget *viewport)
    {
        clock.start();
        viewport->installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            paints << clock.nsecsElapsed();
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

private:
    QElapsedTimer clock;
};

struct Window
{
    QMainWindow frame;
    COndrelView *view = new COndrelView(&frame);
    TaskStatusBar *bar = new TaskStatusBar(&frame);

    Window()
    {
        frame.setCentralWidget(view);
        frame.setStatusBar(bar);
        taskMonitor.attachPanes(bar);
        frame.resize(800, 560);
        frame.show();
        if (!QTest::qWaitForWindowExposed(&frame))
            qFatal("The window is not shown");
        QCoreApplication::processEvents();
    }
};

// bench_output run SIZE TOOL DATAFILE: one learning run; prints ms, peak kB, above kB, gap ms.
int measureRun(qint64 size, const QString &toolPath, const QString &dataFile)
{
    Window window;
    ScriptedUi ui;
    sessionSettings.kovaPath = toolPath;
    sessionSettings.kovaPort = freeLoopbackPort();
    sessionSettings.dataFile = dataFile;
    taskMonitor.countConcepts();
    PaintClock paints(window.view->viewport());
    qint64 firstText = -1;
    QObject::connect(window.view->document(), &QTextDocument::contentsChanged, [&] {
        if (firstText < 0 && !window.view->document()->isEmpty())
            firstText = paints.now();
    });
    const qint64 baseline = currentKilobytes();

    const qint64 started = paints.now();
    SessionCommands::runTask(SessionCommands::Task::Learning, SessionCommands::TaskOrigin::Command,
                             &window.frame);
    const qint64 ended = paints.now();

    // Each CR LF is one block break in the view, as the LF it was.
    const qint64 shown = window.view->document()->characterCount() - 1;
    const qint64 expectedShown = repeatsFor(size) * textBlock().size();
    if (shown != expectedShown || ui.texts().value(0) != "KOVA task is been performed successfully")
        qFatal("The run lost text or failed: %lld of %lld characters, %s", shown, expectedShown,
               qPrintable(ui.texts().join(QLatin1Char('|'))));
    const double gap = paints.longestGapMs(firstText, ended);
    std::printf("%.1f %lld %lld %.1f %lld\n", double(ended - started) / 1e6, peakKilobytes(),
                peakKilobytes() - baseline, gap, qint64(paints.paints.size()));
    return 0;
}

// bench_output floor SIZE: the same text loaded in one call.
int measureFloor(qint64 size)
{
    Window window;
    const qint64 baseline = currentKilobytes();
    const QByteArray bytes = textBlock().repeated(repeatsFor(size));
    QElapsedTimer clock;
    clock.start();
    window.view->setPlainText(TextCodec::decode(bytes));
    window.view->verticalScrollBar()->setValue(window.view->verticalScrollBar()->maximum());
    window.view->viewport()->repaint();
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
};

Figures runChildOnce(const QStringList &arguments)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        qFatal("The measurement %s failed", qPrintable(arguments.join(QLatin1Char(' '))));
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() != 5)
        qFatal("Unexpected output of %s", qPrintable(arguments.join(QLatin1Char(' '))));
    return {fields[0].toDouble(), fields[1].toDouble() / 1024, fields[2].toDouble() / 1024,
            fields[3].toDouble(), fields[4].toInt()};
}

// The median time and memory of a few repetitions, which a busy machine disturbs less than
// one, and the longest paint gap of them all.
Figures medianOf(const QList<Figures> &all)
{
    auto median = [&all](double Figures::*field) {
        QList<double> values;
        for (const Figures &f : all)
            values << f.*field;
        std::sort(values.begin(), values.end());
        return values.at(values.size() / 2);
    };
    Figures result{median(&Figures::ms), median(&Figures::peakMb), median(&Figures::aboveMb), 0, 0};
    for (const Figures &f : all) {
        result.gapMs = qMax(result.gapMs, f.gapMs);
        result.paints = qMax(result.paints, f.paints);
    }
    return result;
}

bool check(const char *what, double value, double limit)
{
    const bool met = value <= limit;
    std::printf("  %-46s %8.2f <= %6.2f  %s\n", what, value, limit, met ? "met" : "MISSED");
    return met;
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

    QByteArray escaped = textBlock();
    escaped.replace("\n", "\\n");
    bool allMet = true;
    Figures run[2];
    Figures floors[2];
    int index = 0;
    std::printf("%-8s %-6s %10s %10s %10s %12s %7s\n", "text", "", "time ms", "peak MB", "above MB",
                "paint gap ms", "paints");
    for (qint64 mb : {10, 40}) {
        const qint64 size = mb * megabyte;
        tool.setScript("connect\nsendrepeat " + QByteArray::number(repeatsFor(size)) + " " +
                       escaped + "\nwrite {arg3}.out End of the learning process\nclose\n");
        const QString sizeText = QString::number(size);
        // Floor and run take turns, so that a busy machine disturbs both alike.
        QList<Figures> floorTurns;
        QList<Figures> runTurns;
        for (int i = 0; i < repetitions; ++i) {
            floorTurns << runChildOnce({QStringLiteral("floor"), sizeText});
            runTurns << runChildOnce({QStringLiteral("run"), sizeText, tool.path(), dataFile});
        }
        const Figures floor = medianOf(floorTurns);
        const Figures streamed = medianOf(runTurns);
        floors[index] = floor;
        run[index++] = streamed;
        std::printf("%-8s %-6s %10.1f %10.1f %10.1f %12s %7s\n",
                    qPrintable(QString::number(mb) + " MB"), "floor", floor.ms, floor.peakMb,
                    floor.aboveMb, "-", "-");
        std::printf("%-8s %-6s %10.1f %10.1f %10.1f %12.1f %7d\n", "", "run", streamed.ms,
                    streamed.peakMb, streamed.aboveMb, streamed.gapMs, streamed.paints);
        allMet &= check("run time / floor time", streamed.ms / floor.ms, 1.3);
        allMet &= check("run peak / floor peak", streamed.peakMb / floor.peakMb, 2.5);
        allMet &= check("longest paint gap (ms)", streamed.gapMs, 100);
    }
    allMet &= check("40 MB run time / 10 MB run time", run[1].ms / run[0].ms, 4.5);
    std::printf("  (the floor itself: 40 MB time / 10 MB time %.2f)\n",
                floors[1].ms / floors[0].ms);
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
    if (arguments.value(0) == QLatin1String("run") && arguments.size() == 4)
        return measureRun(arguments[1].toLongLong(), arguments[2], arguments[3]);
    if (arguments.value(0) == QLatin1String("floor") && arguments.size() == 2)
        return measureFloor(arguments[1].toLongLong());
    return compare();
}
