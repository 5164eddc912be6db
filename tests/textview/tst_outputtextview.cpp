/*
 * Puts text into a store that cuts it into blocks, and into the widget that shows such a store,
 * and checks that both give it back unchanged but for line ends. The store tests append seeded
 * random text in pieces and compare with a plain string in which each line break is one LF. The
 * view tests work on a shown window: they append, press keys or use the mouse, then read the
 * selection, the clipboard, the scroll bar or the accessibility interface. Positions count
 * characters of the plain text, so a CR LF takes one position.
 */
#include "textview/OutputTextStore.h"
#include "textview/OutputTextView.h"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QClipboard>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTest>

namespace {

// What the store must hold: each CR LF, lone CR and LF is one line break.
QString linesOf(QString text)
{
    // The pairs have to go first: with the lone CRs replaced before them, a CR LF would turn into
    // two line breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

// Cuts without regard to content, so a CR LF or a surrogate pair may be split between two appends.
// The last piece is whatever is left. pieceSize must be above zero, or the loop never ends.
void appendInPieces(OutputTextStore &store, const QString &text, qsizetype pieceSize)
{
    for (qsizetype at = 0; at < text.size(); at += pieceSize)
        store.append(QStringView(text).mid(at, pieceSize));
}

// Long enough to fill several pages, with lines of every length: short ones, ones that wrap,
// ones longer than a block, blank runs and none at all.
QString mixedText()
{
    QRandomGenerator random(18);
    QString text;
    const QString breaks[] = {QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral("\r")};
    while (text.size() < 600000) {
        const int kind = random.bounded(10);
        // Of ten lines, about six have 0 to 119 characters, three have 0 to 8999 and one has
        // exactly 40000.
        const int length = kind < 6 ? random.bounded(120) : kind < 9 ? random.bounded(9000) : 40000;
        for (int i = 0; i < length; ++i) {
            const int c = random.bounded(40);
            text += c < 6 ? QChar(u' ') : c == 7 ? QChar(0x20AC) : QChar(u'a' + c % 26);
        }
        if (kind == 5)
            text += QString::fromUtf8("\xf0\x9f\x98\x80"); // a pair of surrogates
        // A CR here, then an empty line ended by LF, makes a CR LF in the text. The expected text
        // therefore has to be worked out from the finished string, not from the breaks drawn here.
        text += breaks[random.bounded(3)];
    }
    return text;
}

QAccessibleTextInterface *textInterfaceOf(QWidget *widget)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->textInterface() : nullptr;
}

} // namespace

// Qt Test runs a test slot once for each row that its _data slot adds, with init before and
// cleanup after each run, so no text, selection or scroll position passes from one run to the
// next.
class TestOutputTextView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void storeKeepsEveryCharacter_data();
    void storeKeepsEveryCharacter();
    void storeCutsLongLinesIntoBlocks();
    void storeGivesAnyRange();
    void copyGivesTheSelectedTextExactly_data();
    void copyGivesTheSelectedTextExactly();
    void mouseAndKeyboardSelect();
    void followsTheEndAsTextArrives();
    void resizeRewrapsAndKeepsTheEndInView();
    void scrollingUpStopsFollowing();
    void oneLongLineScrollsAndSelects();
    void accessibleTextIsTheShownText();

private:
    OutputTextView *view = nullptr;
};

void TestOutputTextView::init()
{
    view = new OutputTextView;
    view->resize(400, 300);
}

void TestOutputTextView::cleanup()
{
    delete view;
    view = nullptr;
}

void TestOutputTextView::storeKeepsEveryCharacter_data()
{
    QTest::addColumn<qsizetype>("pieceSize");
    // Size 1 parts every pair of characters; 1000000 is more than mixedText makes, so there the
    // whole text goes in with one append.
    for (qsizetype size : {1, 2, 3, 7, 999, 4096, 4097, 65536, 1000000})
        QTest::addRow("pieces of %lld", qint64(size)) << size;
}

void TestOutputTextView::storeKeepsEveryCharacter()
{
    QFETCH(qsizetype, pieceSize);
    const QString text = mixedText();
    OutputTextStore store;
    appendInPieces(store, text, pieceSize);
    const QString expected = linesOf(text);
    QCOMPARE(store.size(), expected.size());
    QCOMPARE(store.plainText(), expected);
    QCOMPARE(store.lineCount(), expected.count(u'\n') + 1);
}

void TestOutputTextView::storeCutsLongLinesIntoBlocks()
{
    OutputTextStore store;
    // Words for four blocks, then characters without a blank for two more.
    const qsizetype words = 4 * OutputTextStore::maxBlockLength;
    const QString longLine = QStringLiteral("word ").repeated(words / 5) +
                             QStringLiteral("x").repeated(2 * OutputTextStore::maxBlockLength);
    appendInPieces(store, longLine + QStringLiteral("\r\nnext"), 999);
    qint64 position = 0;
    for (qsizetype b = 0; b < store.blockCount(); ++b) {
        const OutputTextStore::Block &block = store.block(b);
        QCOMPARE(block.start, position);
        QVERIFY(block.length <= OutputTextStore::maxBlockLength);
        // Blocks of words end after a blank, where wrapping breaks the row anyway.
        if (!block.endsLine && block.start + OutputTextStore::maxBlockLength <= words)
            QVERIFY(store.blockText(b).endsWith(u' '));
        // A line break is not part of the block's length but takes one position, even when it came
        // as CR LF.
        position += block.length + (block.endsLine ? 1 : 0);
        QCOMPARE(store.blockAt(block.start), b);
    }
    QCOMPARE(position, store.size());
    // The long line needs at least six blocks, and "next" is one more. There may be more still,
    // since a block of words stops after a blank instead of running to its full length.
    QVERIFY(store.blockCount() >= 7);
    QCOMPARE(store.lineCount(), 2);
    QCOMPARE(store.blockText(store.blockCount() - 1), QStringLiteral("next"));

    store.clear();
    QCOMPARE(store.size(), 0);
    QCOMPARE(store.blockCount(), 1);
    QCOMPARE(store.plainText(), QString());
}

void TestOutputTextView::storeGivesAnyRange()
{
    const QString text = mixedText();
    const QString expected = linesOf(text);
    OutputTextStore store;
    appendInPieces(store, text, 1000);
    QRandomGenerator random(7);
    for (int i = 0; i < 300; ++i) {
        const qint64 from = random.bounded(int(expected.size()));
        // Every third range may be long, up to 299999 characters, and so cross many blocks; the
        // others have at most 49. A range may run past the end, where both sides stop at the last
        // character.
        const qint64 length = random.bounded(i % 3 == 0 ? 300000 : 50);
        QCOMPARE(store.text(from, from + length), expected.mid(from, length));
    }
    // A start below zero is moved to 0 and the end stays: -5 to 3 gives three characters, not
    // eight.
    QCOMPARE(store.text(-5, 3), expected.left(3));
    QCOMPARE(store.text(10, 5), QString());
}

void TestOutputTextView::copyGivesTheSelectedTextExactly_data()
{
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("to");
    QTest::addColumn<QString>("copied");
    // "first line\n" + 300 words (one line that wraps) + "\nlast"
    const QString words = QStringLiteral("word ").repeated(300);
    // The first line takes positions 0 to 9 and its break 10, so the words fill 11 to 1510, the
    // second break is 1511 and "last" starts at 1512.
    QTest::newRow("within a line") << qint64(6) << qint64(10) << "line";
    QTest::newRow("across a line break") << qint64(6) << qint64(15) << "line\nword";
    QTest::newRow("across wrapped rows") << qint64(11) << qint64(11 + 1500) << words;
    QTest::newRow("from a wrapped line into the next")
        << qint64(11 + 1495) << qint64(11 + 1500 + 5) << "word \nlast";
    QTest::newRow("backwards selection") << qint64(15) << qint64(6) << "line\nword";
}

void TestOutputTextView::copyGivesTheSelectedTextExactly()
{
    QFETCH(qint64, from);
    QFETCH(qint64, to);
    QFETCH(QString, copied);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    view->appendText(u"first line\r\n");
    view->appendText(QString(QStringLiteral("word ").repeated(300)));
    view->appendText(u"\nlast");
    QVERIFY(view->verticalScrollBar()->maximum() > 0); // the long line wraps
    view->setFocus();

    view->select(from, to);
    // Emptied before each shortcut, so that a key that copies nothing can't pass on what was there
    // before.
    QApplication::clipboard()->clear();
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), copied);
    QApplication::clipboard()->clear();
    QTest::keyClick(view, Qt::Key_Insert, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), copied);

    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    view->copy();
    QCOMPARE(QApplication::clipboard()->text(), view->toPlainText());
    // Spelled out in full, since the check above compares the view only with itself. The CR LF
    // comes out as one LF, and wrapped rows add no break.
    QCOMPARE(view->toPlainText(),
             "first line\n" + QStringLiteral("word ").repeated(300) + "\nlast");
}

void TestOutputTextView::mouseAndKeyboardSelect()
{
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    view->appendText(u"alpha beta gamma\ndelta epsilon\n");

    // Dragging from the start of the first row to the second row selects across the break.
    const QRect first = view->positionRect(0);
    // The second line starts at 17, behind 16 characters and a break; 17 + 5 is the blank behind
    // "delta", where the drag ends, so the blank is left out.
    const QRect second = view->positionRect(17 + 5);
    QVERIFY(first.isValid() && second.isValid());
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, first.center());
    QTest::mouseMove(view->viewport(), second.center());
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(view->selectedText(), "alpha beta gamma\ndelta");

    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->positionRect(8).center());
    QCOMPARE(view->selectedText(), "beta");

    view->setCursorPosition(0);
    QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(view->selectedText(), "a");
    // The caret goes on from 1 to the start of the next word, 6, so the blank is taken too.
    QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
    QCOMPARE(view->selectedText(), "alpha ");
    view->setCursorPosition(0);
    QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(view->selectedText(), "alpha beta gamma\n");
    QTest::keyClick(view, Qt::Key_End, Qt::ShiftModifier);
    QCOMPARE(view->selectedText(), "alpha beta gamma\ndelta epsilon");
    // Without Shift the selection is dropped, and the caret goes to the start of the row it is in,
    // 17, not back to where the selection began.
    QTest::keyClick(view, Qt::Key_Home);
    QVERIFY(!view->hasSelection());
    QCOMPARE(view->cursorPosition(), 17);
    QTest::keyClick(view, Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier);
    QCOMPARE(view->selectedText(), "delta epsilon\n");
}

void TestOutputTextView::followsTheEndAsTextArrives()
{
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    QScrollBar *bar = view->verticalScrollBar();
    for (int i = 0; i < 300; ++i) {
        view->appendText(QStringLiteral("line %1 of the tool's text\n").arg(i));
        // No events are handled between the append and this check, so the bar's range and value
        // must be right as soon as appendText returns.
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(view->viewport()->rect().contains(view->positionRect(view->characterCount())));
    }
    QVERIFY(bar->maximum() > 250);
    // A position scrolled out of view has no valid rectangle, so isValid can serve to ask whether
    // a position is shown.
    QVERIFY(!view->positionRect(0).isValid());
}

void TestOutputTextView::resizeRewrapsAndKeepsTheEndInView()
{
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    QScrollBar *bar = view->verticalScrollBar();
    const QString line =
        QStringLiteral("a line long enough to wrap when the view is narrow ").repeated(3);
    for (int i = 0; i < 50; ++i)
        view->appendText(line + u'\n');
    view->appendText(u"the end");
    // The bar's maximum is the row count less a page, so adding the page gives all rows.
    const int wideRows = bar->maximum() + bar->pageStep();

    view->resize(150, 300);
    for (int i = 0; i < 20; ++i) {
        view->appendText(u" and more");
        QCOMPARE(bar->value(), bar->maximum());
        const QRect end = view->positionRect(view->characterCount());
        QVERIFY(view->viewport()->rect().contains(end));
    }
    const int narrowRows = bar->maximum() + bar->pageStep();
    QVERIFY2(narrowRows > 2 * wideRows,
             qPrintable(QStringLiteral("%1 %2").arg(wideRows).arg(narrowRows)));
    // Rows of a narrow view end where the text wraps; none is wider than the view.
    const qint64 lineStart = view->characterCount() - 200;
    // The last line has 7 + 20 * 9 = 187 characters, so 200 back from the end lies near the end of
    // the last long line, a few rows up and still in view.
    QVERIFY(view->positionRect(lineStart).isValid());
    QVERIFY(view->positionRect(lineStart).right() < view->viewport()->width());
    QCOMPARE(view->store().lineCount(), 51);
}

void TestOutputTextView::scrollingUpStopsFollowing()
{
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    for (int i = 0; i < 200; ++i)
        view->appendText(QStringLiteral("line %1\n").arg(i));
    QScrollBar *bar = view->verticalScrollBar();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_PageUp);
    QVERIFY(!view->isFollowingEnd());
    const int value = bar->value();
    QVERIFY(value < bar->maximum());
    for (int i = 0; i < 100; ++i)
        view->appendText(QStringLiteral("more %1\n").arg(i));
    QCOMPARE(bar->value(), value);
    QVERIFY(bar->maximum() >= value + 100);

    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QVERIFY(view->isFollowingEnd());
    QCOMPARE(bar->value(), bar->maximum());
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(bar->value(), 0);
    QVERIFY(view->positionRect(0).isValid());
    bar->setValue(bar->maximum());
    QVERIFY(view->isFollowingEnd());
}

// A line far longer than anything a layout of the whole line could take quickly.
void TestOutputTextView::oneLongLineScrollsAndSelects()
{
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    const QString piece = QStringLiteral("0123456789abcdefghij").repeated(50);
    for (int i = 0; i < 2000; ++i) {
        view->appendText(piece);
        if (i % 100 == 0)
            view->viewport()->repaint();
    }
    QCOMPARE(view->characterCount(), qint64(piece.size()) * 2000);
    QScrollBar *bar = view->verticalScrollBar();
    QVERIFY(bar->maximum() > 1000);
    QVERIFY(view->viewport()->rect().contains(view->positionRect(view->characterCount())));

    bar->setValue(bar->maximum() / 2);
    view->viewport()->repaint();
    const qint64 shown = view->positionAt(QPoint(5, 5));
    // Half of the bar's range should be near character 1000000 of 2000000. The limits are wide, as
    // they only rule out the beginning and the end.
    QVERIFY(shown > 100000 && shown < 1900000);
    view->select(shown, shown + 30);
    view->copy();
    QCOMPARE(QApplication::clipboard()->text(), view->toPlainText().mid(shown, 30));
}

void TestOutputTextView::accessibleTextIsTheShownText()
{
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    view->appendText(u"caf\u00e9 \u20ac\r\nsecond line\rthird\n");
    view->appendText(QString(QStringLiteral("long ").repeated(1000)));
    QAccessibleTextInterface *text = textInterfaceOf(view);
    QVERIFY(text);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(view);
    QVERIFY(accessible->state().readOnly);
    QCOMPARE(text->characterCount(), int(view->characterCount()));
    QCOMPARE(text->text(0, text->characterCount()), view->toPlainText());
    QCOMPARE(accessible->text(QAccessible::Value), view->toPlainText());

    int start = 0;
    int end = 0;
    // "second line" fills 7 to 17 with its break at 18. A line's text includes the break, while a
    // word's text leaves out the blank behind it.
    QCOMPARE(text->textAtOffset(8, QAccessible::LineBoundary, &start, &end), "second line\n");
    QCOMPARE(text->textAtOffset(9, QAccessible::WordBoundary, &start, &end), "second");
    QCOMPARE(text->textAfterOffset(8, QAccessible::LineBoundary, &start, &end), "third\n");

    text->setSelection(0, 7, 18);
    QCOMPARE(view->selectedText(), "second line");
    text->selection(0, &start, &end);
    QCOMPARE(start, 7);
    QCOMPARE(end, 18);
    // The view has followed the end, so the last character is on screen and has a rectangle. Its
    // left edge at half height must lead back to the same offset.
    const QRect last = text->characterRect(text->characterCount() - 1);
    QVERIFY(last.isValid());
    QCOMPARE(text->offsetAtPoint(QPoint(last.left(), last.center().y())),
             text->characterCount() - 1);
}

QTEST_MAIN(TestOutputTextView)
#include "tst_outputtextview.moc"
