/*
 * Drives the settings window with simulated keys and clicks and checks what reaches three places:
 * the global session, the configuration file and the command lines of two fake tools. Each test
 * gets a new session and a configuration file that agree with each other, so any difference
 * afterwards comes from the dialog. Values pass from the session into the dialog when it is shown,
 * from the edits when OK or Save reads them, and from there into the session and the file. Tests
 * that change the session must therefore do so before open(), and scripted answers must be queued
 * before the click that asks for them.
 */
#include "dialogs/CSettingsDlg.h"
#include "platform/DataExchange.h"
#include "session/SessionSettings.h"
#include "support/FakeTool.h"
#include "support/ScriptedUi.h"
#include "toollink/ToolRun.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

using Id = CSettingsDlg::ControlId;

const QString testCaption = QStringLiteral("Test notification message");
const QString kovaFailed = QStringLiteral(
    "The performed test has failed.\nPlease, change the KOVA port number and/or path.");
const QString kovaPassed = QStringLiteral(
    "The performed test has succeeded.\nThe current KOVA port number and path are correct.");
const QString peltrixFailed = QStringLiteral(
    "The performed test has failed.\nPlease, change the PELTRIX port number and/or path.");
const QString peltrixPassed = QStringLiteral(
    "The performed test has succeeded.\nThe current PELTRIX port number and path are correct.");
const QString notAllData =
    QStringLiteral("It is not possible to save settings because not all data have been specified.");
const QString warning = QStringLiteral("You are going to save the new settings without testing "
                                       "them first.\nDo you want to test these settings?");

// Script of a tool that connects, sends its version and leaves. The text after "send" is what the
// tests later expect as the version in the session.
const QByteArray answersKova = "connect\nsend KOVA 9.9\nclose\n";
const QByteArray answersPeltrix = "connect\nsend PELTRIX 4.2\nclose\n";
// The tool ends without connecting, so the dialog's test of it must fail.
const QByteArray neverConnects = "exit 0\n";

// The dialog takes ports up to 9999 only, below the system's range of free ports: take one
// that nobody listens on now.
quint16 freePortUpTo9999(const QList<quint16> &taken)
{
    // The upper bound is exclusive, so the start lies between 1025 and 9998. A random start makes
    // it less likely that two test programs running at once try the same ports.
    const int start = QRandomGenerator::global()->bounded(1025, 9999);
    for (int step = 0; step < 9999 - 1025; ++step) {
        // Walks through all 8974 candidates once, wrapping at the end: from a start of 9998 the
        // next step gives (8973 + 1) % 8974 = 0 and so port 1025.
        const auto port = quint16(1025 + (start - 1025 + step) % (9999 - 1025));
        // Leaving out the default port keeps a picked port different from what "Set default" fills
        // in.
        if (port == SessionSettings::defaultPort || taken.contains(port))
            continue;
        // The probe closes at the end of each pass, so the port is free again when it is returned.
        // Nothing reserves it, which is why callers pass the ports they have already taken.
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, port))
            return port;
    }
    qFatal("No free port up to 9999");
}

// Builds the expected file content: four lines in the order KOVA path, KOVA port, PELTRIX path,
// PELTRIX port, with paths in the local 8-bit encoding and no line break after the last port.
QByteArray configText(const QString &kovaPath, int kovaPort, const QString &peltrixPath,
                      int peltrixPort)
{
    return kovaPath.toLocal8Bit() + '\n' + QByteArray::number(kovaPort) + '\n' +
           peltrixPath.toLocal8Bit() + '\n' + QByteArray::number(peltrixPort);
}

} // namespace

// Every test function and every data row runs between its own init() and cleanup(). The tests
// compare with the members below, which keep the starting values while the dialog changes the
// session.
class TestSettingsDlg : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void controls();
    void okAtOnceWritesNothing();
    void missingKovaValues_data();
    void missingKovaValues();
    void typedPortThenOk_data();
    void typedPortThenOk();
    void testUsesValuesHeldBeforeTyping_data();
    void testUsesValuesHeldBeforeTyping();
    void typedAfterPassingTestStaysUntested_data();
    void typedAfterPassingTestStaysUntested();
    void setDefault_data();
    void setDefault();
    void browse_data();
    void browse();
    void saveAfterPeltrixTest_data();
    void saveAfterPeltrixTest();
    void peltrixTestWithNothingToTest();
    void badPortText_data();
    void badPortText();
    void successfulTestThenCancel_data();
    void successfulTestThenCancel();
    void saveWritesExactlyFourFields();
    void showingAgainStartsFromSession();

private:
    // Unlike a checked lookup, these helpers hand on whatever findControl() returns, so the id
    // must belong to a control of that type.
    QLineEdit *edit(int id) const { return findControl<QLineEdit>(dlg.get(), id); }
    QPushButton *button(int id) const { return findControl<QPushButton>(dlg.get(), id); }
    void click(int id) const { QTest::mouseClick(button(id), Qt::LeftButton); }
    // Replaces the edit's text the way a user does.
    void type(int id, const QString &text) const;
    QByteArray config() const;
    // Built from the fake tools and the ports and not from the session, so it stays the starting
    // content even after a test or the dialog has changed the session.
    QByteArray initialConfig() const;
    void open();

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ScriptedUi> ui;
    std::unique_ptr<FakeTool> kova;
    std::unique_ptr<FakeTool> peltrix;
    std::unique_ptr<CSettingsDlg> dlg;
    // The ports that the session and the file start with, kept apart so that tests can tell them
    // from typed ones.
    quint16 kovaPort = 0;
    quint16 peltrixPort = 0;
    quint16 otherPort = 0; // free as well, for typing
    QDateTime configTime;
};

// Builds the tools, then the session, then the file and last the window, because each of these
// uses the ones before it.
void TestSettingsDlg::init()
{
    dir = std::make_unique<QTemporaryDir>();
    ui = std::make_unique<ScriptedUi>();
    kova = std::make_unique<FakeTool>(dir->path(), QStringLiteral("kova.exe"), answersKova);
    peltrix =
        std::make_unique<FakeTool>(dir->path(), QStringLiteral("peltrix.exe"), answersPeltrix);
    // A port found free is not held open, so each call excludes the earlier results; otherwise two
    // of the three could be equal.
    kovaPort = freePortUpTo9999({});
    peltrixPort = freePortUpTo9999({kovaPort});
    otherPort = freePortUpTo9999({kovaPort, peltrixPort});
    // Short enough for the tests whose tool never connects, long enough (11 pauses) for a
    // tool that does connect to start on a slow machine.
    ToolRun::setAcceptPause(100);

    sessionSettings = SessionSettings();
    sessionSettings.startDirectory = dir->path();
    sessionSettings.kovaPath = kova->path();
    sessionSettings.kovaPort = kovaPort;
    sessionSettings.peltrixPath = peltrix->path();
    sessionSettings.peltrixPort = peltrixPort;

    // Dated in the past, so that any write shows in the modification time.
    QFile file(sessionSettings.configFileName());
    // A failed QVERIFY in init() makes Qt Test skip the test function, so no test runs without its
    // configuration file.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(initialConfig());
    // The data must be written out before the time is set. Bytes still buffered would be written
    // on closing and would bring the modification time back to now.
    QVERIFY(file.flush());
    configTime = QDateTime(QDate(2020, 1, 1), QTime(12, 0));
    QVERIFY(file.setFileTime(configTime, QFileDevice::FileModificationTime));
    file.close();

    // The window is built but not shown yet. Tests may still change the session, since open()
    // shows the window and the values are taken over then.
    dlg = std::make_unique<CSettingsDlg>();
}

void TestSettingsDlg::cleanup()
{
    dlg.reset();
    kova.reset();
    peltrix.reset();
    ui.reset();
    dir.reset();
    // The session is global and outlives the test, so the paths into the deleted directory are
    // dropped here.
    sessionSettings = SessionSettings();
}

void TestSettingsDlg::type(int id, const QString &text) const
{
    QLineEdit *control = edit(id);
    control->setFocus();
    control->selectAll();
    // Sending an empty text would press no key and leave the old text standing, so the selection
    // is deleted with Backspace instead.
    if (text.isEmpty())
        QTest::keyClick(control, Qt::Key_Backspace);
    else
        QTest::keyClicks(control, text);
}

QByteArray TestSettingsDlg::config() const
{
    QFile file(sessionSettings.configFileName());
    // A file that cannot be opened reads as empty, which then fails the comparison with the
    // expected content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray TestSettingsDlg::initialConfig() const
{
    return configText(kova->path(), kovaPort, peltrix->path(), peltrixPort);
}

// Shows the window, which also loads it from the session. A failed QVERIFY here returns from this
// helper alone; the calling test goes on but is marked as failed.
void TestSettingsDlg::open()
{
    dlg->show();
    QVERIFY(dlg->isVisible());
}

void TestSettingsDlg::controls()
{
    open();
    QCOMPARE(dlg->windowTitle(), QStringLiteral("Settings"));
    struct Expected
    {
        int id;
        const char *text; // null for an edit
        bool enabled;
    };
    // The order of the rows matters: it is also the expected tab order further down.
    const Expected expected[] = {
        {Id::KovaPathEdit, nullptr, true},
        {Id::KovaBrowseButton, "...", true},
        {Id::KovaPortEdit, nullptr, true},
        {Id::KovaDefaultButton, "Set default", true},
        {Id::KovaTestButton, "Test", true},
        {Id::PeltrixPathEdit, nullptr, true},
        {Id::PeltrixBrowseButton, "...", true},
        {Id::PeltrixPortEdit, nullptr, true},
        {Id::PeltrixDefaultButton, "Set default", true},
        {Id::PeltrixTestButton, "Test", true},
        // No tools came with the test program.
        {Id::UseBundledToolsButton, "Use bundled tools", false},
        {Id::CancelButton, "Cancel", true},
        {Id::SaveButton, "Save", false},
        {Id::OkButton, "OK", true},
    };
    QList<int> ids;
    for (const Expected &e : expected) {
        QWidget *control = findControl(dlg.get(), e.id);
        QVERIFY2(control, qPrintable(QString::number(e.id)));
        // A row without a text stands for an edit, whose content depends on the session and is
        // checked later in this test.
        if (e.text)
            QCOMPARE(button(e.id)->text(), QString::fromLatin1(e.text));
        else
            QVERIFY(edit(e.id));
        QCOMPARE(control->isEnabled(), e.enabled);
        ids << e.id;
    }
    // Tabbing visits the controls in this order.
    QList<int> tabbed;
    QWidget *first = findControl(dlg.get(), Id::KovaPathEdit);
    QWidget *next = first;
    // The focus chain is a ring, so the walk ends when it is back at the first edit. Widgets
    // without an id or without tab focus are passed over. Disabled buttons remain in the chain, so
    // Save and "Use bundled tools" are counted too.
    do {
        if (controlId(next) >= 0 && (next->focusPolicy() & Qt::TabFocus))
            tabbed << controlId(next);
        next = next->nextInFocusChain();
    } while (next != first);
    QCOMPARE(tabbed, ids);
    QVERIFY(button(Id::OkButton)->isDefault());
    // The tab order says nothing about positions, so the order from left to right is checked
    // separately.
    QVERIFY(button(Id::CancelButton)->x() < button(Id::SaveButton)->x());
    QVERIFY(button(Id::SaveButton)->x() < button(Id::OkButton)->x());

    QStringList labels;
    for (const QLabel *label : dlg->findChildren<QLabel *>())
        labels << label->text();
    QCOMPARE(
        labels,
        (QStringList{"KOVA engine path: ", "Port number: ", "PELTRIX path: ", "Port number: "}));

    QCOMPARE(edit(Id::KovaPathEdit)->text(), kova->path());
    QCOMPARE(edit(Id::KovaPortEdit)->text(), QString::number(kovaPort));
    QCOMPARE(edit(Id::PeltrixPathEdit)->text(), peltrix->path());
    QCOMPARE(edit(Id::PeltrixPortEdit)->text(), QString::number(peltrixPort));

    // The port edits take digits only.
    type(Id::KovaPortEdit, QStringLiteral("1a2-b 3"));
    QCOMPARE(edit(Id::KovaPortEdit)->text(), QStringLiteral("123"));
    type(Id::PeltrixPortEdit, QStringLiteral("+4x5"));
    QCOMPARE(edit(Id::PeltrixPortEdit)->text(), QStringLiteral("45"));
}

void TestSettingsDlg::okAtOnceWritesNothing()
{
    open();
    QVERIFY(!dlg->isModified());

    click(Id::OkButton);

    QVERIFY(!dlg->isVisible());
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    QVERIFY(ui->messages.isEmpty());
    // Equal bytes alone would not reveal that the same content was written again, so the
    // modification time is compared as well.
    QCOMPARE(config(), initialConfig());
    QCOMPARE(QFileInfo(sessionSettings.configFileName()).lastModified(), configTime);
    QVERIFY(!kova->hasRecord());
}

void TestSettingsDlg::missingKovaValues_data()
{
    // When true, the session's KOVA path is emptied before the window opens and nothing is typed;
    // the edit id 0 in that row stands for no edit.
    QTest::addColumn<bool>("openWithoutPath");
    QTest::addColumn<int>("editId");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("trigger");

    QTest::newRow("opened without a path, OK") << true << 0 << QString() << int(Id::OkButton);
    QTest::newRow("path cleared, OK")
        << false << int(Id::KovaPathEdit) << QString() << int(Id::OkButton);
    QTest::newRow("path cleared, Save")
        << false << int(Id::KovaPathEdit) << QString() << int(Id::SaveButton);
    // Port 0 is a readable number within the range, but for KOVA it counts as not specified.
    QTest::newRow("port 0, OK") << false << int(Id::KovaPortEdit) << "0" << int(Id::OkButton);
}

void TestSettingsDlg::missingKovaValues()
{
    QFETCH(bool, openWithoutPath);
    QFETCH(int, editId);
    QFETCH(QString, typed);
    QFETCH(int, trigger);
    // Must come before open(), which takes the path over into the window.
    if (openWithoutPath)
        sessionSettings.kovaPath.clear();
    // Copies of the session and the file, taken after the path may have been cleared, so that the
    // comparison at the end fits every row.
    const SessionSettings before = sessionSettings;
    const QByteArray bytes = config();
    open();
    if (editId)
        type(editId, typed);

    click(trigger);

    QVERIFY(dlg->isVisible());
    // This is the sole message: missing data is refused before the question about untested
    // settings would come up.
    QCOMPARE(ui->texts(), QStringList{notAllData});
    QCOMPARE(ui->messages.first().caption, QStringLiteral("ERROR MESSAGE:"));
    QCOMPARE(ui->messages.first().icon, Ui::Icon::Error);
    QCOMPARE(ui->messages.first().owner, dlg.get());

    click(Id::CancelButton);

    QVERIFY(!dlg->isVisible());
    QCOMPARE(dlg->result(), int(QDialog::Rejected));
    // Cancel asks nothing and adds no message although the edits were changed.
    QCOMPARE(ui->messages.size(), 1);
    QCOMPARE(config(), bytes);
    QCOMPARE(sessionSettings.kovaPath, before.kovaPath);
    QCOMPARE(sessionSettings.kovaPort, before.kovaPort);
}

void TestSettingsDlg::typedPortThenOk_data()
{
    QTest::addColumn<Ui::Button>("answer");
    QTest::addColumn<bool>("kovaAnswers");
    QTest::addColumn<QStringList>("messages");
    // Saving and closing go together in this test, so one column describes both.
    QTest::addColumn<bool>("saved"); // and closed

    QTest::newRow("No saves untested") << Ui::Button::No << true << QStringList{warning} << true;
    QTest::newRow("Cancel keeps it open")
        << Ui::Button::Cancel << true << QStringList{warning} << false;
    QTest::newRow("Yes, both tests pass")
        << Ui::Button::Yes << true << QStringList{warning, kovaPassed, peltrixPassed} << true;
    // The failed KOVA test does not stop the PELTRIX test, but one failure is enough to keep the
    // window open and the file unchanged.
    QTest::newRow("Yes, KOVA test fails")
        << Ui::Button::Yes << false << QStringList{warning, kovaFailed, peltrixPassed} << false;
}

void TestSettingsDlg::typedPortThenOk()
{
    QFETCH(Ui::Button, answer);
    QFETCH(bool, kovaAnswers);
    QFETCH(QStringList, messages);
    QFETCH(bool, saved);
    // The script is chosen before the click, because with the answer Yes the tools are started
    // while OK is being handled.
    kova->setScript(kovaAnswers ? answersKova : neverConnects);
    open();
    type(Id::KovaPortEdit, QString::number(otherPort));
    QVERIFY(button(Id::SaveButton)->isEnabled());
    ui->answers.enqueue(answer);

    click(Id::OkButton);

    QCOMPARE(ui->texts(), messages);
    const ScriptedUi::Message &question = ui->messages.first();
    QCOMPARE(question.caption, QStringLiteral("WARNING MESSAGE:"));
    QCOMPARE(question.icon, Ui::Icon::Question);
    QCOMPARE(question.buttons, Ui::Buttons::YesNoCancel);
    // Starts at 1 because message 0 is the warning, which has its own caption, icon and buttons.
    // The others are test results, whose icon must fit their text.
    for (qsizetype i = 1; i < ui->messages.size(); ++i) {
        QCOMPARE(ui->messages.at(i).caption, testCaption);
        QCOMPARE(ui->messages.at(i).icon,
                 ui->texts().at(i).contains("failed") ? Ui::Icon::Error : Ui::Icon::Information);
    }
    if (answer == Ui::Button::Yes) {
        // The tests run with the values just read from the edits.
        QCOMPARE(kova->arguments(), (QStringList{"server", QString::number(otherPort), "version"}));
        QCOMPARE(peltrix->arguments(),
                 (QStringList{"server", QString::number(peltrixPort), "version"}));
        QCOMPARE(sessionSettings.peltrixVersion, QStringLiteral("PELTRIX 4.2"));
    } else {
        QVERIFY(!kova->hasRecord());
    }
    // A version is stored when the tool was run and did answer; after No, Cancel or a failed test
    // it stays empty.
    QCOMPARE(sessionSettings.kovaVersion,
             kovaAnswers && answer == Ui::Button::Yes ? QStringLiteral("KOVA 9.9") : QString());

    QCOMPARE(dlg->isVisible(), !saved);
    QCOMPARE(sessionSettings.kovaPort, saved ? otherPort : kovaPort);
    QCOMPARE(config(), saved ? configText(kova->path(), otherPort, peltrix->path(), peltrixPort)
                             : initialConfig());
    // After a refusal the window must still offer to save: Save is enabled, the change is
    // remembered, and the old date shows that the file was not touched.
    if (!saved) {
        QVERIFY(button(Id::SaveButton)->isEnabled());
        QVERIFY(dlg->isModified());
        QCOMPARE(QFileInfo(sessionSettings.configFileName()).lastModified(), configTime);
    }
}

void TestSettingsDlg::testUsesValuesHeldBeforeTyping_data()
{
    QTest::addColumn<bool>("isKova");
    QTest::newRow("KOVA") << true;
    QTest::newRow("PELTRIX") << false;
}

void TestSettingsDlg::testUsesValuesHeldBeforeTyping()
{
    QFETCH(bool, isKova);
    open();
    // Both values of the tested tool are changed, so the test below can tell whether either of
    // them was used.
    type(isKova ? Id::KovaPortEdit : Id::PeltrixPortEdit, QString::number(otherPort));
    type(isKova ? Id::KovaPathEdit : Id::PeltrixPathEdit, dir->filePath("elsewhere.exe"));

    click(isKova ? Id::KovaTestButton : Id::PeltrixTestButton);

    const FakeTool &tool = isKova ? *kova : *peltrix;
    const quint16 heldPort = isKova ? kovaPort : peltrixPort;
    // The recorded call itself shows that the old path was used, since nothing exists at the typed
    // one. The port argument shows the same for the port.
    QCOMPARE(tool.arguments(), (QStringList{"server", QString::number(heldPort), "version"}));
    QCOMPARE(ui->texts(), QStringList{isKova ? kovaPassed : peltrixPassed});
    QCOMPARE(ui->messages.first().caption, testCaption);
    QCOMPARE(ui->messages.first().icon, Ui::Icon::Information);
    QCOMPARE(ui->messages.first().owner, dlg.get());
    // The edits still show what was typed; the KOVA test does not count it as tested.
    QCOMPARE(edit(isKova ? Id::KovaPortEdit : Id::PeltrixPortEdit)->text(),
             QString::number(otherPort));
    // The KOVA test sets this state; the PELTRIX test does not, because its result is kept apart
    // in peltrixTestHasPassed().
    QCOMPARE(dlg->isTested(), isKova);
    QVERIFY(dlg->isModified());
}

void TestSettingsDlg::typedAfterPassingTestStaysUntested_data()
{
    QTest::addColumn<int>("typedId");
    QTest::newRow("KOVA path") << int(Id::KovaPathEdit);
    QTest::newRow("PELTRIX port") << int(Id::PeltrixPortEdit);
}

// The test passed on the values held before the typing; OK must not save the typed ones as
// if they had been tested.
void TestSettingsDlg::typedAfterPassingTestStaysUntested()
{
    QFETCH(int, typedId);
    open();
    // The typed path leads to no file, so a test that did use it could not pass.
    type(typedId, typedId == Id::KovaPathEdit ? dir->filePath("nowhere/kova.exe")
                                              : QString::number(otherPort));
    // KOVA is tested in both rows, even where the PELTRIX port was typed, since this is the test
    // that sets isTested().
    click(Id::KovaTestButton);
    QVERIFY(dlg->isTested());
    ui->answers.enqueue(Ui::Button::Cancel);

    click(Id::OkButton);

    // The warning still appears after the passed test, so OK compares what is typed and does not
    // go by isTested() alone. The answer Cancel then leaves the file and the session as they were.
    QCOMPARE(ui->texts(), (QStringList{kovaPassed, warning}));
    QVERIFY(dlg->isVisible());
    QCOMPARE(config(), initialConfig());
    QCOMPARE(sessionSettings.kovaPath, kova->path());
    QCOMPARE(sessionSettings.peltrixPort, peltrixPort);
}

void TestSettingsDlg::setDefault_data()
{
    QTest::addColumn<bool>("isKova");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("changes");
    // The port already equals the default, so the click changes nothing: Save stays disabled and
    // the settings still count as tested.
    QTest::newRow("KOVA already 2702") << true << 2702 << false;
    QTest::newRow("KOVA other port") << true << 2703 << true;
    QTest::newRow("PELTRIX already 2702") << false << 2702 << false;
    QTest::newRow("PELTRIX port 0") << false << 0 << true;
}

void TestSettingsDlg::setDefault()
{
    QFETCH(bool, isKova);
    QFETCH(int, port);
    QFETCH(bool, changes);
    (isKova ? sessionSettings.kovaPort : sessionSettings.peltrixPort) = port;
    open();
    const int portEdit = isKova ? Id::KovaPortEdit : Id::PeltrixPortEdit;
    const int otherEdit = isKova ? Id::PeltrixPortEdit : Id::KovaPortEdit;
    const QString otherText = edit(otherEdit)->text();

    click(isKova ? Id::KovaDefaultButton : Id::PeltrixDefaultButton);

    QCOMPARE(edit(portEdit)->text(), QStringLiteral("2702"));
    // Each button belongs to one tool, and the other tool's port must keep its text.
    QCOMPARE(edit(otherEdit)->text(), otherText);
    QCOMPARE(button(Id::SaveButton)->isEnabled(), changes);
    QCOMPARE(dlg->isModified(), changes);
    QCOMPARE(dlg->isTested(), !changes);
    QVERIFY(ui->messages.isEmpty());
}

void TestSettingsDlg::browse_data()
{
    QTest::addColumn<bool>("isKova");
    QTest::addColumn<bool>("withPath");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("changes");

    // Cancelling with a path present counts as a change although the text stays the same. Without
    // a path, cancelling changes nothing.
    QTest::newRow("KOVA cancelled with a path") << true << true << QString() << true;
    QTest::newRow("KOVA cancelled without a path") << true << false << QString() << false;
    QTest::newRow("KOVA chosen") << true << false << "/opt/k/kova.exe" << true;
    QTest::newRow("PELTRIX cancelled with a path") << false << true << QString() << true;
    QTest::newRow("PELTRIX cancelled without a path") << false << false << QString() << false;
    QTest::newRow("PELTRIX chosen") << false << true << "/opt/p/peltrix.exe" << true;
}

void TestSettingsDlg::browse()
{
    QFETCH(bool, isKova);
    QFETCH(bool, withPath);
    QFETCH(QString, chosen);
    QFETCH(bool, changes);
    // A reference into the session and not a copy, so the last comparison sees any write the
    // dialog makes there.
    QString &path = isKova ? sessionSettings.kovaPath : sessionSettings.peltrixPath;
    if (!withPath)
        path.clear();
    const QString held = path;
    open();
    // An empty answer stands for a cancelled file dialog.
    ui->fileAnswers.enqueue(chosen);

    click(isKova ? Id::KovaBrowseButton : Id::PeltrixBrowseButton);

    QCOMPARE(ui->fileFilters,
             QStringList{isKova ? "KOVA executable engine (kova.exe)|kova.exe||"
                                : "PELTRIX executable (peltrix.exe)|peltrix.exe||"});
    QCOMPARE(edit(isKova ? Id::KovaPathEdit : Id::PeltrixPathEdit)->text(),
             chosen.isEmpty() ? held : chosen);
    QCOMPARE(button(Id::SaveButton)->isEnabled(), changes);
    QCOMPARE(dlg->isModified(), changes);
    QCOMPARE(dlg->isTested(), !changes);
    // Browsing fills the edit alone; the session gets the new path when the settings are saved.
    QCOMPARE(path, held);
}

void TestSettingsDlg::saveAfterPeltrixTest_data()
{
    // Whether the typed PELTRIX values are stored depends on this: without a test or after a
    // passed one they are, after a failed one the values held before are kept.
    QTest::addColumn<int>("peltrixTest"); // 0 none, 1 passes, 2 fails
    QTest::addColumn<bool>("storesTyped");
    QTest::newRow("no test: typed values are stored") << 0 << true;
    QTest::newRow("passed test: typed values are stored") << 1 << true;
    QTest::newRow("failed test: values held before stay") << 2 << false;
}

void TestSettingsDlg::saveAfterPeltrixTest()
{
    QFETCH(int, peltrixTest);
    QFETCH(bool, storesTyped);
    peltrix->setScript(peltrixTest == 2 ? neverConnects : answersPeltrix);
    open();
    if (peltrixTest != 0)
        click(Id::PeltrixTestButton);
    // The state starts as passed, so it is true without any test and becomes false just through a
    // failed one.
    QCOMPARE(dlg->peltrixTestHasPassed(), peltrixTest != 2);
    const QString typedPath = dir->filePath(QStringLiteral("new/peltrix.exe"));
    type(Id::PeltrixPathEdit, typedPath);
    type(Id::PeltrixPortEdit, QString::number(otherPort));
    // Drops the result message of the PELTRIX test, so that the warning is the single text
    // expected below.
    ui->clear();
    ui->answers.enqueue(Ui::Button::No);

    click(Id::SaveButton);

    QCOMPARE(ui->texts(), QStringList{warning});
    QVERIFY(dlg->isVisible()); // Save never closes
    // Saving ends the modified state and counts the settings as tested, although the question was
    // answered with No.
    QVERIFY(!button(Id::SaveButton)->isEnabled());
    QVERIFY(!dlg->isModified());
    QVERIFY(dlg->isTested());
    // The file and the session must agree with each other, so both are compared with the same pair
    // of values.
    const QString path = storesTyped ? typedPath : peltrix->path();
    const quint16 port = storesTyped ? otherPort : peltrixPort;
    QCOMPARE(config(), configText(kova->path(), kovaPort, path, port));
    QCOMPARE(sessionSettings.peltrixPath, path);
    QCOMPARE(sessionSettings.peltrixPort, port);
    // The edits keep showing what was typed.
    QCOMPARE(edit(Id::PeltrixPathEdit)->text(), typedPath);
}

void TestSettingsDlg::peltrixTestWithNothingToTest()
{
    sessionSettings.peltrixPath.clear();
    sessionSettings.peltrixPort = 0;
    // A marker that a run with an answer would replace. It is still there at the end, so no
    // version was taken over.
    sessionSettings.peltrixVersion = QStringLiteral("old");
    open();

    click(Id::PeltrixTestButton);

    // A started run with an empty path would have reported the failed launch.
    QCOMPARE(ui->texts(), QStringList{peltrixFailed});
    QCOMPARE(ui->messages.first().caption, testCaption);
    QCOMPARE(ui->messages.first().icon, Ui::Icon::Error);
    QVERIFY(!dlg->peltrixTestHasPassed());
    QVERIFY(dlg->isTested()); // the PELTRIX test leaves it alone
    QCOMPARE(sessionSettings.peltrixVersion, QStringLiteral("old"));
}

void TestSettingsDlg::badPortText_data()
{
    QTest::addColumn<int>("editId");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    const QString range = QStringLiteral("Please enter an integer between 0 and 9999.");
    // The smallest number above the limit, which brings the message that names the range.
    QTest::newRow("KOVA 10000") << int(Id::KovaPortEdit) << "10000" << range;
    QTest::newRow("PELTRIX 10000") << int(Id::PeltrixPortEdit) << "10000" << range;
    QTest::newRow("KOVA empty") << int(Id::KovaPortEdit) << QString()
                                << QStringLiteral("Please enter an integer.");
    // 99999999999 does not fit into 32 bits, so it cannot be read as an integer at all, and the
    // message is the one for unreadable text and not the one for the range.
    QTest::newRow("PELTRIX beyond 32 bits")
        << int(Id::PeltrixPortEdit) << "99999999999" << QStringLiteral("Please enter an integer.");
}

void TestSettingsDlg::badPortText()
{
    QFETCH(int, editId);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    open();
    type(editId, typed);

    click(Id::SaveButton);

    // The reading stops at the bad text, so neither the missing data message nor the warning
    // follows.
    QCOMPARE(ui->texts(), QStringList{message});
    QCOMPARE(ui->messages.first().caption, QGuiApplication::applicationDisplayName());
    QCOMPARE(ui->messages.first().icon, Ui::Icon::Exclamation);
    QCOMPARE(ui->messages.first().owner, dlg.get());
    QVERIFY(dlg->isVisible());
    QVERIFY(button(Id::SaveButton)->isEnabled());
    QCOMPARE(config(), initialConfig());
    QCOMPARE(sessionSettings.kovaPort, kovaPort);
    QCOMPARE(sessionSettings.peltrixPort, peltrixPort);
    // The text stays as typed, so the user can correct it.
    QCOMPARE(edit(editId)->text(), typed);

    // OK stops the same way.
    ui->clear();
    click(Id::OkButton);
    QCOMPARE(ui->texts(), QStringList{message});
    QVERIFY(dlg->isVisible());
}

void TestSettingsDlg::successfulTestThenCancel_data()
{
    // The same two rows fit here, one for each tool, so the table is shared; a row added there
    // runs in this test too.
    testUsesValuesHeldBeforeTyping_data();
}

void TestSettingsDlg::successfulTestThenCancel()
{
    QFETCH(bool, isKova);
    const SessionSettings before = sessionSettings;
    open();
    // One value of each tool is typed, so Cancel has something to discard on both sides whichever
    // tool is tested.
    type(Id::KovaPathEdit, dir->filePath(QStringLiteral("typed/kova.exe")));
    type(Id::PeltrixPortEdit, QString::number(otherPort));

    click(isKova ? Id::KovaTestButton : Id::PeltrixTestButton);
    click(Id::CancelButton);

    QVERIFY(!dlg->isVisible());
    QCOMPARE(ui->texts(), QStringList{isKova ? kovaPassed : peltrixPassed});
    // The version found by a test is written to the session at once and survives Cancel, while the
    // typed paths and ports do not. The tool that was not tested keeps its empty version.
    QCOMPARE(sessionSettings.kovaVersion, isKova ? QStringLiteral("KOVA 9.9") : QString());
    QCOMPARE(sessionSettings.peltrixVersion, isKova ? QString() : QStringLiteral("PELTRIX 4.2"));
    QCOMPARE(sessionSettings.kovaPath, before.kovaPath);
    QCOMPARE(sessionSettings.kovaPort, before.kovaPort);
    QCOMPARE(sessionSettings.peltrixPath, before.peltrixPath);
    QCOMPARE(sessionSettings.peltrixPort, before.peltrixPort);
    QCOMPARE(config(), initialConfig());
}

void TestSettingsDlg::saveWritesExactlyFourFields()
{
    // A longer earlier content leaves nothing behind.
    QFile file(sessionSettings.configFileName());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Makes the old content longer than the new one; if the save did not cut the file, the end of
    // this text would remain.
    file.write(initialConfig() + "\nC:\\old\\a much longer trailing line\n2704\n");
    file.close();
    open();
    type(Id::KovaPortEdit, QStringLiteral("42"));
    // For PELTRIX an empty path and port 0 may be saved, whereas the same values for KOVA are
    // refused as missing data.
    type(Id::PeltrixPathEdit, QString());
    type(Id::PeltrixPortEdit, QStringLiteral("0"));
    ui->answers.enqueue(Ui::Button::No);

    click(Id::OkButton);

    QVERIFY(!dlg->isVisible());
    // The empty third line is the cleared PELTRIX path. It is written all the same, so the port
    // stays on the fourth line.
    QCOMPARE(config(), kova->path().toLocal8Bit() + "\n42\n\n0");
    QCOMPARE(sessionSettings.kovaPort, 42);
    QVERIFY(sessionSettings.peltrixPath.isEmpty());
}

void TestSettingsDlg::showingAgainStartsFromSession()
{
    peltrix->setScript(neverConnects);
    open();
    // The failed test and the typed port leave traces in the window that the second showing must
    // remove.
    click(Id::PeltrixTestButton);
    type(Id::KovaPortEdit, QStringLiteral("77"));
    QVERIFY(!dlg->peltrixTestHasPassed());
    click(Id::CancelButton);
    // Changed behind the closed window, to a value that is neither the typed 77 nor the port shown
    // at first.
    sessionSettings.kovaPort = 78;

    open();

    // Showing 78 proves that the same dialog object loads from the session each time it is shown.
    // The states below also start afresh, including the failed PELTRIX test.
    QCOMPARE(edit(Id::KovaPortEdit)->text(), QStringLiteral("78"));
    QVERIFY(dlg->peltrixTestHasPassed());
    QVERIFY(dlg->isTested());
    QVERIFY(!dlg->isModified());
    QVERIFY(!button(Id::SaveButton)->isEnabled());
}

// Supplies main() and runs the slots in the order of their declaration. The .moc include below
// belongs to the Q_OBJECT class in this .cpp file.
QTEST_MAIN(TestSettingsDlg)
#include "tst_settingsdlg.moc"
