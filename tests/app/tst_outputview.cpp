#include "app/COndrelDoc.h"
#include "app/COndrelView.h"
#include "app/OutputDecoder.h"
#include "toollink/TaskMonitor.h"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

using Pieces = QList<QByteArray>;

namespace {

// One decoder takes all pieces, so a sequence begun in one piece can be completed by the next. The
// finish() call is needed for bytes still held back when the pieces run out: a final "\xe9" could
// be the start of a three-byte sequence, and only the end of the stream settles that it is a lone
// Latin-1 byte.
QString decodeInPieces(const Pieces &pieces)
{
    OutputDecoder decoder;
    QString text;
    for (const QByteArray &piece : pieces)
        text += decoder.take(piece);
    return text + decoder.finish();
}

// UTF-8 of two, three and four bytes, bytes that are not UTF-8, and CR LF line ends.
const QByteArray mixedText = "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\r\nLatin-1 caf\xe9\r\n"
                             "\xef\xbb\xbf"
                             "bad \xc0\x80 \xed\xa0\x80 \xf4\x90\x80\x80 cut \xe2\x82 x\r\rend\r";

// Counts the paint events that reach one widget by sitting in front of it as an event filter. For
// the output view it has to be given the viewport, because a scroll area draws its content there.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        // Returning false passes the event on, so the widget still paints; true would swallow it.
        return false;
    }
    int count = 0;
};

} // namespace

class TestOutputView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void decoding_data();
    void decoding();
    void decodingIsIndependentOfCuts();
    void appendShowsTheWholeStream_data();
    void appendShowsTheWholeStream();
    void pendingTextShowsWhenTheRunWaits();
    void paintsWhileTextNeverStops();
    void clearOutputForgetsPendingText();
    void appendKeepsTheEndInView();
    void viewRegistersWithTheMonitor();
    void viewIgnoresEditing();
    void viewCopiesSelection();
    void viewWrapsLongLines();
    void viewTextIsAccessible();
    void documentNewAndOpen_data();
    void documentNewAndOpen();
    void largeFileFailsWithoutAbort_data();
    void largeFileFailsWithoutAbort();

private:
    // Both objects are created in init() and deleted in cleanup(), so they live for one test or
    // data row.
    QTemporaryDir *dir = nullptr;
    COndrelView *view = nullptr;
};

void TestOutputView::init()
{
    dir = new QTemporaryDir;
    // The monitor is reset before the view is made, since the view's constructor registers with
    // it; a reset afterwards would put a fresh monitor in place of the one that knows the view.
    taskMonitor = TaskMonitor();
    view = new COndrelView;
    view->resize(400, 300);
}

void TestOutputView::cleanup()
{
    // The view goes first, while the monitor it is registered with is still in place. It must have
    // no parent here, or it would have two owners.
    delete view;
    delete dir;
    taskMonitor = TaskMonitor();
}

void TestOutputView::decoding_data()
{
    QTest::addColumn<Pieces>("pieces");
    QTest::addColumn<QString>("text");
    QTest::newRow("ASCII") << Pieces{"plain text"} << "plain text";
    QTest::newRow("UTF-8") << Pieces{"caf\xc3\xa9"} << QString::fromUtf8("caf\xc3\xa9");
    QTest::newRow("two-byte sequence cut") << Pieces{"caf\xc3", "\xa9!"} << QStringLiteral("café!");
    QTest::newRow("four-byte sequence cut thrice")
        << Pieces{"\xf0", "\x9f", "\x98", "\x80"} << QString::fromUtf8("\xf0\x9f\x98\x80");
    QTest::newRow("Latin-1 byte") << Pieces{"caf\xe9 ok"} << QStringLiteral("café ok");
    QTest::newRow("Latin-1 byte at the very end")
        << Pieces{"caf", "\xe9"} << QStringLiteral("café");
    // "\xc3" opens a two-byte sequence, but "x" cannot continue it. The held byte then comes out
    // as the Latin-1 character U+00C3, and the "x" must not be lost with it.
    QTest::newRow("sequence that never ends") << Pieces{"a\xc3", "x"} << QStringLiteral("aÃx");
    QTest::newRow("stream ends inside a sequence")
        << Pieces{"a\xe2\x82"} << QString::fromLatin1("a\xe2\x82");
    // This would be U+0000 in two bytes, a form UTF-8 forbids, so each byte stands for its own
    // Latin-1 character. The next two rows follow the same rule: their bytes would work out as
    // U+D800 and U+110000.
    QTest::newRow("overlong form") << Pieces{"\xc0\x80"} << QString::fromLatin1("\xc0\x80");
    QTest::newRow("surrogate") << Pieces{"\xed\xa0\x80"} << QString::fromLatin1("\xed\xa0\x80");
    QTest::newRow("beyond U+10FFFF")
        << Pieces{"\xf4\x90\x80\x80"} << QString::fromLatin1("\xf4\x90\x80\x80");
    // A byte order mark is text like any other: it is neither dropped nor replaced.
    QTest::newRow("byte order mark first")
        << Pieces{"\xef\xbb\xbfKOVA"} << QChar(0xFEFF) + QStringLiteral("KOVA");
    QTest::newRow("byte order mark after a Latin-1 byte")
        << Pieces{"caf\xe9\xef\xbb\xbfx"} << QStringLiteral("café") + QChar(0xFEFF) + u'x';
    QTest::newRow("byte order mark cut")
        << Pieces{"a", "\xef\xbb", "\xbf"} << u'a' + QString(QChar(0xFEFF));
    // The decoder passes line ends through unchanged; turning them into single line breaks happens
    // later, on the way into the view.
    QTest::newRow("CR LF cut") << Pieces{"a\r", "\nb"} << "a\r\nb";
    QTest::newRow("CR at the end") << Pieces{"a\r"} << "a\r";
}

void TestOutputView::decoding()
{
    QFETCH(Pieces, pieces);
    QFETCH(QString, text);
    QCOMPARE(decodeInPieces(pieces), text);
}

// The text decoded in one piece is the reference. It is checked on its own first, because
// comparing cuts with it would prove little if the reference were wrong too.
void TestOutputView::decodingIsIndependentOfCuts()
{
    const QString whole = decodeInPieces({mixedText});
    QCOMPARE(whole.count(QChar::ReplacementCharacter), 0);
    QVERIFY(whole.startsWith(QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\r\n")));
    QVERIFY(whole.contains(QStringLiteral("Latin-1 café\r\n")));
    // The mark's bytes stand in a literal of their own in mixedText because a hex escape takes in
    // every hex digit after it: written together with "bad", the last escape would run on into
    // those letters.
    QCOMPARE(whole.count(QChar(0xFEFF)), 1);
    // The cut runs from 1 to size - 1, so both parts hold at least one byte and every inner
    // boundary is tried.
    for (qsizetype cut = 1; cut < mixedText.size(); ++cut)
        QCOMPARE(decodeInPieces({mixedText.left(cut), mixedText.mid(cut)}), whole);
    // With one byte per piece, the decoder has to hold F0, 9F and 98 over three calls before 80
    // completes the character.
    Pieces bytes;
    for (char c : mixedText)
        bytes << QByteArray(1, c);
    QCOMPARE(decodeInPieces(bytes), whole);
}

void TestOutputView::appendShowsTheWholeStream_data()
{
    QTest::addColumn<Pieces>("pieces");
    QTest::addColumn<QString>("shown"); // as the view gives it back: one LF per line break
    QTest::newRow("lines") << Pieces{"a\nb\n", "c\r\nd"} << "a\nb\nc\nd";
    // A CR LF cut between pieces is still one line end, not two.
    QTest::newRow("CR LF cut") << Pieces{"a\r", "\nb"} << "a\nb";
    // A block that starts with a zero byte gives an empty piece in mid-stream; only the end
    // of the run ends the text.
    QTest::newRow("empty piece between CR and LF") << Pieces{"a\r", "", "\nb"} << "a\nb";
    QTest::newRow("empty piece in a UTF-8 sequence")
        << Pieces{"\xe2", "", "\x82\xac 5"} << QString::fromUtf8("\xe2\x82\xac 5");
    QTest::newRow("piece starting with LF") << Pieces{"a", "\nb\nc"} << "a\nb\nc";
    QTest::newRow("UTF-8 cut") << Pieces{"\xe2", "\x82\xac 5"}
                               << QString::fromUtf8("\xe2\x82\xac 5");
    QTest::newRow("Latin-1") << Pieces{"caf\xe9\n"} << QStringLiteral("café\n");
}

void TestOutputView::appendShowsTheWholeStream()
{
    QFETCH(Pieces, pieces);
    QFETCH(QString, shown);
    for (const QByteArray &piece : pieces)
        taskMonitor.appendOutput(piece);
    taskMonitor.finishOutput(); // the end of every run
    QCOMPARE(view->toPlainText(), shown);
    // Text that ends in a line break counts an empty last line: "café\n" has one break and two
    // lines.
    QCOMPARE(view->store().lineCount(), shown.count(QLatin1Char('\n')) + 1);
}

// QTRY_COMPARE runs the event loop until the texts match or its time is up, so finishOutput() has
// no part in the first comparison.
void TestOutputView::pendingTextShowsWhenTheRunWaits()
{
    QByteArray all;
    for (int i = 0; i < 2000; ++i) {
        const QByteArray piece = "line " + QByteArray::number(i) + "\n";
        taskMonitor.appendOutput(piece);
        all += piece;
    }
    // What has arrived shows as soon as the event loop runs, without the end of the text.
    QTRY_COMPARE(view->toPlainText(), QString::fromLatin1(all));
    // Ending the run must neither repeat nor drop text that already shows.
    taskMonitor.finishOutput();
    QCOMPARE(view->toPlainText(), QString::fromLatin1(all));
}

// A tool that always has data waiting keeps the run from the event loop; the view and the
// status panes are painted all the same, with the text received so far.
void TestOutputView::paintsWhileTextNeverStops()
{
    QWidget window;
    view->setParent(&window);
    auto *pane = new QLabel(QStringLiteral("0"), &window);
    // The view is 300 pixels high, so the label lies below it and is painted in its own right.
    pane->move(0, 310);
    window.resize(400, 340);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Lets the paints caused by showing the window pass before the counters are installed.
    QCoreApplication::processEvents();
    PaintCounter viewPaints(view->viewport());
    PaintCounter panePaints(pane);
    QString shownDuringRun;

    QElapsedTimer deadline;
    deadline.start();
    int pieces = 0;
    // Nothing in this loop runs the event loop, and setText() only schedules a repaint, so the
    // counted paints must come about inside appendOutput(). The deadline ends the loop after ten
    // seconds if they do not.
    while ((viewPaints.count < 3 || panePaints.count < 3) && deadline.elapsed() < 10000) {
        taskMonitor.appendOutput("piece " + QByteArray::number(++pieces) + "\n");
        pane->setText(QString::number(pieces));
    }
    shownDuringRun = view->toPlainText();
    taskMonitor.finishOutput();

    QVERIFY(viewPaints.count >= 3);
    QVERIFY(panePaints.count >= 3);
    QVERIFY(!shownDuringRun.isEmpty());
    // The view may lag behind the pieces sent, so the text seen during the run need only be a
    // beginning of the final text.
    QVERIFY(view->toPlainText().startsWith(shownDuringRun));
    QVERIFY(view->toPlainText().endsWith(QStringLiteral("piece %1\n").arg(pieces)));
    // The window deletes its children when it goes out of scope; taking the view out leaves it for
    // cleanup() to delete.
    view->setParent(nullptr);
}

void TestOutputView::clearOutputForgetsPendingText()
{
    taskMonitor.appendOutput("first\n");
    taskMonitor.appendOutput("second \xe2\x82"); // held back, perhaps, or cut in a sequence
    taskMonitor.clearOutput();
    QVERIFY(view->toPlainText().isEmpty());
    // Gives any display work still queued for the old text a chance to run; it must not bring that
    // text back.
    QCoreApplication::processEvents();
    // If the bytes E2 82 had survived the clearing, AC would complete them to a euro sign. Alone
    // it has to come out as the Latin-1 character U+00AC.
    taskMonitor.appendOutput("\xac third");
    taskMonitor.finishOutput();
    QCOMPARE(view->toPlainText(), QString::fromLatin1("\xac third"));
}

void TestOutputView::appendKeepsTheEndInView()
{
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    for (int i = 0; i < 500; ++i)
        taskMonitor.appendOutput("a line of tool text\n");
    // There is no line feed at the end, so the last block holds this text and is not empty.
    taskMonitor.appendOutput("the last line");
    taskMonitor.finishOutput();
    // Without a scroll range the next comparison would hold trivially, as 0 equals 0.
    QVERIFY(view->verticalScrollBar()->maximum() > 0);
    QCOMPARE(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum());
    const OutputTextStore &store = view->store();
    QCOMPARE(store.blockText(store.blockCount() - 1).toString(), "the last line");
    const qint64 lastLine = store.block(store.blockCount() - 1).start;
    QVERIFY(view->viewport()->rect().contains(view->positionRect(lastLine)));
    QVERIFY(view->viewport()->rect().contains(view->positionRect(store.size())));
}

void TestOutputView::viewRegistersWithTheMonitor()
{
    QCOMPARE(taskMonitor.output(), static_cast<TaskOutput *>(view));
    auto *other = new COndrelView;
    QCOMPARE(taskMonitor.output(), static_cast<TaskOutput *>(other));
    delete other;
    // The newer view took over the registration; deleting it leaves the monitor with no output and
    // does not bring back the earlier view.
    QVERIFY(taskMonitor.output() == nullptr);
    taskMonitor.appendOutput("nowhere to go"); // no view: nothing happens
    taskMonitor.clearOutput();
}

void TestOutputView::viewIgnoresEditing()
{
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    view->setFocus();
    taskMonitor.appendOutput("tool output\nsecond line\n");
    taskMonitor.finishOutput();
    const QString before = view->toPlainText();
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    // With all text selected and other text on the clipboard, an edit that got through would
    // replace or remove the whole output and so be noticed.
    view->selectAll();

    QTest::keyClicks(view, QStringLiteral("typed"));
    QTest::keyClick(view, Qt::Key_Backspace);
    QTest::keyClick(view, Qt::Key_Delete);
    QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    // The slots are called directly as well, since they can be reached without the keyboard; cut()
    // needs a selection to have anything to remove.
    view->selectAll();
    view->cut();
    view->paste();
    view->undo();
    view->undo();

    QCOMPARE(view->toPlainText(), before);
    QVERIFY(view->isReadOnly());
}

void TestOutputView::viewCopiesSelection()
{
    taskMonitor.appendOutput("copy me\nand me");
    taskMonitor.finishOutput();
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    view->setFocus();
    // Emptied so that the comparison below cannot pass on text left from before.
    QApplication::clipboard()->clear();

    view->selectAll();
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), "copy me\nand me");

    // The arguments are a start and an end position, with the end left out: in "copy me\nand me"
    // the characters 5 and 6 are "me" and 7 is the line break.
    view->select(5, 7);
    view->copy();
    QCOMPARE(QApplication::clipboard()->text(), "me");
}

void TestOutputView::viewWrapsLongLines()
{
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    const QByteArray longLine = QByteArray("word ").repeated(200);
    taskMonitor.appendOutput(longLine);
    taskMonitor.finishOutput();
    QCoreApplication::processEvents();

    // The 1000 characters hold no line break, so the store counts one line however many rows the
    // view wraps it into.
    QCOMPARE(view->store().lineCount(), 1);
    // The line's end is on a lower row than its start, and no row is wider than the view.
    view->scrollToEnd();
    // The position equal to characterCount() lies just after the last character and must still
    // have a valid rectangle.
    const QRect end = view->positionRect(view->characterCount());
    QVERIFY(end.isValid());
    QVERIFY(end.right() < view->viewport()->width());
    QVERIFY(end.top() > view->positionRect(view->characterCount() - 150).top());
    QVERIFY(!view->horizontalScrollBar()->isVisible());
    QCOMPARE(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

// Screen readers and test tools read the output through Qt's accessible text interface.
void TestOutputView::viewTextIsAccessible()
{
    taskMonitor.appendOutput("caf\xc3\xa9\nline 2\r\n");
    taskMonitor.appendOutput(QByteArray("word ").repeated(5000));
    taskMonitor.finishOutput();
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(view);
    QVERIFY(accessible);
    QAccessibleTextInterface *text = accessible->textInterface();
    QVERIFY(text);
    QVERIFY(accessible->state().readOnly);
    // Qt's interface counts in int, hence the cast. Both sides count a CR LF as one character: 5
    // for the first line, 7 for the second and 25000 for the words give 25012.
    QCOMPARE(text->characterCount(), int(view->characterCount()));
    QCOMPARE(text->text(0, text->characterCount()), view->toPlainText());
    QVERIFY(view->toPlainText().startsWith(QStringLiteral("café\nline 2\nword word ")));
}

void TestOutputView::documentNewAndOpen_data()
{
    QTest::addColumn<QByteArray>("content"); // null: no such file
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QString>("shown");
    QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9\r\nline 2\n") << true
                           << QStringLiteral("café\nline 2\n");
    QTest::newRow("not UTF-8: Latin-1")
        << QByteArray("caf\xe9\xc3\n") << true << QStringLiteral("caféÃ\n");
    QTest::newRow("long file, several blocks")
        << QByteArray("0123456789abcdefghi\n").repeated(6000) << true
        << QString::fromLatin1(QByteArray("0123456789abcdefghi\n").repeated(6000));
    // QByteArray("") is empty but not null, so the test writes a file of no bytes; the
    // default-constructed array in the next row is null, and no file is made.
    QTest::newRow("empty file") << QByteArray("") << true << QString();
    QTest::newRow("missing file") << QByteArray() << false << "earlier output";
}

void TestOutputView::documentNewAndOpen()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, opened);
    QFETCH(QString, shown);
    COndrelDoc document(view);
    taskMonitor.appendOutput("earlier output");
    taskMonitor.finishOutput();
    const QString path = dir->filePath(QStringLiteral("notes.txt"));
    if (!content.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QCOMPARE(document.openDocument(path) == COndrelDoc::OpenResult::Opened, opened);
    QCOMPARE(view->toPlainText(), shown);
    QVERIFY(view->isReadOnly());

    document.newDocument();
    QVERIFY(view->toPlainText().isEmpty());
}

// In a process of its own under an address-space limit: a file that fits in about twice its
// size is shown, one that cannot fit is refused, and an allocation that fails while reading
// is a failure to report, never an abort.
void TestOutputView::largeFileFailsWithoutAbort_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<qint64>("size"); // a sparse file: every byte NUL, one long line
    QTest::addColumn<qint64>("roomMegabytes");
    QTest::addColumn<QByteArray>("outcome");
    constexpr qint64 mb = 1 << 20;
    QTest::newRow("fits in about twice its size")
        << "document" << 64 * mb << qint64(240) << QByteArray("opened");
    QTest::newRow("2 GB in a 3 GB room")
        << "document" << 2048 * mb << qint64(3072) << QByteArray("too large");
    QTest::newRow("allocation fails while reading")
        << "store" << 256 * mb << qint64(300) << QByteArray("out of memory");
}

void TestOutputView::largeFileFailsWithoutAbort()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("the address sanitizer's shadow memory does not fit under an address-space limit");
#endif
    QFETCH(QString, mode);
    QFETCH(qint64, size);
    QFETCH(qint64, roomMegabytes);
    const QString path = dir->filePath(QStringLiteral("large.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(size));
    file.close();

    QProcess child;
    child.start(QStringLiteral(OPEN_UNDER_LIMIT_PATH),
                {mode, path, QString::number(roomMegabytes)});
    QVERIFY(child.waitForFinished(300000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QTEST(child.readAllStandardOutput().split('\n').first(), "outcome");
}

// QTEST_MAIN supplies main() with the application object that widgets need. The moc include
// follows because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestOutputView)
#include "tst_outputview.moc"
