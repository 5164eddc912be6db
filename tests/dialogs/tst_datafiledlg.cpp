/*
 * Checks the text window for data files: how bytes become shown text and go back unchanged, when
 * the user is asked, and what stays on the disk after a failed save. Most tests write train.dat
 * into a temporary folder, open the window on it, send real key and mouse events and compare the
 * file byte for byte. ScriptedUi records the messages and hands out queued answers, so an answer
 * is queued before the click that leads to the question. The line end tests also call FileText
 * directly, without a window.
 */
#include "dialogs/CDataFileDlg.h"
#include "platform/DataExchange.h"
#include "platform/FileText.h"
#include "support/SaveRows.h"
#include "support/ScriptedUi.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The rows shared through SaveRows carry button ids as plain integers, which are used here to find
// this window's buttons. If the ids differed, a row would press the wrong button; this stops the
// build instead.
static_assert(CDataFileDlg::SaveButton == SaveRows::saveButton &&
              CDataFileDlg::OkButton == SaveRows::okButton);

// The tests compare whole lists of messages with these texts, so a changed wording, an extra
// message or another order all fail.
const QString openError = QStringLiteral("An error has occurred while opening the file!");
const QString writeError = QStringLiteral("An error has occurred while writing file!");
const QString overwriteQuestion =
    QStringLiteral("Are you sure you want to overwrite the old file?");
const QString modifiedQuestion =
    QStringLiteral("The current file has been modified! Do you want to save it?");
// %1 takes the path of the file, filled in with arg where the message is expected.
const QString changedQuestion = QStringLiteral(
    "%1 has been changed by another program since it was opened.\nDo you want to replace it "
    "with the text of this window?");

QByteArray lines(int count, const QByteArray &lineEnd)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += "line " + QByteArray::number(i) + lineEnd;
    return bytes;
}

QPlainTextEdit *textArea(const CDataFileDlg &viewer)
{
    return findControl<QPlainTextEdit>(&viewer, CDataFileDlg::TextArea);
}

QPushButton *button(const CDataFileDlg &viewer, int id)
{
    return findControl<QPushButton>(&viewer, id);
}

void click(const CDataFileDlg &viewer, int id)
{
    // The handler runs within this call, message boxes included, so the results can be compared on
    // the next line without waiting.
    QTest::mouseClick(button(viewer, id), Qt::LeftButton);
}

// A change the user makes and takes back: the text is the same, the window is modified.
void typeAndTakeBack(const CDataFileDlg &viewer)
{
    // Backspace is a second edit and not an undo, which would take the document back to its
    // unmodified state. That is what lets a test save a text without having changed it.
    QTest::keyClick(textArea(viewer), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(textArea(viewer), Qt::Key_X);
    QTest::keyClick(textArea(viewer), Qt::Key_Backspace);
}

void typeAtEnd(const CDataFileDlg &viewer, const QString &keys)
{
    // The cursor is moved first, because a newly opened text has it at the start and the keys
    // would land before the old text.
    QTest::keyClick(textArea(viewer), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(textArea(viewer), keys);
}

} // namespace

// A fresh folder and a fresh ScriptedUi surround each test and each data row, so messages and
// queued answers do not carry over.
class TestDataFileDlg : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void opensFileUnderItsPath();
    void savedUnchangedKeepsEveryByte_data();
    void savedUnchangedKeepsEveryByte();
    void editedTextKeepsLineEnds_data();
    void editedTextKeepsLineEnds();
    void typedLinesTakeTheFilesLineEnd();
    void shorterTextLeavesNoTail();
    void missingFileIsNeverCreated();
    void fileThatAppearsLaterGetsLineEnds();
    void readOnlyWindowNeverSaves();
    void enterStaysInTheTextArea_data();
    void enterStaysInTheTextArea();
    void okAsksOnlyWhenModified_data();
    void okAsksOnlyWhenModified();
    void cancelNeverAsksOrWrites();
    void saveAnsweredNoWritesNothing();
    void failedWriteLeavesOldFileWhole_data();
    void failedWriteLeavesOldFileWhole();
    void changedByAnotherProgram_data();
    void changedByAnotherProgram();
    void failedSaveKeepsTheWindow_data();
    void failedSaveKeepsTheWindow();

private:
    // Writes the content to train.dat in the test's folder and returns the path. A second call in
    // the same test would replace the first file. QTemporaryDir::filePath, used for files that
    // must not exist yet, merely forms a name.
    QString filePath(const QByteArray &content);

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ScriptedUi> ui;
};

void TestDataFileDlg::init()
{
    dir = std::make_unique<QTemporaryDir>();
    // Without a folder each later check would fail for a misleading reason, so the test ends here.
    QVERIFY(dir->isValid());
    ui = std::make_unique<ScriptedUi>();
}

void TestDataFileDlg::cleanup()
{
    // The folder goes last and takes the files in it along.
    ui.reset();
    dir.reset();
}

QString TestDataFileDlg::filePath(const QByteArray &content)
{
    const QString path = dir->filePath(QStringLiteral("train.dat"));
    writeTestFile(path, content);
    return path;
}

void TestDataFileDlg::opensFileUnderItsPath()
{
    const QString path = filePath("a\r\nb\r\n");
    // The last argument says whether the text may be edited.
    CDataFileDlg viewer(path, path, true);
    viewer.show();

    QCOMPARE(viewer.windowTitle(), path);
    QPlainTextEdit *area = textArea(viewer);
    QVERIFY(area);
    // CR LF is shown as a single line break; the window has to remember which one the file had.
    QCOMPARE(area->toPlainText(), QStringLiteral("a\nb\n"));
    QCOMPARE(area->lineWrapMode(), QPlainTextEdit::NoWrap);
    QVERIFY(!area->isReadOnly());
    // Nothing has been changed yet, so there is nothing to save.
    QVERIFY(!button(viewer, CDataFileDlg::SaveButton)->isEnabled());
    QVERIFY(button(viewer, CDataFileDlg::OkButton)->isDefault());
    QVERIFY(button(viewer, CDataFileDlg::CancelButton));
    QVERIFY(!viewer.isModified());
    QVERIFY(ui->messages.isEmpty());
}

void TestDataFileDlg::savedUnchangedKeepsEveryByte_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("CR LF") << lines(20, "\r\n");
    QTest::newRow("LF") << lines(20, "\n");
    QTest::newRow("CR") << lines(20, "\r");
    // Seven line ends, in order CR LF, LF, CR, LF, CR LF, LF, CR. After "d" an LF stands directly
    // before a CR LF and later another before a lone CR; neither pair may be merged or swapped.
    QTest::newRow("mixed, no final line end") << QByteArray("a\r\nb\nc\rd\n\r\n\n\re");
    // A lone byte like 0xE9 is not valid UTF-8, so this file has to be read one byte to a
    // character. Read as UTF-8 it would lose those bytes.
    QTest::newRow("Latin-1") << QByteArray("caf\xe9\r\nna\xefve \xa0\xff\r\n");
    // QPlainTextEdit::toPlainText gives a no-break space back as a plain space and U+2028 as a
    // line break. A save made from that text alone would alter both characters.
    QTest::newRow("UTF-8 with no-break space") << QByteArray("caf\xc3\xa9\xc2\xa0\n\xe2\x80\xa8x");
    QTest::newRow("UTF-8 byte order mark") << QByteArray("\xef\xbb\xbfkey\r\n");
    // The literal is split because "b" is a hex digit and would otherwise be read as part of the
    // escape before it.
    QTest::newRow("UTF-8 paragraph separator") << QByteArray("a\xe2\x80\xa9"
                                                             "b\r\nc");
    // The length of 6 must be given: without it QByteArray would stop at the first NUL and the row
    // would hold just "a".
    QTest::newRow("NUL bytes") << QByteArray("a\0b\r\n\0", 6);
    QTest::newRow("one full block") << bytePattern(50000);
    QTest::newRow("two full blocks") << bytePattern(100000);
    // 120001 bytes are two blocks of 50000 and a rest of 20001, so the end of the text does not
    // coincide with the end of a block.
    QTest::newRow("short last block") << bytePattern(120001);
}

void TestDataFileDlg::savedUnchangedKeepsEveryByte()
{
    QFETCH(QByteArray, content);
    const QString path = filePath(content);
    CDataFileDlg viewer(path, path, true);
    viewer.show();
    // A CR in the shown text would mean a line end was passed on raw and would be doubled or lost
    // on saving.
    QVERIFY(!textArea(viewer)->toPlainText().contains(QLatin1Char('\r')));

    typeAndTakeBack(viewer);
    QVERIFY(button(viewer, CDataFileDlg::SaveButton)->isEnabled());
    ui->answers.enqueue(Ui::Button::Yes);
    click(viewer, CDataFileDlg::SaveButton);

    // A single question: the window must not also believe that another program changed the file.
    QCOMPARE(ui->texts(), QStringList{overwriteQuestion});
    QCOMPARE(ui->messages.first().caption, QStringLiteral("CONFIRMATION MESSAGE:"));
    QCOMPARE(ui->messages.first().icon, Ui::Icon::Question);
    QCOMPARE(ui->messages.first().buttons, Ui::Buttons::YesNo);
    // After a successful save the window counts as unmodified again, though it stays open.
    QVERIFY(!button(viewer, CDataFileDlg::SaveButton)->isEnabled());
    QVERIFY(!viewer.isModified());
    QCOMPARE(testFileContent(path), content);
}

// "content" is the file, "edited" the text as the window would show it, with plain \n, and
// "written" the bytes expected from the two.
void TestDataFileDlg::editedTextKeepsLineEnds_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("edited");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("line added to CR LF") << QByteArray("a\r\nb\r\n") << "a\nb\nc\n"
                                         << QByteArray("a\r\nb\r\nc\r\n");
    QTest::newRow("line inserted into LF")
        << QByteArray("a\nb\nc") << "a\nX\nb\nc" << QByteArray("a\nX\nb\nc");
    QTest::newRow("CR, line deleted") << QByteArray("a\rb\rc\r") << "a\nc\n"
                                      << QByteArray("a\rc\r");
    // "a" keeps CR LF and "b" keeps LF although it moved down one line; the new line between them
    // gets CR LF.
    QTest::newRow("mixed, line inserted: its neighbours keep theirs")
        << QByteArray("a\r\nb\nc") << "a\nX\nb\nc" << QByteArray("a\r\nX\r\nb\nc");
    // The changed second line still ends with CR LF, so a line end belongs to its place in the
    // text and not to the wording of the line.
    QTest::newRow("mixed, line changed in place keeps its own")
        << QByteArray("a\nb\r\nc\nd") << "a\nB\nc\nd" << QByteArray("a\nB\r\nc\nd");
    // LF occurs twice and CR LF once. The old last line "d" had no line end, so the one it needs
    // now is taken from the majority, LF.
    QTest::newRow("most frequent line end for new lines")
        << QByteArray("a\nb\nc\r\nd") << "a\nb\nc\nd\ne" << QByteArray("a\nb\nc\r\nd\ne");
    QTest::newRow("no line end at all: CR LF")
        << QByteArray("abc") << "abc\nd" << QByteArray("abc\r\nd");
    // The accented letter has to go back as the one byte 0xE9; as UTF-8 it would become two and
    // the file would mix encodings.
    QTest::newRow("Latin-1 stays Latin-1")
        << QByteArray("\xe9t\xe9\n") << "\u00e9t\u00e9\nx" << QByteArray("\xe9t\xe9\nx");
    // The file is plain ASCII apart from the mark, but the mark makes it UTF-8, so the new letter
    // is written as the two bytes 0xC3 0xA9.
    QTest::newRow("byte order mark stays") << QByteArray("\xef\xbb\xbf"
                                                         "a\r\n")
                                           << "a\n\u00e9"
                                           << QByteArray("\xef\xbb\xbf"
                                                         "a\r\n\xc3\xa9");
}

void TestDataFileDlg::editedTextKeepsLineEnds()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, edited);
    const FileText::Shown shown = FileText::fromBytes(content);
    QVERIFY(!shown.text.contains(QLatin1Char('\r')));
    // The layout must be complete before it is used for an edit: put together with the untouched
    // text, it has to give back the original bytes.
    QCOMPARE(FileText::toBytes(shown.text, shown.layout), content);
    QTEST(FileText::toBytes(edited, shown.layout), "written");
}

void TestDataFileDlg::typedLinesTakeTheFilesLineEnd()
{
    const QString path = filePath("a\r\nb");
    CDataFileDlg viewer(path, path, true);
    viewer.show();

    typeAtEnd(viewer, QStringLiteral("1"));
    QTest::keyClick(textArea(viewer), Qt::Key_Return);
    QTest::keyClicks(textArea(viewer), QStringLiteral("2"));
    // By itself QPlainTextEdit enters the line separator U+2028 for Shift+Return, not a new
    // paragraph. In the file it must come out as an ordinary line end, here CR LF like the rest.
    QTest::keyClick(textArea(viewer), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(textArea(viewer), QStringLiteral("3"));
    ui->answers.enqueue(Ui::Button::Yes);
    click(viewer, CDataFileDlg::SaveButton);
    QCOMPARE(testFileContent(path), QByteArray("a\r\nb1\r\n2\r\n3"));

    // A second save goes from what the file holds now.
    QTest::keyClick(textArea(viewer), Qt::Key_Home, Qt::ControlModifier);
    // Removes the "a" and leaves its line end, so the file must begin with CR LF. Had the layout
    // of the first opening been kept, the lines added since would be unknown to it.
    QTest::keyClick(textArea(viewer), Qt::Key_Delete);
    ui->answers.enqueue(Ui::Button::Yes);
    click(viewer, CDataFileDlg::SaveButton);
    QCOMPARE(testFileContent(path), QByteArray("\r\nb1\r\n2\r\n3"));
}

void TestDataFileDlg::shorterTextLeavesNoTail()
{
    // Far longer than what replaces it, so any byte of the old file left behind the new end would
    // show.
    const QString path = filePath(bytePattern(120001));
    CDataFileDlg viewer(path, path, true);
    viewer.show();

    QTest::keyClick(textArea(viewer), Qt::Key_A, Qt::ControlModifier);
    // The first key replaces the whole selection and the others follow it.
    QTest::keyClicks(textArea(viewer), QStringLiteral("short"));
    ui->answers.enqueue(Ui::Button::Yes);
    click(viewer, CDataFileDlg::SaveButton);

    QCOMPARE(testFileContent(path), QByteArray("short"));
}

void TestDataFileDlg::missingFileIsNeverCreated()
{
    const QString path = dir->filePath(QStringLiteral("missing.dat"));
    CDataFileDlg viewer(path, path, true);
    // The error comes up while the window is being constructed, before it is shown.
    QCOMPARE(ui->texts(), QStringList{openError});
    QCOMPARE(ui->messages.first().caption, QStringLiteral("ERROR MESSAGE:"));
    QCOMPARE(ui->messages.first().icon, Ui::Icon::Error);
    viewer.show();
    QCOMPARE(textArea(viewer)->toPlainText(), QString());

    typeAtEnd(viewer, QStringLiteral("new"));
    ui->answers.enqueue(Ui::Button::Yes);
    click(viewer, CDataFileDlg::SaveButton);
    // Yes allows an existing file to be overwritten, not a new one to be created, so the save ends
    // with the same error as the opening.
    QCOMPARE(ui->texts(), (QStringList{openError, overwriteQuestion, openError}));
    QVERIFY(button(viewer, CDataFileDlg::SaveButton)->isEnabled());
    QVERIFY(viewer.isModified());

    // OK's save fails the same way and keeps the window, with its text, until Cancel.
    ui->answers.enqueue(Ui::Button::Yes);
    click(viewer, CDataFileDlg::OkButton);
    QCOMPARE(ui->texts(),
             (QStringList{openError, overwriteQuestion, openError, modifiedQuestion, openError}));
    QVERIFY(viewer.isVisible());
    QCOMPARE(textArea(viewer)->toPlainText(), QStringLiteral("new"));
    // Cancel is the way out when saving is impossible: it closes without a question.
    click(viewer, CDataFileDlg::CancelButton);
    QVERIFY(!viewer.isVisible());
    QVERIFY(!QFileInfo::exists(path));
    // The folder must be empty: no data file and no temporary file from the two attempts.
    QCOMPARE(QDir(dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

void TestDataFileDlg::fileThatAppearsLaterGetsLineEnds()
{
    // Nothing could be read at opening; lines typed then still get line ends when the file
    // exists by the time of the save.
    const QString path = dir->filePath(QStringLiteral("later.dat"));
    CDataFileDlg viewer(path, path, true);
    viewer.show();
    writeTestFile(path, "");

    QTest::keyClicks(textArea(viewer), QStringLiteral("a"));
    QTest::keyClick(textArea(viewer), Qt::Key_Return);
    QTest::keyClicks(textArea(viewer), QStringLiteral("b"));
    ui->answers.enqueue(Ui::Button::Yes);
    click(viewer, CDataFileDlg::SaveButton);

    // The file appeared after the opening, yet it is not reported as changed by another program:
    // this window had read nothing to compare it with.
    QCOMPARE(ui->texts(), (QStringList{openError, overwriteQuestion}));
    // An empty file shows no line end to follow, so the typed one becomes CR LF.
    QCOMPARE(testFileContent(path), QByteArray("a\r\nb"));
}

void TestDataFileDlg::readOnlyWindowNeverSaves()
{
    const QByteArray content = lines(3, "\r\n");
    const QString path = filePath(content);
    CDataFileDlg viewer(path, path, false);
    viewer.show();
    QVERIFY(textArea(viewer)->isReadOnly());

    typeAtEnd(viewer, QStringLiteral("typed"));
    QTest::keyClick(textArea(viewer), Qt::Key_Return);
    // Pasting is tried as well as typing, because it reaches the text by another route.
    QTest::keyClick(textArea(viewer), Qt::Key_V, Qt::ControlModifier);

    QVERIFY(viewer.isVisible());
    QCOMPARE(textArea(viewer)->toPlainText(), FileText::fromBytes(content).text);
    QVERIFY(!button(viewer, CDataFileDlg::SaveButton)->isEnabled());
    QVERIFY(!viewer.isModified());
    // OK simply closes here; as nothing can be modified, there is nothing to ask.
    click(viewer, CDataFileDlg::OkButton);
    QVERIFY(!viewer.isVisible());
    QVERIFY(ui->messages.isEmpty());
    QCOMPARE(testFileContent(path), content);
}

void TestDataFileDlg::enterStaysInTheTextArea_data()
{
    QTest::addColumn<bool>("editable");
    QTest::addColumn<Qt::Key>("key");
    QTest::newRow("editable, Return") << true << Qt::Key_Return;
    QTest::newRow("editable, keypad Enter") << true << Qt::Key_Enter;
    QTest::newRow("read-only, Return") << false << Qt::Key_Return;
    QTest::newRow("read-only, keypad Enter") << false << Qt::Key_Enter;
}

// OK is the default button, but Enter in the text area never reaches it: it starts a new line
// where the text can be edited and does nothing where it cannot.
void TestDataFileDlg::enterStaysInTheTextArea()
{
    QFETCH(bool, editable);
    QFETCH(Qt::Key, key);
    const QString path = filePath("a\r\nb");
    CDataFileDlg viewer(path, path, editable);
    viewer.show();
    // The window is to be really on the screen before keys are sent, so that they take the same
    // way as a user's.
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    // Would also catch a dialog that was closed and shown again, which isVisible alone could not
    // tell.
    QSignalSpy finished(&viewer, &QDialog::finished);

    QTest::keyClick(textArea(viewer), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(textArea(viewer), key);

    QVERIFY(viewer.isVisible());
    QCOMPARE(finished.count(), 0);
    QCOMPARE(textArea(viewer)->toPlainText(),
             editable ? QStringLiteral("a\nb\n") : QStringLiteral("a\nb"));
    // The new line is a change of the text, so the window is modified exactly where editing is
    // allowed.
    QCOMPARE(viewer.isModified(), editable);
    QVERIFY(ui->messages.isEmpty());
}

void TestDataFileDlg::okAsksOnlyWhenModified_data()
{
    QTest::addColumn<bool>("change");
    QTest::addColumn<Ui::Button>("answer");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QByteArray>("written");
    // The queued Yes must stay unused: with no change there is no question.
    QTest::newRow("unchanged") << false << Ui::Button::Yes << QStringList() << QByteArray("a\n");
    QTest::newRow("changed, Yes") << true << Ui::Button::Yes << QStringList{modifiedQuestion}
                                  << QByteArray("a\nb");
    QTest::newRow("changed, No") << true << Ui::Button::No << QStringList{modifiedQuestion}
                                 << QByteArray("a\n");
}

void TestDataFileDlg::okAsksOnlyWhenModified()
{
    QFETCH(bool, change);
    QFETCH(Ui::Button, answer);
    const QString path = filePath("a\n");
    CDataFileDlg viewer(path, path, true);
    viewer.show();
    if (change)
        typeAtEnd(viewer, QStringLiteral("b"));

    ui->answers.enqueue(answer);
    click(viewer, CDataFileDlg::OkButton);

    QTEST(ui->texts(), "messages");
    if (change) {
        QCOMPARE(ui->messages.first().caption, QStringLiteral("CONFIRMATION MESSAGE:"));
        QCOMPARE(ui->messages.first().icon, Ui::Icon::Question);
        QCOMPARE(ui->messages.first().buttons, Ui::Buttons::YesNo);
    }
    QVERIFY(!viewer.isVisible());
    // No gives up the changes but still closes the window as accepted, like Yes and like an
    // unchanged text.
    QCOMPARE(viewer.result(), int(QDialog::Accepted));
    QTEST(testFileContent(path), "written");
}

void TestDataFileDlg::cancelNeverAsksOrWrites()
{
    const QString path = filePath("a\n");
    CDataFileDlg viewer(path, path, true);
    viewer.show();
    // The text has to be modified here, or a missing question would prove nothing.
    typeAtEnd(viewer, QStringLiteral("b"));

    click(viewer, CDataFileDlg::CancelButton);

    QVERIFY(!viewer.isVisible());
    QCOMPARE(viewer.result(), int(QDialog::Rejected));
    QVERIFY(ui->messages.isEmpty());
    QCOMPARE(testFileContent(path), QByteArray("a\n"));
}

void TestDataFileDlg::saveAnsweredNoWritesNothing()
{
    const QString path = filePath("a\n");
    CDataFileDlg viewer(path, path, true);
    viewer.show();
    typeAtEnd(viewer, QStringLiteral("b"));

    ui->answers.enqueue(Ui::Button::No);
    click(viewer, CDataFileDlg::SaveButton);

    QCOMPARE(ui->texts(), QStringList{overwriteQuestion});
    // The edit is still unsaved after No, so Save must remain available for another try.
    QVERIFY(button(viewer, CDataFileDlg::SaveButton)->isEnabled());
    QVERIFY(viewer.isModified());
    QVERIFY(viewer.isVisible());
    QCOMPARE(testFileContent(path), QByteArray("a\n"));
}

void TestDataFileDlg::failedWriteLeavesOldFileWhole_data()
{
    QTest::addColumn<int>("lineCount");
    // A large text fails on its first block; a small one only when its last bytes are flushed.
    QTest::newRow("fails while blocks are written") << 20000;
    // 1000 lines come to 9890 bytes: 2890 digits and 7 more characters for each line. That is over
    // the limit of 4096 but small enough to wait in the buffer, so the error appears when it is
    // emptied.
    QTest::newRow("fails when the last bytes are flushed") << 1000;
}

void TestDataFileDlg::failedWriteLeavesOldFileWhole()
{
    QFETCH(int, lineCount);
    const QByteArray old = lines(lineCount, "\r\n");
    const QString path = filePath(old);
    CDataFileDlg viewer(path, path, true);
    viewer.show();
    typeAtEnd(viewer, QStringLiteral("more"));

    {
        // The limit holds within this block alone; the second save below runs without it and
        // succeeds.
        FileSizeLimit limit(4096);
        ui->answers.enqueue(Ui::Button::Yes);
        click(viewer, CDataFileDlg::SaveButton);
    }

    QCOMPARE(ui->texts(), (QStringList{overwriteQuestion, writeError}));
    QCOMPARE(ui->messages.last().caption, QStringLiteral("ERROR MESSAGE:"));
    QCOMPARE(ui->messages.last().icon, Ui::Icon::Error);
    // The old bytes must survive although Yes was given and writing had begun, so the old file may
    // not be emptied before the new text is complete.
    QCOMPARE(testFileContent(path), old);
    // A partly written temporary file has to be removed after the failure.
    QCOMPARE(QDir(dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{"train.dat"});
    QVERIFY(button(viewer, CDataFileDlg::SaveButton)->isEnabled());
    QVERIFY(viewer.isModified());

    // Once the disk takes it, the same text is saved.
    ui->answers.enqueue(Ui::Button::Yes);
    click(viewer, CDataFileDlg::SaveButton);
    QCOMPARE(testFileContent(path), old + "more");
    QVERIFY(!viewer.isModified());
}

void TestDataFileDlg::changedByAnotherProgram_data()
{
    SaveRows::addAnswerRows();
}

// No keeps both the other program's file and the window's edits; Yes replaces the file.
void TestDataFileDlg::changedByAnotherProgram()
{
    QFETCH(int, buttonId);
    QFETCH(Ui::Button, answer);
    const QString path = filePath("a\nb\n");
    CDataFileDlg viewer(path, path, true);
    viewer.show();
    typeAtEnd(viewer, QStringLiteral("mine"));
    // Done between opening and saving, so the file no longer matches what the window read.
    appendInAnotherProcess(path, "theirs\n");

    // Two questions follow one another: whether to save at all, answered Yes in each row, then
    // whether to replace the other program's version, answered as the row says.
    ui->answers << Ui::Button::Yes << answer;
    click(viewer, buttonId);

    const bool ok = buttonId == CDataFileDlg::OkButton;
    QCOMPARE(ui->texts(),
             (QStringList{ok ? modifiedQuestion : overwriteQuestion, changedQuestion.arg(path)}));
    QCOMPARE(ui->messages.last().caption, QStringLiteral("CONFIRMATION MESSAGE:"));
    QCOMPARE(ui->messages.last().icon, Ui::Icon::Question);
    QCOMPARE(ui->messages.last().buttons, Ui::Buttons::YesNo);
    if (answer == Ui::Button::No) {
        // The other program's line is still there, and below the window still has its own text, so
        // neither side loses anything.
        QCOMPARE(testFileContent(path), QByteArray("a\nb\ntheirs\n"));
        QVERIFY(viewer.isVisible());
        QVERIFY(viewer.isModified());
        QCOMPARE(textArea(viewer)->toPlainText(), QStringLiteral("a\nb\nmine"));
    } else {
        QCOMPARE(testFileContent(path), QByteArray("a\nb\nmine"));
        // After a successful save OK closes the window, while Save leaves it open.
        QCOMPARE(viewer.isVisible(), !ok);
        QVERIFY(!viewer.isModified());
    }
}

void TestDataFileDlg::failedSaveKeepsTheWindow_data()
{
    SaveRows::addFailureRows();
}

// Whichever button started it, a save that failed leaves the window open with its text, and
// the file as it was.
void TestDataFileDlg::failedSaveKeepsTheWindow()
{
    QFETCH(int, buttonId);
    QFETCH(bool, readOnlyDisk);
    QFETCH(QString, error);
    // Declared before the window, so the window is destroyed first and the disk is still there
    // while it exists.
    SmallFileSystem disk;
    // Rows that do not need a read-only disk run even where none can be made.
    if (readOnlyDisk && !disk.unavailable().isEmpty())
        QSKIP(
            qPrintable(QStringLiteral("no file system to make read-only: ") + disk.unavailable()));
    const QByteArray old = lines(1000, "\r\n");
    const QString path = readOnlyDisk ? disk.filePath(QStringLiteral("train.dat")) : filePath(old);
    if (readOnlyDisk)
        writeTestFile(path, old);
    CDataFileDlg viewer(path, path, true);
    viewer.show();
    typeAtEnd(viewer, QStringLiteral("more"));
    // Made read-only after the file was written and opened; earlier, writeTestFile could not have
    // put the old text there.
    if (readOnlyDisk)
        QVERIFY(disk.makeReadOnly());

    {
        // One cause of failure per row: a read-only disk gets no size limit, while the other rows
        // get 4096 bytes, less than half of the 9890 the old text has.
        FileSizeLimit limit(readOnlyDisk ? RLIM_INFINITY : 4096);
        ui->answers.enqueue(Ui::Button::Yes);
        click(viewer, buttonId);
    }

    // The first question depends on the button, the error on the cause, and nothing else may be
    // asked in between.
    QCOMPARE(ui->texts(),
             (QStringList{buttonId == CDataFileDlg::OkButton ? modifiedQuestion : overwriteQuestion,
                          error}));
    QCOMPARE(ui->messages.last().icon, Ui::Icon::Error);
    QVERIFY(viewer.isVisible());
    QVERIFY(viewer.isModified());
    QVERIFY(button(viewer, CDataFileDlg::SaveButton)->isEnabled());
    QVERIFY(textArea(viewer)->toPlainText().endsWith(QStringLiteral("more")));
    QCOMPARE(testFileContent(path), old);
}

// Needs a QApplication, not just a core one, because the tests create widgets; QTEST_MAIN supplies
// it when Qt Widgets is used.
QTEST_MAIN(TestDataFileDlg)
#include "tst_datafiledlg.moc"
