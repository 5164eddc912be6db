#include "ReferenceText.h"
#include "textview/EditHistory.h"
#include "textview/OutputTextStore.h"
#include "textview/OutputTextView.h"
#include "textview/TextStoreFile.h"

#include <QAccessible>
#include <QAccessibleEditableTextInterface>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>

namespace {

using LineEnd = OutputTextStore::LineEnd;

// Every block within its length, starting where the one before ended, and no empty block
// inside a line.
void checkBlocks(const OutputTextStore &store)
{
    // A failed check here returns from this function only: the test counts as failed, but its
    // caller goes on.
    qint64 position = 0;
    qsizetype lines = 1;
    for (qsizetype b = 0; b < store.blockCount(); ++b) {
        const OutputTextStore::Block block = store.block(b);
        QCOMPARE(block.start, position);
        QVERIFY(block.length <= OutputTextStore::maxBlockLength);
        QCOMPARE(block.endsLine, block.lineEnd != LineEnd::None);
        // An empty block is right for a blank line or as the very last block. Anywhere else it
        // would share its start with the next block, and blockAt could not tell the two apart.
        if (!block.endsLine && b + 1 < store.blockCount())
            QVERIFY(block.length > 0);
        QCOMPARE(store.blockAt(block.start), b);
        position += block.length + (block.endsLine ? 1 : 0);
        lines += block.endsLine ? 1 : 0;
    }
    QCOMPARE(position, store.size());
    QCOMPARE(store.lineCount(), lines);
}

QString randomPiece(QRandomGenerator &random)
{
    static const QString breaks[] = {QStringLiteral("\n"), QStringLiteral("\r\n"),
                                     QStringLiteral("\r")};
    const int kind = random.bounded(10);
    const int length = kind < 7 ? random.bounded(12) : kind < 9 ? random.bounded(300) : 20000;
    QString piece;
    for (int i = 0; i < length; ++i) {
        const int c = random.bounded(30);
        // One character in 30 is a break. The values 4 to 29 are 26 in a row, so each letter is
        // equally likely. A CR drawn right before an LF makes one break with it.
        if (c == 0)
            piece += breaks[random.bounded(3)];
        else
            piece += c < 4 ? QChar(u' ') : QChar(u'a' + c % 26);
    }
    return piece;
}

// Types characters the way a keyboard does, whatever letters they are.
void typeCharacters(QWidget *widget, const QString &text)
{
    for (QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

QAccessibleInterface *accessibleOf(QWidget *widget)
{
    return QAccessible::queryAccessibleInterface(widget);
}

} // namespace

// The view is new for each run, so edits and undo steps don't pass from one run to the next. The
// clipboard belongs to the application and can keep its content, so a test that pastes must fill
// it first.
class TestTextEditing : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void storeEditsKeepEveryOtherCharacter();
    void typedLineBreaksTakeOneLineEnd_data();
    void typedLineBreaksTakeOneLineEnd();
    void historyJoinsOnlyTypingThatGoesOn();
    void fileBytesComeBackUnchanged_data();
    void fileBytesComeBackUnchanged();
    void typingAndDeletingAcrossLines_data();
    void typingAndDeletingAcrossLines();
    void typedLinesTakeTheCommonLineEnd_data();
    void typedLinesTakeTheCommonLineEnd();
    void undoAndRedoGiveBackTheVeryCharacters();
    void typingIsOneStepOfUndo();
    void cutAndPaste();
    void readOnlyViewTakesNoEdit();
    void inputMethodCommitsText();
    void accessibleEditsAreEdits();
    void rowsScrollSidewaysWithoutWrapping();
    void draggingPastTheEdgeScrollsSideways();

private:
    OutputTextView *view = nullptr;
};

void TestTextEditing::init()
{
    view = new OutputTextView;
    // With wrapping off a line is one row, which the tests of Home, End and sideways scrolling
    // count on.
    view->setLineWrapping(false);
    view->setReadOnly(false);
    view->resize(400, 300);
    view->show();
    // A failure in init makes Qt Test skip the test itself, so no test runs on a window that never
    // appeared.
    QVERIFY(QTest::qWaitForWindowExposed(view));
}

void TestTextEditing::cleanup()
{
    delete view;
    view = nullptr;
}

// Random edits of every size, over short lines and lines longer than a block, against the
// same edits on a plain string.
void TestTextEditing::storeEditsKeepEveryOtherCharacter()
{
    QRandomGenerator random(24);
    ReferenceText reference;
    OutputTextStore store;
    while (reference.size() < 200000) {
        const QString piece = randomPiece(random);
        reference.append(piece);
        store.append(piece);
    }
    for (int round = 0; round < 600; ++round) {
        const qint64 size = store.size();
        const qint64 from = random.bounded(size + 1);
        const qint64 length = random.bounded(10) < 8 ? random.bounded(20) : random.bounded(50000);
        // Cut to the text's end: from 199990 with a length of 20 in 200000 characters gives
        // 200000, not 200010.
        const qint64 to = std::min(size, from + length);
        const QString inserted = random.bounded(3) == 0 ? QString() : randomPiece(random);
        reference.replace(from, to, inserted);
        store.replace(from, to, inserted);
        QCOMPARE(store.size(), reference.size());
        // The size is compared after each edit, but the full text only in 12 of the 600 rounds, as
        // building both copies of it takes far longer.
        if (round % 50 == 0) {
            checkBlocks(store);
            // The raw text tells the kinds of line end apart, which the plain text does not.
            QCOMPARE(store.rawText(0, store.size()), reference.rawText());
        }
    }
    checkBlocks(store);
    QCOMPARE(store.rawText(0, store.size()), reference.rawText());
    QCOMPARE(store.plainText(), reference.plainText());
    store.replace(0, store.size(), QString());
    QCOMPARE(store.size(), 0);
    QCOMPARE(store.blockCount(), 1);
}

void TestTextEditing::typedLineBreaksTakeOneLineEnd_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<LineEnd>("lineEnd");
    QTest::addColumn<QString>("raw");
    QTest::addColumn<qint64>("positions");
    QTest::newRow("every kind to CR LF")
        << "a\nb\r\nc\rd" << LineEnd::CrLf << "a\r\nb\r\nc\r\nd" << qint64(7);
    QTest::newRow("every kind to LF") << "a\r\n\r\n" << LineEnd::Lf << "a\n\n" << qint64(3);
    // Only CR before LF is a pair. LF before CR stays two breaks, so it becomes two CRs.
    QTest::newRow("LF CR is two to CR") << "\n\r" << LineEnd::Cr << "\r\r" << qint64(2);
    QTest::newRow("none") << "plain" << LineEnd::CrLf << "plain" << qint64(5);
}

void TestTextEditing::typedLineBreaksTakeOneLineEnd()
{
    QFETCH(QString, typed);
    QFETCH(LineEnd, lineEnd);
    const QString raw = EditHistory::withLineEnds(typed, lineEnd);
    QTEST(raw, "raw");
    QTEST(EditHistory::positionsOf(raw), "positions");
}

void TestTextEditing::historyJoinsOnlyTypingThatGoesOn()
{
    EditHistory history;
    // A record holds the position, the text taken out and the text put in, among others; the last
    // argument says that it was typed. b at 1 goes on where a at 0 ended, so the two become one
    // step.
    history.record({0, {}, QStringLiteral("a"), 0, 0}, true);
    history.record({1, {}, QStringLiteral("b"), 1, 1}, true);
    history.record({5, {}, QStringLiteral("c"), 5, 5}, true);                  // elsewhere
    history.record({6, {}, QStringLiteral("\r\n"), 6, 6}, true);               // a line break
    history.record({7, QStringLiteral("x"), QStringLiteral("d"), 7, 8}, true); // over a selection
    history.record({8, {}, QStringLiteral("e"), 8, 8}, true);
    // f at 9 follows e directly; only this call keeps it out of the step "de".
    history.breakTyping();
    history.record({9, {}, QStringLiteral("f"), 9, 9}, true);
    QStringList undone;
    while (history.canUndo())
        undone << history.undo().inserted;
    QCOMPARE(undone, (QStringList{"f", "de", "\r\n", "c", "ab"}));
    QCOMPARE(history.redo().inserted, QStringLiteral("ab"));
    // Typing after an undo starts afresh and drops what could have been made again.
    history.record({2, {}, QStringLiteral("g"), 2, 2}, true);
    QVERIFY(!history.canRedo());
    // g at 2 comes right behind "ab", yet it is a step of its own: the undo gives back g and not
    // "abg".
    QCOMPARE(history.undo().inserted, QStringLiteral("g"));
}

void TestTextEditing::fileBytesComeBackUnchanged_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty") << QByteArray() << true << QString();
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << true << "a\nb\n";
    QTest::newRow("LF") << QByteArray("a\nb") << true << "a\nb";
    QTest::newRow("CR") << QByteArray("a\rb\r") << true << "a\nb\n";
    QTest::newRow("mixed") << QByteArray("a\r\nb\nc\rd\n\r\n\n\re") << true
                           << "a\nb\nc\nd\n\n\n\ne";
    QTest::newRow("Latin-1") << QByteArray("caf\xe9\r\nna\xefve \xa0\xff") << false
                             << "caf\u00e9\nna\u00efve \u00a0\u00ff";
    QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbfkey\r\n") << true << "key\n";
    QTest::newRow("NUL bytes") << QByteArray("a\0b\r\n\0", 6) << true
                               << QString::fromLatin1("a\0b\n\0", 5);
    // A character of four bytes across the end of the first piece read, and one invalid byte
    // far behind it.
    QByteArray acrossPieces = QByteArray((1 << 20) - 2, 'x') + "\xf0\x9f\x98\x80" + "\r\n";
    QTest::newRow("UTF-8 across pieces")
        << acrossPieces << true
        << QString((1 << 20) - 2, u'x') + QString::fromUtf8("\xf0\x9f\x98\x80") + "\n";
    QTest::newRow("invalid late") << acrossPieces + QByteArray(1 << 20, 'y') + "\xff" << false
                                  << QString();
    // The same where a file is read in blocks of 50,000 bytes.
    QTest::newRow("UTF-8 across read blocks")
        << QByteArray(49998, 'x') + "\xf0\x9f\x98\x80\n"
        << true << QString(49998, u'x') + QString::fromUtf8("\xf0\x9f\x98\x80") + "\n";
    QTest::newRow("cut character at the end")
        << QByteArray(50000, 'x') + "\xe2\x82" << false
        << QString(50000, u'x') + QString::fromLatin1("\xe2\x82");
}

void TestTextEditing::fileBytesComeBackUnchanged()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    OutputTextStore store;
    const TextFileForm form = TextStoreFile::load(store, bytes);
    QTEST(form.utf8, "utf8");
    if (!shown.isEmpty() || bytes.isEmpty())
        QCOMPARE(store.plainText(), shown);
    QCOMPARE(TextStoreFile::toBytes(store, form), bytes);

    // Read from the file itself, the text is the same; the view of the output keeps a byte
    // order mark as a character.
    QTemporaryFile file;
    QVERIFY(file.open());
    QCOMPARE(file.write(bytes), bytes.size());
    for (const bool keepMark : {false, true}) {
        QVERIFY(file.seek(0));
        OutputTextStore read;
        const TextStoreFile::FileLoad loaded = TextStoreFile::loadFile(read, file, keepMark);
        QCOMPARE(loaded.status, TextStoreFile::LoadStatus::Ok);
        QCOMPARE(loaded.form.utf8, form.utf8);
        QCOMPARE(loaded.form.byteOrderMark, form.byteOrderMark);
        const QString mark = keepMark && form.byteOrderMark ? QString(QChar(0xfeff)) : QString();
        QCOMPARE(read.rawText(0, read.size()), mark + store.rawText(0, store.size()));
    }
}

void TestTextEditing::typingAndDeletingAcrossLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("at");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QByteArray>("written");
    const QByteArray longLine(40000, 'L');
    // '<' is Backspace, '>' is Delete, '|' is Enter.
    QTest::newRow("Backspace joins CR LF lines")
        << QByteArray("ab\r\ncd\r\n") << qint64(3) << "<" << QByteArray("abcd\r\n");
    QTest::newRow("Delete joins LF lines")
        << QByteArray("ab\ncd\n") << qint64(2) << ">" << QByteArray("abcd\n");
    QTest::newRow("typing in a short line")
        << QByteArray("ab\ncd\n") << qint64(4) << "xy" << QByteArray("ab\ncxyd\n");
    // One CR LF against two LFs: the new break takes the commoner LF, and the CR LF behind b
    // stays.
    QTest::newRow("Enter splits a line with its own line end kept")
        << QByteArray("ab\r\ncd\ne\n") << qint64(1) << "|" << QByteArray("a\nb\r\ncd\ne\n");
    QTest::newRow("typing in the middle of a long line")
        << QByteArray("s\r\n" + longLine + "\r\nt") << qint64(2 + 20000) << "xyz"
        << QByteArray("s\r\n" + longLine.left(20000) + "xyz" + longLine.mid(20000) + "\r\nt");
    QTest::newRow("Backspace from a long line into a short one")
        << QByteArray("s\r\n" + longLine + "\r\nt") << qint64(2) << "<<"
        << QByteArray(longLine + "\r\nt");
    // Position 40000 is the line's break: the first Delete joins the lines, the second takes the s
    // of "short".
    QTest::newRow("Delete at the end of a long line")
        << QByteArray(longLine + "\nshort\n") << qint64(40000) << ">>"
        << QByteArray(longLine + "hort\n");
    QTest::newRow("Latin-1 stays Latin-1")
        << QByteArray("\xe9t\xe9\n") << qint64(3) << "\u00e0" << QByteArray("\xe9t\xe9\xe0\n");
}

void TestTextEditing::typingAndDeletingAcrossLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, at);
    QFETCH(QString, keys);
    const TextFileForm form = view->setFileBytes(bytes);
    QSignalSpy edited(view, &OutputTextView::edited);
    view->setCursorPosition(at);
    for (QChar key : keys) {
        if (key == u'<')
            QTest::keyClick(view, Qt::Key_Backspace);
        else if (key == u'>')
            QTest::keyClick(view, Qt::Key_Delete);
        else if (key == u'|')
            QTest::keyClick(view, Qt::Key_Return);
        else
            typeCharacters(view, QString(key));
    }
    // Each key is one edit with one signal, even a key that takes a whole CR LF.
    QCOMPARE(edited.count(), keys.size());
    QTEST(TextStoreFile::toBytes(view->store(), form), "written");
    checkBlocks(view->store());

    // Undone, every byte is back.
    for (int i = 0; i < keys.size(); ++i)
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    // One Ctrl+Z for each key is enough, and may be too many: "xyz" is undone in one step, and the
    // two presses left over must change nothing.
    QCOMPARE(TextStoreFile::toBytes(view->store(), form), bytes);
}

void TestTextEditing::typedLinesTakeTheCommonLineEnd_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("CR LF") << QByteArray("a\r\nb") << QByteArray("a\r\nb\r\n\r\n");
    QTest::newRow("LF over CR LF") << QByteArray("a\nb\nc\r\nd") << QByteArray("a\nb\nc\r\nd\n\n");
    QTest::newRow("CR") << QByteArray("a\rb") << QByteArray("a\rb\r\r");
    QTest::newRow("none: CR LF") << QByteArray("ab") << QByteArray("ab\r\n\r\n");
}

void TestTextEditing::typedLinesTakeTheCommonLineEnd()
{
    QFETCH(QByteArray, bytes);
    const TextFileForm form = view->setFileBytes(bytes);
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Return);
    // Enter on the keypad, here with Shift, puts in the same kind of break as Return.
    QTest::keyClick(view, Qt::Key_Enter, Qt::ShiftModifier);
    QTEST(TextStoreFile::toBytes(view->store(), form), "written");
}

void TestTextEditing::undoAndRedoGiveBackTheVeryCharacters()
{
    const QByteArray bytes("one\r\ntwo\nthree\rfour\r\n");
    const TextFileForm form = view->setFileBytes(bytes);
    // "one" is 0 to 2, "two" 4 to 6, "three" 8 to 12 and "four" 14 to 17, so taking out 2 to 16
    // leaves "on" and "ur".
    view->select(2, 16); // from inside "one" to inside "four", over three kinds of line end
    QTest::keyClick(view, Qt::Key_Delete);
    QCOMPARE(view->toPlainText(), QStringLiteral("onur\n"));
    QTest::keyClicks(view, QStringLiteral("X"));
    QCOMPARE(view->toPlainText(), QStringLiteral("onXur\n"));

    // The first undo takes back the X, the second the deletion: typing doesn't join a deletion
    // before it.
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(TextStoreFile::toBytes(view->store(), form), bytes);
    QCOMPARE(view->selectedText(), QStringLiteral("e\ntwo\nthree\nfo"));
    QVERIFY(!view->isUndoAvailable());

    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(view->toPlainText(), QStringLiteral("onur\n"));
    QTest::keyClick(view, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(view->toPlainText(), QStringLiteral("onXur\n"));
    QVERIFY(!view->isRedoAvailable());
    QCOMPARE(TextStoreFile::toBytes(view->store(), form), QByteArray("onXur\r\n"));
}

void TestTextEditing::typingIsOneStepOfUndo()
{
    view->setFileBytes("start\n");
    QTest::keyClick(view, Qt::Key_End);
    QTest::keyClicks(view, QStringLiteral(" more words"));
    // Moving the caret ends the run of typing, so the "!" becomes a step of its own.
    QTest::keyClick(view, Qt::Key_Left);
    QTest::keyClicks(view, QStringLiteral("!"));
    QCOMPARE(view->toPlainText(), QStringLiteral("start more word!s\n"));
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(view->toPlainText(), QStringLiteral("start more words\n"));
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(view->toPlainText(), QStringLiteral("start\n"));
    QCOMPARE(view->cursorPosition(), 5);
}

void TestTextEditing::cutAndPaste()
{
    view->setFileBytes("alpha\r\nbeta\r\ngamma");
    view->select(3, 9);
    QTest::keyClick(view, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("ha\nbet"));
    QCOMPARE(view->toPlainText(), QStringLiteral("alpa\ngamma"));
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(view->toPlainText(), QStringLiteral("alpa\ngammaha\nbet"));
    // The pasted line break is the text's own kind.
    QCOMPARE(view->store().rawText(0, view->characterCount()),
             QStringLiteral("alpa\r\ngammaha\r\nbet"));
}

void TestTextEditing::readOnlyViewTakesNoEdit()
{
    view->setReadOnly(true);
    view->setFileBytes("text\n");
    QSignalSpy edited(view, &OutputTextView::edited);
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    // With all selected, a key that got through would replace or delete the whole text.
    view->selectAll();
    QTest::keyClicks(view, QStringLiteral("typed"));
    for (Qt::Key key : {Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Return})
        QTest::keyClick(view, key);
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_X, Qt::ControlModifier);
    // An input method's text comes as an event of its own, past the key handling, so it needs its
    // own check.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("ime"));
    QApplication::sendEvent(view, &commit);
    QCOMPARE(view->toPlainText(), QStringLiteral("text\n"));
    QCOMPARE(edited.count(), 0);
    QVERIFY(accessibleOf(view)->state().readOnly);
    QVERIFY(!accessibleOf(view)->editableTextInterface());
}

void TestTextEditing::inputMethodCommitsText()
{
    view->setFileBytes("ab\n");
    view->setCursorPosition(1);
    QVERIFY(view->inputMethodQuery(Qt::ImEnabled).toBool());
    // Text still being composed must not get into the store; only the commit below puts it in.
    QInputMethodEvent composing(QStringLiteral("\u00e9"), {});
    QApplication::sendEvent(view, &composing);
    QCOMPARE(view->toPlainText(), QStringLiteral("ab\n"));
    view->viewport()->repaint();
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("\u00e9t\u00e9"));
    QApplication::sendEvent(view, &commit);
    QCOMPARE(view->toPlainText(), QStringLiteral("a\u00e9t\u00e9b\n"));
    // The surrounding text is the caret's line without its break, and the cursor position counts
    // within it: 1 + 3 committed characters.
    QCOMPARE(view->inputMethodQuery(Qt::ImSurroundingText).toString(),
             QStringLiteral("a\u00e9t\u00e9b"));
    QCOMPARE(view->inputMethodQuery(Qt::ImCursorPosition).toInt(), 4);
}

void TestTextEditing::accessibleEditsAreEdits()
{
    view->setFileBytes("first\r\nsecond\r\n");
    QSignalSpy edited(view, &OutputTextView::edited);
    QAccessibleInterface *accessible = accessibleOf(view);
    QVERIFY(accessible);
    QVERIFY(!accessible->state().readOnly);
    QVERIFY(accessible->state().editable);
    QAccessibleEditableTextInterface *editable = accessible->editableTextInterface();
    QVERIFY(editable);
    // Offsets are those of the text as it stands at each call. 6 is the start of "second"; after
    // the insertion, 0 to 2 takes "fi", and 0 to 3 is then "rst".
    editable->insertText(6, QStringLiteral("new\n"));
    editable->deleteText(0, 2);
    editable->replaceText(0, 3, QStringLiteral("F"));
    QCOMPARE(view->toPlainText(), QStringLiteral("F\nnew\nsecond\n"));
    QAccessibleTextInterface *text = accessible->textInterface();
    QCOMPARE(text->text(0, text->characterCount()), view->toPlainText());
    QCOMPARE(edited.count(), 3);
    QCOMPARE(view->store().rawText(0, view->characterCount()),
             QStringLiteral("F\r\nnew\r\nsecond\r\n"));
}

// Without wrapping a long line stays one row, and the caret at its end is scrolled into view.
void TestTextEditing::rowsScrollSidewaysWithoutWrapping()
{
    const QByteArray longLine(3000, 'w');
    view->setFileBytes("short\n" + longLine + "\nend");
    view->viewport()->repaint();
    QScrollBar *bar = view->horizontalScrollBar();
    QVERIFY(bar->maximum() > 1000);
    QCOMPARE(bar->value(), 0);
    // Three lines make three rows, which fit the height; a wrapped line of 3000 characters would
    // not.
    QCOMPARE(view->verticalScrollBar()->maximum(), 0);

    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_End);
    QCOMPARE(view->cursorPosition(), 6 + 3000);
    QVERIFY(bar->value() > 0);
    QVERIFY(view->viewport()->rect().contains(view->positionRect(view->cursorPosition())));
    const int y = view->positionRect(view->cursorPosition()).center().y();
    const qint64 clicked = view->positionAt(QPoint(view->viewport()->width() / 2, y));
    // Without the sideways offset, a point in the middle of the viewport would give one of the
    // line's first characters.
    QVERIFY(clicked > 6 + 1000);
    QTest::keyClick(view, Qt::Key_Home);
    QCOMPARE(bar->value(), 0);
}

void TestTextEditing::draggingPastTheEdgeScrollsSideways()
{
    view->setFileBytes(QByteArray(3000, 'w') + "\nend");
    QWidget *viewport = view->viewport();
    const qint64 lastShown = view->positionAt(QPoint(viewport->width() - 1, 10));
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(10, 10));
    const qint64 pressed = view->cursorPosition();
    const QPoint beyond(viewport->width() + 40, 10);
    // Built by hand: a move has no button of its own, while the held left button makes it a drag.
    QMouseEvent move(QEvent::MouseMove, beyond, viewport->mapToGlobal(beyond), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    // Only one move is sent, so the view has to go on scrolling by itself while the event loop
    // runs, by more than its own width.
    QTRY_VERIFY(view->horizontalScrollBar()->value() > viewport->width());
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, beyond);
    // The selection still starts at the character pressed, though that has scrolled out of view.
    QCOMPARE(view->selectionStart(), pressed);
    QVERIFY(view->selectionEnd() > lastShown);
}

QTEST_MAIN(TestTextEditing)
#include "tst_textediting.moc"
