#include "FixedPitchSurface.h"
#include "textview/OutputTextStore.h"
#include "textview/TextRowLayout.h"

#include <QTest>
#include <QTextLayout>

using Row = TextRowLayout::Row;

char *toString(const Row &row)
{
    return qstrdup(qPrintable(QStringLiteral("block %1, line %2").arg(row.block).arg(row.line)));
}

namespace {

// Where Qt puts tab stops when no distance is set, as the rows have them.
constexpr qreal tabStop = 80;

const QString surrogatePair = QStringLiteral("\U0001F600");

// Lines of words of every length, a word longer than a row and a line longer than a block.
QString mixedText()
{
    QString text;
    for (int line = 0; line < 120; ++line) {
        for (int word = 0; word < line % 13; ++word)
            text += QString(1 + (line * 7 + word) % 9, QChar(u'a' + word)) + u' ';
        if (line % 17 == 5)
            text += QString(45, u'w');
        text += line % 3 == 0 ? QStringLiteral("\r\n") : QStringLiteral("\n");
    }
    text += QString(OutputTextStore::maxBlockLength * 2 + 100, u'z');
    return text + QStringLiteral("\nend");
}

// Every block's rows follow those of the block before it: the index of a block's first row
// finds that row, and the rows of all blocks add up to the count.
void checkRowIndex(TextRowLayout &layout, const OutputTextStore &store)
{
    for (qsizetype b = 0; b < store.blockCount(); ++b) {
        const qint64 first = layout.rowsBefore(b);
        const qint64 count = layout.rowsBefore(b + 1) - first;
        QVERIFY(count >= 1);
        QCOMPARE(layout.rowAt(first), (Row{b, 0}));
        QCOMPARE(layout.rowAt(first + count - 1), (Row{b, int(count - 1)}));
    }
    QCOMPARE(layout.rowsBefore(store.blockCount()), layout.rowCount());
    const qsizetype last = store.blockCount() - 1;
    QCOMPARE(layout.rowAt(layout.rowCount() + 5).block, last);
}

} // namespace

class TestTextRowLayout : public QObject
{
    Q_OBJECT

private slots:
    void rowsAtWrapBoundaries_data();
    void rowsAtWrapBoundaries();
    void placesAlongARow_data();
    void placesAlongARow();
    void rowCountsStayConsistentAsBlocksAreLaidOut();
    void movingByRowsCrossesBlocks();
    void firstRowStaysWithinTheText();
};

void TestTextRowLayout::rowsAtWrapBoundaries_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("columns");
    QTest::addColumn<qint64>("position");
    QTest::addColumn<int>("line");
    QTest::addColumn<qint64>("rowStart");
    QTest::addColumn<qint64>("rowEnd");
    const QString words = QStringLiteral("aaaa bbbb cccc");
    QTest::newRow("last character of a row")
        << words << 10 << qint64(8) << 0 << qint64(0) << qint64(9);
    // The row ends before the blank it wrapped at, which still belongs to it.
    QTest::newRow("the blank a row wrapped at")
        << words << 10 << qint64(9) << 0 << qint64(0) << qint64(9);
    QTest::newRow("first character of the next row")
        << words << 10 << qint64(10) << 1 << qint64(10) << qint64(14);
    QTest::newRow("end of the text") << words << 10 << qint64(14) << 1 << qint64(10) << qint64(14);
    QTest::newRow("a word longer than a row wraps anywhere")
        << QStringLiteral("abcdefghijklmnop") << 10 << qint64(10) << 1 << qint64(10) << qint64(16);
    QTest::newRow("before the cut in a long word")
        << QStringLiteral("abcdefghijklmnop") << 10 << qint64(9) << 0 << qint64(0) << qint64(10);
    // A letter and its combining accent are one character on screen, never cut apart.
    QTest::newRow("combining characters") << QStringLiteral("e\u0301").repeated(12) << 10
                                          << qint64(20) << 1 << qint64(20) << qint64(24);
    QTest::newRow("a surrogate pair stays whole")
        << QString(10, u'a') + surrogatePair + QStringLiteral("bb") << 10 << qint64(10) << 1
        << qint64(10) << qint64(14);
    QTest::newRow("a tab wraps like a blank")
        << QStringLiteral("aaaa\tbbbbbbbbb") << 10 << qint64(5) << 1 << qint64(5) << qint64(14);
}

void TestTextRowLayout::rowsAtWrapBoundaries()
{
    QFETCH(QString, text);
    QFETCH(int, columns);
    QFETCH(qint64, position);
    OutputTextStore store;
    store.append(text);
    FixedPitchSurface surface;
    surface.setColumns(columns);
    TextRowLayout layout(store, surface);
    QFETCH(int, line);
    QCOMPARE(layout.rowOf(position), (Row{0, line}));
    QTEST(layout.rowStart(position), "rowStart");
    QTEST(layout.rowEnd(position), "rowEnd");
}

void TestTextRowLayout::placesAlongARow_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("position");
    // Where the position is, in characters, or in tab stops when negative.
    QTest::addColumn<qreal>("columns");
    QTest::newRow("plain") << QStringLiteral("abc") << qint64(2) << 2.0;
    QTest::newRow("after a combining accent") << QStringLiteral("e\u0301x") << qint64(2) << 1.0;
    QTest::newRow("after a tab") << QStringLiteral("ab\tc") << qint64(3) << -1.0;
    QTest::newRow("after two tabs") << QStringLiteral("\t\tc") << qint64(2) << -2.0;
}

// A position's place along its row, and the position found at that place, in a line longer
// than the view is wide.
void TestTextRowLayout::placesAlongARow()
{
    QFETCH(QString, text);
    QFETCH(qint64, position);
    QFETCH(qreal, columns);
    OutputTextStore store;
    store.append(text);
    FixedPitchSurface surface;
    surface.setColumns(2);
    TextRowLayout layout(store, surface);
    layout.setWrapping(false);
    const Row row = layout.rowOf(position);
    QCOMPARE(row, (Row{0, 0}));
    const qreal x = layout.xOf(row, position);
    const qreal expected = columns >= 0 ? columns * surface.characterWidth() : -columns * tabStop;
    QVERIFY2(qAbs(x - expected) < 0.5, qPrintable(QStringLiteral("x %1").arg(x)));
    QCOMPARE(layout.positionAt(row, x), position);
    QCOMPARE(layout.positionAt(row, x - 0.3 * surface.characterWidth()), position);
    QVERIFY(layout.contentWidth() >= x);
}

// Blocks are laid out in any order, each time turning an estimated count into an exact one,
// while text keeps arriving; the running counts stay true throughout.
void TestTextRowLayout::rowCountsStayConsistentAsBlocksAreLaidOut()
{
    const QString text = mixedText();
    OutputTextStore store;
    store.append(text.left(text.size() / 2));
    FixedPitchSurface surface;
    surface.setColumns(12);
    TextRowLayout layout(store, surface);
    checkRowIndex(layout, store);
    for (qsizetype b = store.blockCount() - 1; b >= 0; b -= 3)
        layout.rowsOf(b);
    checkRowIndex(layout, store);

    // The open block grows and new blocks follow, in pieces that end anywhere.
    qsizetype at = text.size() / 2;
    for (const qsizetype piece : {1, 7, 300, 5000, 40000}) {
        const qsizetype lastBefore = store.blockCount() - 1;
        store.append(QStringView(text).mid(at, piece));
        at += piece;
        layout.textAppended(lastBefore);
        checkRowIndex(layout, store);
        layout.rowsOf(store.blockCount() / 2);
        checkRowIndex(layout, store);
    }
    const qsizetype lastBefore = store.blockCount() - 1;
    store.append(QStringView(text).mid(at));
    layout.textAppended(lastBefore);

    // Laid out whole, every block counts the rows its layout has.
    qint64 total = 0;
    for (qsizetype b = 0; b < store.blockCount(); ++b) {
        const int rows = layout.rowsOf(b);
        QCOMPARE(rows, layout.layoutOf(b).lineCount());
        total += rows;
    }
    QCOMPARE(layout.rowCount(), total);
    checkRowIndex(layout, store);

    // A new width counts again from estimates.
    surface.setColumns(30);
    layout.layoutOf(0);
    checkRowIndex(layout, store);
    QVERIFY(layout.rowCount() < total);

    layout.setWrapping(false);
    QCOMPARE(layout.rowCount(), store.blockCount());
    QCOMPARE(layout.rowAt(7), (Row{7, 0}));
}

void TestTextRowLayout::movingByRowsCrossesBlocks()
{
    OutputTextStore store;
    store.append(mixedText());
    FixedPitchSurface surface;
    surface.setColumns(12);
    TextRowLayout layout(store, surface);
    for (qsizetype b = 0; b < store.blockCount(); ++b)
        layout.rowsOf(b);
    const qint64 count = layout.rowCount();
    const Row last = layout.rowAt(count - 1);
    for (const qint64 index : {qint64(0), qint64(1), count / 3, count - 2}) {
        const Row row = layout.rowAt(index);
        QCOMPARE(layout.indexOf(row), index);
        QCOMPARE(layout.moveRows(Row(), index), row);
        QCOMPARE(layout.moveRows(last, -(count - 1 - index)), row);
        QCOMPARE(layout.moveRows(row, 1), layout.rowAt(index + 1));
    }
    QCOMPARE(layout.moveRows(Row{3, 0}, -count * 2), Row());
    QCOMPARE(layout.moveRows(Row{3, 0}, count * 2), last);

    // Each position is on the row that the row's start and end say.
    for (qint64 position = 0; position < 400; position += 7) {
        const Row row = layout.rowOf(position);
        QVERIFY(layout.rowStart(position) <= position);
        QVERIFY(position <= layout.rowEnd(position) + 1);
        QCOMPARE(layout.rowOf(layout.rowStart(position)), row);
    }
}

void TestTextRowLayout::firstRowStaysWithinTheText()
{
    OutputTextStore store;
    for (int line = 0; line < 100; ++line)
        store.append(QStringLiteral("line %1\n").arg(line));
    FixedPitchSurface surface;
    TextRowLayout layout(store, surface);
    layout.setWrapping(false);

    layout.setTop(Row{20, 0});
    layout.resolveTop(10);
    QCOMPARE(layout.top(), (Row{20, 0}));
    QVERIFY(!layout.isFollowingEnd());
    // Rows below the last would be empty: the end is shown instead, and followed.
    layout.setTop(Row{95, 0});
    layout.resolveTop(10);
    QVERIFY(layout.isFollowingEnd());
    QCOMPARE(layout.top(), (Row{91, 0})); // the empty last line is a row too
    layout.scrollTo(40);
    QVERIFY(!layout.isFollowingEnd());
    QCOMPARE(layout.top(), (Row{40, 0}));
    // To show a row, the view scrolls as little as it can.
    QCOMPARE(layout.topShowing(Row{45, 0}, 10), (Row{40, 0}));
    QCOMPARE(layout.topShowing(Row{49, 0}, 10), (Row{40, 0}));
    QCOMPARE(layout.topShowing(Row{50, 0}, 10), (Row{41, 0}));
    QCOMPARE(layout.topShowing(Row{12, 0}, 10), (Row{12, 0}));

    // Lines put in above the first row move it down with its text; lines below leave it.
    const auto replace = [&](qint64 from, qint64 to, const QString &text) {
        const qsizetype blocksBefore = store.blockCount();
        const qsizetype first = store.blockAt(from);
        const qsizetype last = store.blockAt(to);
        store.replace(from, to, text);
        layout.textReplaced(first, last, blocksBefore);
    };
    replace(store.block(10).start, store.block(10).start, QStringLiteral("a\nb\nc\n"));
    QCOMPARE(layout.top(), (Row{43, 0}));
    QCOMPARE(store.blockText(43).toString(), QStringLiteral("line 40"));
    replace(store.block(60).start, store.block(70).start, QString());
    QCOMPARE(layout.top(), (Row{43, 0}));
    // Lines taken out around it leave it within the text.
    replace(store.block(30).start, store.size(), QString());
    QCOMPARE(layout.top(), (Row{30, 0}));
    QCOMPARE(layout.rowCount(), store.blockCount());

    // Wrapped, a text shorter than the view stays at its top.
    OutputTextStore shortStore;
    shortStore.append(QStringLiteral("aaaa bbbb cccc dddd\nend"));
    surface.setColumns(10);
    TextRowLayout wrapped(shortStore, surface);
    wrapped.setTop(Row{1, 0});
    wrapped.resolveTop(10);
    QCOMPARE(wrapped.top(), (Row{0, 0}));
    wrapped.setTop(Row{0, 1});
    wrapped.resolveTop(2);
    QCOMPARE(wrapped.top(), (Row{0, 1}));
    QVERIFY(!wrapped.isFollowingEnd());
    wrapped.setTop(Row{1, 0});
    wrapped.resolveTop(2);
    QCOMPARE(wrapped.top(), (Row{0, 1}));
    QVERIFY(wrapped.isFollowingEnd());
    QCOMPARE(wrapped.topShowing(Row{1, 0}, 2), (Row{0, 1}));
    QCOMPARE(wrapped.topShowing(Row{0, 0}, 2), (Row{0, 0}));
    wrapped.setTop(Row{0, 0});
    QCOMPARE(wrapped.topShowing(Row{1, 0}, 2), (Row{0, 1}));
    QCOMPARE(wrapped.topShowing(Row{1, 0}, 3), (Row{0, 0}));
}

QTEST_MAIN(TestTextRowLayout)
#include "tst_textrowlayout.moc"
