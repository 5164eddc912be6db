#include "FixedPitchSurface.h"
#include "textview/OutputTextStore.h"
#include "textview/TextEditController.h"
#include "textview/TextRowLayout.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString surrogatePair = QStringLiteral("\U0001F600");
const QString longLine(OutputTextStore::maxBlockLength + 50, u'x');

// A text in a store, laid out in rows, edited through a controller.
struct Editing
{
    explicit Editing(const QString &text, int columns = 0)
    {
        store.append(text);
        if (columns > 0)
            surface.setColumns(columns);
        else
            layout.setWrapping(false);
        layout.rebuild();
        controller.setReadOnly(false);
        controller.textReset();
    }

    QString raw() const { return store.rawText(0, store.size()); }

    OutputTextStore store;
    FixedPitchSurface surface;
    TextRowLayout layout{store, surface};
    TextEditController controller{store, layout};
};

// What a key of a test's keys does: a letter is typed, and
// '<' Backspace, '>' Delete, '[' Ctrl+Backspace, ']' Ctrl+Delete, '|' Enter, '^' paste.
bool press(TextEditController &controller, QChar key)
{
    switch (key.unicode()) {
    case u'<':
        return controller.deleteByKey(Qt::Key_Backspace, Qt::NoModifier);
    case u'>':
        return controller.deleteByKey(Qt::Key_Delete, Qt::NoModifier);
    case u'[':
        return controller.deleteByKey(Qt::Key_Backspace, Qt::ControlModifier);
    case u']':
        return controller.deleteByKey(Qt::Key_Delete, Qt::ControlModifier);
    case u'|':
        return controller.typeText(QStringLiteral("\n"), false);
    case u'^':
        return controller.paste();
    default:
        return controller.typeText(QString(key), true);
    }
}

} // namespace

class TestTextEditController : public QObject
{
    Q_OBJECT

private slots:
    void editsAndTheirUndo_data();
    void editsAndTheirUndo();
    void caretMoves_data();
    void caretMoves();
    void wordsAroundAPosition_data();
    void wordsAroundAPosition();
    void replacementsAreAnnounced();
};

void TestTextEditController::editsAndTheirUndo_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("anchor");
    QTest::addColumn<qint64>("caret");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("edited");
    QTest::addColumn<qint64>("caretAfter");
    QTest::addColumn<int>("steps");
    QTest::newRow("Delete at the end of the text") << "ab\n"
                                                   << qint64(3) << qint64(3) << ">"
                                                   << "ab\n"
                                                   << qint64(3) << 0;
    QTest::newRow("Backspace at the start of the text") << "ab" << qint64(0) << qint64(0) << "<"
                                                        << "ab" << qint64(0) << 0;
    QTest::newRow("Delete at a line's end takes a lone CR") << "ab\rcd\n"
                                                            << qint64(2) << qint64(2) << ">"
                                                            << "abcd\n"
                                                            << qint64(2) << 1;
    QTest::newRow("Ctrl+Delete at a line's end takes only its line break")
        << "ab\r\ncd ef" << qint64(2) << qint64(2) << "]"
        << "abcd ef" << qint64(2) << 1;
    QTest::newRow("Ctrl+Backspace takes the word before")
        << "alpha beta" << qint64(10) << qint64(10) << "["
        << "alpha " << qint64(6) << 1;
    QTest::newRow("typing over a selection across three kinds of line end")
        << "one\r\ntwo\nthree\rfour" << qint64(2) << qint64(16) << "X"
        << "onXur" << qint64(3) << 1;
    QTest::newRow("a backward selection comes back backward")
        << "one\r\ntwo\nthree\rfour" << qint64(16) << qint64(2) << ">"
        << "onur" << qint64(2) << 1;
    QTest::newRow("Enter over a selection takes the common line end")
        << "a\nb\nc\r\nd" << qint64(1) << qint64(5) << "|"
        << "a\n\r\nd" << qint64(2) << 1;
    QTest::newRow("typing goes on as one step") << "ab\r\n"
                                                << qint64(2) << qint64(2) << "xyz"
                                                << "abxyz\r\n"
                                                << qint64(5) << 1;
    QTest::newRow("a deletion between typing makes three steps")
        << "ab" << qint64(2) << qint64(2) << "x<y"
        << "aby" << qint64(3) << 3;
    QTest::newRow("Backspace takes a surrogate pair whole")
        << "a" + surrogatePair + "b" << qint64(3) << qint64(3) << "<"
        << "ab" << qint64(1) << 1;
    QTest::newRow("Delete takes a letter with its accent")
        << "e\u0301x" << qint64(0) << qint64(0) << ">"
        << "x" << qint64(0) << 1;
    QTest::newRow("Backspace takes the accent alone") << "e\u0301x" << qint64(2) << qint64(2) << "<"
                                                      << "ex" << qint64(1) << 1;
    QTest::newRow("Backspace where a long line is cut into blocks")
        << longLine + "\r\nend" << qint64(OutputTextStore::maxBlockLength)
        << qint64(OutputTextStore::maxBlockLength) << "<<"
        << longLine.left(longLine.size() - 2) + "\r\nend"
        << qint64(OutputTextStore::maxBlockLength - 2) << 2;
    QTest::newRow("paste at a line's end takes the common line end")
        << "ab\r\ncd\n\r\n"
        << qint64(2) << qint64(2) << "^"
        << "abP\r\nQ\r\ncd\n\r\n"
        << qint64(5) << 1;
}

// Each edit, then undone step by step to the very characters and selection it started from,
// and made again.
void TestTextEditController::editsAndTheirUndo()
{
    QFETCH(QString, text);
    QFETCH(qint64, anchor);
    QFETCH(qint64, caret);
    QFETCH(QString, keys);
    QFETCH(QString, edited);
    QGuiApplication::clipboard()->setText(QStringLiteral("P\nQ"));
    Editing editing(text);
    TextEditController &controller = editing.controller;
    controller.select(anchor, caret);
    for (QChar key : keys)
        press(controller, key);
    QCOMPARE(editing.raw(), edited);
    QTEST(controller.caret(), "caretAfter");
    QVERIFY(!controller.hasSelection());

    int steps = 0;
    while (controller.undo())
        ++steps;
    QTEST(steps, "steps");
    QCOMPARE(editing.raw(), text);
    QCOMPARE(controller.anchor(), anchor);
    QCOMPARE(controller.caret(), caret);
    while (controller.redo()) {
    }
    QCOMPARE(editing.raw(), edited);

    controller.setReadOnly(true);
    controller.select(0, editing.store.size());
    for (QChar key : QStringLiteral("a<>[]|^"))
        QVERIFY(!press(controller, key));
    QVERIFY(!controller.cut());
    QVERIFY(!controller.undo());
    QCOMPARE(editing.raw(), edited);
}

void TestTextEditController::caretMoves_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("columns"); // 0: lines are not wrapped
    QTest::addColumn<qint64>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<qint64>("to");
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers control = Qt::ControlModifier;
    const QString words = QStringLiteral("aaaa bbbb cccc\nnext");
    QTest::newRow("End of a wrapped row stops before its blank")
        << words << 10 << qint64(2) << int(Qt::Key_End) << none << qint64(9);
    QTest::newRow("Home of the second wrapped row")
        << words << 10 << qint64(12) << int(Qt::Key_Home) << none << qint64(10);
    QTest::newRow("End of the last row of a line")
        << words << 10 << qint64(12) << int(Qt::Key_End) << none << qint64(14);
    QTest::newRow("Down from a wrapped row keeps its column")
        << words << 10 << qint64(2) << int(Qt::Key_Down) << none << qint64(12);
    QTest::newRow("Down into a shorter row goes to its end")
        << words << 10 << qint64(8) << int(Qt::Key_Down) << none << qint64(14);
    QTest::newRow("Down into the next line")
        << words << 10 << qint64(13) << int(Qt::Key_Down) << none << qint64(18);
    QTest::newRow("Up from the first row stays on it")
        << words << 10 << qint64(3) << int(Qt::Key_Up) << none << qint64(3);
    QTest::newRow("Home of a long line without wrapping goes over its blocks")
        << longLine + "\nend" << 0 << qint64(OutputTextStore::maxBlockLength + 20)
        << int(Qt::Key_Home) << none << qint64(0);
    QTest::newRow("End of a long line without wrapping goes over its blocks")
        << longLine + "\nend" << 0 << qint64(5) << int(Qt::Key_End) << none
        << qint64(longLine.size());
    QTest::newRow("Left from where a long line is cut")
        << longLine << 0 << qint64(OutputTextStore::maxBlockLength) << int(Qt::Key_Left) << none
        << qint64(OutputTextStore::maxBlockLength - 1);
    QTest::newRow("Right over a CR LF is one step")
        << "ab\r\ncd" << 0 << qint64(2) << int(Qt::Key_Right) << none << qint64(3);
    QTest::newRow("Left to the end of the line before")
        << "ab\r\ncd" << 0 << qint64(3) << int(Qt::Key_Left) << none << qint64(2);
    QTest::newRow("Right over a surrogate pair")
        << "a" + surrogatePair + "b" << 0 << qint64(1) << int(Qt::Key_Right) << none << qint64(3);
    QTest::newRow("Right over a letter with its accent")
        << "e\u0301x" << 0 << qint64(0) << int(Qt::Key_Right) << none << qint64(2);
    QTest::newRow("Ctrl+Right to the next word")
        << "alpha beta" << 0 << qint64(1) << int(Qt::Key_Right) << control << qint64(6);
    QTest::newRow("Ctrl+End") << words << 10 << qint64(1) << int(Qt::Key_End) << control
                              << qint64(19);
    QTest::newRow("Page Down by the rows of a page")
        << "0\n1\n2\n3\n4\n5\n6\n7\n8\n9" << 0 << qint64(0) << int(Qt::Key_PageDown) << none
        << qint64(6);
    QTest::newRow("Page Down past the end stops on the last row")
        << "0\n1\n2\n3" << 0 << qint64(2) << int(Qt::Key_PageDown) << none << qint64(6);
}

void TestTextEditController::caretMoves()
{
    QFETCH(QString, text);
    QFETCH(int, columns);
    QFETCH(qint64, from);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    Editing editing(text, columns);
    QTEST(editing.controller.positionAfterKey(from, key, modifiers, 3), "to");
}

void TestTextEditController::wordsAroundAPosition_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("position");
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("to");
    QTest::newRow("inside a word") << "alpha beta\nx" << qint64(2) << qint64(0) << qint64(5);
    QTest::newRow("on a blank") << "alpha beta\nx" << qint64(5) << qint64(5) << qint64(6);
    QTest::newRow("at a line's end") << "alpha beta\nx" << qint64(10) << qint64(6) << qint64(10);
    QTest::newRow("at the start of a line")
        << "alpha beta\nx" << qint64(11) << qint64(11) << qint64(12);
}

void TestTextEditController::wordsAroundAPosition()
{
    QFETCH(QString, text);
    QFETCH(qint64, position);
    QFETCH(qint64, from);
    QFETCH(qint64, to);
    Editing editing(text);
    QCOMPARE(editing.controller.wordAt(position), std::make_pair(from, to));
}

// Whoever shows the text hears of each change with the range it replaced, before the store
// changes, and the range of what replaced it, after.
void TestTextEditController::replacementsAreAnnounced()
{
    Editing editing(QStringLiteral("one\r\ntwo\r\n"));
    TextEditController &controller = editing.controller;
    QStringList heard;
    connect(&controller, &TextEditController::textAboutToBeReplaced, this,
            [&](qint64 from, qint64 to) {
                heard << QStringLiteral("before %1-%2: %3")
                             .arg(from)
                             .arg(to)
                             .arg(editing.store.text(from, to));
            });
    connect(&controller, &TextEditController::textReplaced, this, [&](qint64 from, qint64 to) {
        heard << QStringLiteral("after %1-%2: %3")
                     .arg(from)
                     .arg(to)
                     .arg(editing.store.text(from, to));
    });
    controller.replaceText(2, 5, QStringLiteral("N\nT"));
    controller.undo();
    controller.redo();
    QCOMPARE(heard, (QStringList{"before 2-5: e\nt", "after 2-5: N\nT", "before 2-5: N\nT",
                                 "after 2-5: e\nt", "before 2-5: e\nt", "after 2-5: N\nT"}));
    QCOMPARE(editing.raw(), QStringLiteral("onN\r\nTwo\r\n"));
}

QTEST_MAIN(TestTextEditController)
#include "tst_texteditcontroller.moc"
