// Opens generated data files of 10 MB and 80 MB in each window that shows a data file: the
// text file viewer read-only (as for a report) and editable (as for the data file), and the
// Learning parameters window with its object definitions viewer. Each is compared with the
// text widget those windows had before, a QPlainTextEdit set up as they set it up, loading the
// same text. In the 80 MB file it then types characters (near the start, where an edit moves
// the most, and in the middle) and moves a page at a time, each followed by the repaint the
// user waits for.
//
// Every measurement runs in a process of its own, so that its memory is its own: the growth of
// the resident set from before the window was made to when it stands open, against the size
// of the text it shows in UTF-16. Prints the median and range of several processes. Exits
// non-zero when a target is missed.

#include "BenchFigures.h"
#include "GeneratedDataFile.h"
#include "dialogs/CDataFileDlg.h"
#include "params/ParameterStatements.h"
#include "paramwindows/CLearnParamsDlg.h"
#include "platform/DataExchange.h"
#include "platform/FileIo.h"
#include "platform/FileText.h"
#include "platform/TextCodec.h"
#include "platform/Ui.h"
#include "session/SessionSettings.h"
#include "textview/OutputTextView.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr double openTargetMs[] = {200, 1000}; // 10 MB, 80 MB
constexpr double repaintTargetMs = 16;
constexpr double memoryTarget = 1.5; // above the text's own size, as a multiple of it
constexpr int baselineLimitMs = 120000;
constexpr int keystrokes = 15;

enum class Window { Viewer, Editor, Params, OldViewer, OldEditor, OldParams };

const char *const windowNames[] = {"viewer",     "editor",     "params",
                                   "old-viewer", "old-editor", "old-params"};
const char *const windowTitles[] = {
    "Text file viewer, read-only",    "Text file viewer, editable",
    "Learning parameters window",     "  before: QPlainTextEdit, read-only",
    "  before: QPlainTextEdit, edit", "  before: QPlainTextEdit, object part"};

// One window standing open: its text area, and how to reach the text.
struct Opened
{
    QWidget *window = nullptr;
    QWidget *area = nullptr;
    qint64 characters = 0;
};

Opened openWindow(Window window, const QString &path)
{
    Opened opened;
    switch (window) {
    case Window::Viewer:
    case Window::Editor: {
        auto *dlg = new CDataFileDlg(path, path, window == Window::Editor);
        dlg->show();
        settle();
        auto *area = findControl<OutputTextView>(dlg, CDataFileDlg::TextArea);
        opened = {dlg, area, area->characterCount()};
        break;
    }
    case Window::Params: {
        sessionSettings.dataFile = path;
        auto *dlg = new CLearnParamsDlg;
        dlg->show();
        settle();
        auto *area = findControl<OutputTextView>(dlg, CLearnParamsDlg::ObjectViewer);
        opened = {dlg, area, area->characterCount()};
        break;
    }
    default: {
        // What the windows did before: the whole text in a plain text edit without wrapping.
        const FileIo::ReadResult read = FileIo::readWholeFile(path);
        const QString text = window == Window::OldParams
                                 ? TextCodec::decode(splitDataFile(read.data).objectPart)
                                 : FileText::fromBytes(read.data).text;
        auto *edit = new QPlainTextEdit;
        edit->setLineWrapMode(QPlainTextEdit::NoWrap);
        edit->setReadOnly(window != Window::OldEditor);
        if (window != Window::OldParams)
            edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        edit->resize(640, 250);
        edit->show();
        edit->setPlainText(text);
        settle();
        opened = {edit, edit, text.size()};
        break;
    }
    }
    return opened;
}

QWidget *viewportOf(QWidget *area)
{
    if (auto *view = qobject_cast<OutputTextView *>(area))
        return view->viewport();
    return static_cast<QPlainTextEdit *>(area)->viewport();
}

void putCaret(QWidget *area, qint64 position)
{
    if (auto *view = qobject_cast<OutputTextView *>(area)) {
        view->setCursorPosition(position);
        view->ensureVisible(position);
    } else {
        auto *edit = static_cast<QPlainTextEdit *>(area);
        QTextCursor cursor = edit->textCursor();
        cursor.setPosition(int(position));
        edit->setTextCursor(cursor);
    }
    viewportOf(area)->repaint();
}

// The time from the key to the end of the repaint it causes.
QList<double> keyTimes(QWidget *area, Qt::Key key, int count)
{
    QList<double> times;
    for (int i = 0; i < count; ++i) {
        times << millisecondsOf([&] {
            QTest::keyClick(area, key);
            viewportOf(area)->repaint();
        });
    }
    return times;
}

// bench_textwindows measure WINDOW PATH: prints open ms, typing median and longest, page
// median and longest, resident kB above the start, characters shown.
int measure(Window window, const QString &path)
{
    CountingUi ui;
    Ui::install(&ui);
    // The same window on a small file first, so that what Qt sets up once (styles, fonts,
    // the platform's windows) is not counted as the text's.
    QTemporaryDir small;
    const QString smallPath = small.filePath(QStringLiteral("small.dat"));
    QFile smallFile(smallPath);
    if (!smallFile.open(QIODevice::WriteOnly) ||
        smallFile.write("concept_list([class(X)=.pos]).\r\nobject(o1).\r\n") < 0)
        qFatal("cannot write %s", qPrintable(smallPath));
    smallFile.close();
    delete openWindow(window, smallPath).window;
    settle();
    const qint64 before = residentKilobytes();
    Opened opened;
    const double open = millisecondsOf([&] { opened = openWindow(window, path); });
    const qint64 above = residentKilobytes() - before;
    opened.area->setFocus();
    QList<double> typing;
    const bool editable = window == Window::Editor || window == Window::OldEditor;
    if (editable) {
        putCaret(opened.area, 40);
        typing += keyTimes(opened.area, Qt::Key_X, keystrokes);
        putCaret(opened.area, opened.characters / 2);
        typing += keyTimes(opened.area, Qt::Key_X, keystrokes);
    }
    putCaret(opened.area, opened.characters / 3);
    const QList<double> paging = keyTimes(opened.area, Qt::Key_PageDown, keystrokes);
    // The largest edits there are: the whole text deleted, and given back.
    double deleteAll = 0;
    double undoAll = 0;
    if (window == Window::Editor) {
        auto *view = static_cast<OutputTextView *>(opened.area);
        const qint64 characters = view->characterCount();
        deleteAll = millisecondsOf([&] {
            view->selectAll();
            QTest::keyClick(view, Qt::Key_Delete);
            view->viewport()->repaint();
        });
        undoAll = millisecondsOf([&] {
            QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
            view->viewport()->repaint();
        });
        if (view->characterCount() != characters)
            qFatal("undo did not give the text back");
    }
    const Spread type = spreadOf(typing);
    const Spread page = spreadOf(paging);
    std::printf("%.1f %.2f %.2f %.2f %.2f %lld %lld %.1f %.1f\n", open, type.median, type.high,
                page.median, page.high, qlonglong(above), qlonglong(opened.characters), deleteAll,
                undoAll);
    std::fflush(stdout);
    if (ui.messages > 0)
        std::_Exit(3);
    // The process ends here; taking the window down is no part of the measurement.
    std::_Exit(0);
}

struct Sample
{
    double open = 0;
    double typeMedian = 0;
    double typeMax = 0;
    double pageMedian = 0;
    double pageMax = 0;
    double memory = 0; // resident growth above the text's UTF-16 size, as a multiple of it
    double total = 0;  // the whole growth as a multiple of the text's UTF-16 size
    double deleteAll = 0;
    double undoAll = 0;
};

bool runOnce(const QString &self, Window window, const QString &path, Sample *sample)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(self, {QStringLiteral("measure"), QLatin1String(windowNames[int(window)]), path});
    if (!child.waitForFinished(baselineLimitMs)) {
        child.kill();
        child.waitForFinished();
        return false;
    }
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    if (child.exitCode() != 0 || fields.size() != 9)
        return false;
    const double utf16Kilobytes = fields[6].toDouble() * 2 / 1024;
    sample->open = fields[0].toDouble();
    sample->typeMedian = fields[1].toDouble();
    sample->typeMax = fields[2].toDouble();
    sample->pageMedian = fields[3].toDouble();
    sample->pageMax = fields[4].toDouble();
    sample->total = fields[5].toDouble() / utf16Kilobytes;
    sample->memory = sample->total - 1;
    sample->deleteAll = fields[7].toDouble();
    sample->undoAll = fields[8].toDouble();
    return true;
}

QString figure(const Spread &s, const char *format)
{
    return QString::asprintf(format, s.median) + QStringLiteral(" (") +
           QString::asprintf(format, s.low) + QStringLiteral("-") +
           QString::asprintf(format, s.high) + QStringLiteral(")");
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 4 && arguments[1] == QLatin1String("measure")) {
        for (int w = 0; w < 6; ++w) {
            if (arguments[2] == QLatin1String(windowNames[w]))
                return measure(Window(w), arguments[3]);
        }
        return 2;
    }
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const bool withBaseline = !arguments.contains(QStringLiteral("--no-baseline"));

    QTemporaryDir dir;
    const int sizes[] = {10, 80};
    QStringList paths;
    for (int megabytes : sizes) {
        const QString path = dir.filePath(QStringLiteral("data%1.dat").arg(megabytes));
        const QByteArray file = generateDataFile(megabytes);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size())
            qFatal("cannot write %s", qPrintable(path));
        paths << path;
    }

    std::printf("Median (range) of %d processes; the widgets before in fewer runs. Times in ms; "
                "memory: the resident growth above the text's size in UTF-16, as a multiple of "
                "it.\n",
                runs);
    bool ok = true;
    for (int s = 0; s < 2; ++s) {
        std::printf("\n%d MB data file\n%-38s %-24s %-24s %-24s %-18s\n", sizes[s], "window",
                    "open", "type a character", "page down", "memory above");
        for (int w = 0; w < 6; ++w) {
            const Window window = Window(w);
            const bool old = w >= 3;
            if (old && !withBaseline)
                continue;
            const int count = old ? (s == 0 ? std::min(runs, 3) : 1) : runs;
            QList<double> open, typeMedian, typeMax, pageMedian, pageMax, memory, deleteAll,
                undoAll;
            for (int i = 0; i < count; ++i) {
                Sample sample;
                if (!runOnce(QCoreApplication::applicationFilePath(), window, paths[s], &sample)) {
                    std::printf("%-38s failed, or did not finish within %d s\n", windowTitles[w],
                                baselineLimitMs / 1000);
                    open.clear();
                    ok = ok && old;
                    break;
                }
                open << sample.open;
                typeMedian << sample.typeMedian;
                typeMax << sample.typeMax;
                pageMedian << sample.pageMedian;
                pageMax << sample.pageMax;
                memory << sample.memory;
                deleteAll << sample.deleteAll;
                undoAll << sample.undoAll;
            }
            if (open.isEmpty())
                continue;
            const bool editable = window == Window::Editor || window == Window::OldEditor;
            const Spread openSpread = spreadOf(open);
            const QString typing = editable
                                       ? figure(spreadOf(typeMedian), "%.1f") +
                                             QString::asprintf(" max %.0f", spreadOf(typeMax).high)
                                       : QStringLiteral("-");
            const QString paging = figure(spreadOf(pageMedian), "%.1f") +
                                   QString::asprintf(" max %.0f", spreadOf(pageMax).high);
            std::printf("%-38s %-24s %-24s %-24s %-18s\n", windowTitles[w],
                        qPrintable(figure(openSpread, "%.0f")), qPrintable(typing),
                        qPrintable(paging), qPrintable(figure(spreadOf(memory), "%.2f")));
            if (window == Window::Editor)
                std::printf("%-38s select all and delete %s, undo %s\n", "",
                            qPrintable(figure(spreadOf(deleteAll), "%.0f")),
                            qPrintable(figure(spreadOf(undoAll), "%.0f")));
            if (!old) {
                const bool met =
                    openSpread.median <= openTargetMs[s] &&
                    (s == 0 || ((!editable || spreadOf(typeMedian).median <= repaintTargetMs) &&
                                spreadOf(pageMedian).median <= repaintTargetMs)) &&
                    spreadOf(memory).median <= memoryTarget;
                if (!met)
                    std::printf("%-38s target missed\n", "");
                ok = ok && met;
            }
        }
    }
    std::printf("\nTargets: open 10 MB <= %.0f ms and 80 MB <= %.0f ms; typing and a page in the "
                "80 MB file <= %.0f ms; memory above the text <= %.1f x its UTF-16 size: %s\n\n",
                openTargetMs[0], openTargetMs[1], repaintTargetMs, memoryTarget,
                ok ? "met" : "MISSED");
    std::fflush(stdout);
    return ok ? 0 : 1;
}
