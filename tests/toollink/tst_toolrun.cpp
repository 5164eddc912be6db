#include "app/TaskStatusBar.h"
#include "platform/StartedProcess.h"
#include "session/SessionSettings.h"
#include "support/FakeTool.h"
#include "support/ScriptedUi.h"
#include "support/TestFiles.h"
#include "toollink/EngineLink.h"
#include "toollink/OutputConsumer.h"
#include "toollink/PreprocessorLink.h"
#include "toollink/TaskMonitor.h"
#include "toollink/ToolRun.h"
#include "toollink/ToolRunConsumer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Records every consumer step in order.
class RecordingConsumer : public ToolRunConsumer
{
public:
    void onStarted() override { steps << QStringLiteral("started"); }
    // Counted apart from the steps, so that tests which compare the whole step list need not list
    // the receives; piecesOfAtMost999Bytes() checks that there is one for each piece.
    void beforeReceive() override { ++receives; }
    // Empty pieces are recorded too. A tool that connects and closes without sending therefore
    // gives started, piece, end, where the one piece is the empty one that marks the close.
    void onPiece(const QByteArray &piece) override
    {
        pieces << piece;
        steps << QStringLiteral("piece");
    }
    void onEnd() override { steps << QStringLiteral("end"); }

    QStringList steps;
    QList<QByteArray> pieces;
    int receives = 0;
    std::function<void()> whenStarted;
};

// Lets a test act from inside the run, at the moment the start is announced. The base class holds
// whenStarted but does not call it; the start is recorded first, so steps added by the hook come
// after it.
class StartHook : public RecordingConsumer
{
public:
    void onStarted() override
    {
        RecordingConsumer::onStarted();
        if (whenStarted)
            whenStarted();
    }
};

// Samples the message pane while a run waits, to see what the user saw.
class PaneSampler
{
public:
    // The bar is held by reference and must outlive the sampler. The timer fires only while an
    // event loop turns, so samples taken during run() also show that the run keeps handling
    // events.
    explicit PaneSampler(const TaskStatusBar &bar)
    {
        QObject::connect(&timer, &QTimer::timeout, [this, &bar] {
            const QString text = bar.paneText(TaskStatusBar::MessagePane);
            // Equal samples in a row count as one, but a text that comes back later is entered
            // again. A text shown for less than the 2 ms between samples can be missed, which is
            // why exact counts are taken with PaneLog.
            if (seen.isEmpty() || seen.last() != text)
                seen << text;
        });
        timer.start(2);
    }
    QStringList seen;

private:
    QTimer timer;
};

ToolRun::Invocation kovaRun(qint32 port, const QString &path, const QStringList &commandPart,
                            ToolRun::Reporting reporting = ToolRun::Reporting::Full)
{
    return engineLink.invocation(port, path, commandPart, reporting);
}

// Reads /proc/net/tcp for the local address of the socket listening on port.
QString listeningAddress(quint16 port)
{
    // The kernel lists IPv4 sockets here, one to a line, with the address and port in hexadecimal.
    // An IPv6 listener is not in this file, so it would give the empty string.
    QFile file(QStringLiteral("/proc/net/tcp"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : file.readAll().split('\n')) {
        // The columns are padded with a varying number of blanks, so they are squeezed before the
        // split. Field 1 is then the local address and port, field 3 the state.
        const QList<QByteArray> fields = line.simplified().split(' ');
        // State 0A is a listening socket. The heading line has a word in that place and the empty
        // text after the last line end has too few fields, so both drop out here.
        if (fields.size() < 4 || fields.at(3) != "0A")
            continue;
        const QList<QByteArray> local = fields.at(1).split(':');
        // The port is hexadecimal as well: 2702 is written 0A8E.
        if (local.size() == 2 && local.at(1).toUInt(nullptr, 16) == port)
            return QString::fromLatin1(local.at(0));
    }
    return {};
}

// Every pane write in order, passed on to the status bar.
class PaneLog : public TaskPanes
{
public:
    explicit PaneLog(TaskStatusBar &shownOn)
        : bar(shownOn)
    {}
    // Logs each call, even one that repeats the text already shown, and then passes it on so that
    // the bar can still be read or sampled.
    void setPaneText(int pane, const QString &text) override
    {
        writes << qMakePair(pane, text);
        bar.setPaneText(pane, text);
    }
    qsizetype count(int pane, const QString &text) const
    {
        return writes.count(qMakePair(pane, text));
    }

    QList<QPair<int, QString>> writes;

private:
    TaskStatusBar &bar;
};

// What the output view is given, in order.
class OutputLog : public TaskOutput
{
public:
    // The end and clear marks go into the same list as the text, so one comparison covers both the
    // bytes and the order of the calls.
    void appendOutput(const QByteArray &bytes) override { steps << bytes; }
    void finishOutput() override { steps << QByteArray("<end>"); }
    void clearOutput() override { steps << QByteArray("<clear>"); }
    QList<QByteArray> steps;
};

// The information run's consumer that tells the tool, through a file beside it, how many
// pieces it has handled, so that the tool sends its next block only after that.
class PieceSignal : public OutputConsumer
{
public:
    explicit PieceSignal(const QString &toolDirectory)
        : directory(toolDirectory)
    {}
    void onPiece(const QByteArray &piece) override
    {
        // The base class handles the piece before the file appears. The other way round, the tool
        // could send its next block while this one was still being handled.
        OutputConsumer::onPiece(piece);
        // Numbered from 1, empty pieces included, to match the script's "await piece1". Opening
        // the file creates it, and its presence is the whole signal.
        QFile file(QDir(directory).filePath(QStringLiteral("piece%1").arg(++handled)));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("Cannot write the piece signal");
    }

private:
    QString directory;
    int handled = 0;
};

// The listening socket's backlog on port, from the kernel's socket table (the largest number
// of connections it queues), or -1 when no socket listens there.
int listenBacklog(quint16 port)
{
    const int sock = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (sock < 0)
        return -1;
    // The netlink message is the header with the request directly after it. The braces zero the
    // fields that are not set below, which leaves the socket id in the request blank.
    struct
    {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } query{};
    query.header.nlmsg_len = sizeof query;
    query.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    // A dump asks for all sockets that match, not for one. The answer may come as several messages
    // in several datagrams, so the loop below reads on until the kernel says it is done.
    query.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    query.request.sdiag_family = AF_INET;
    query.request.sdiag_protocol = IPPROTO_TCP;
    // The field is a mask with one bit for each TCP state, and listening is state 10, hence the
    // shift.
    query.request.idiag_states = 1 << 10; // TCP_LISTEN
    int backlog = -1;
    if (::send(sock, &query, sizeof query, 0) == ssize_t(sizeof query)) {
        // The buffer is read through nlmsghdr pointers, so it needs that type's alignment.
        alignas(nlmsghdr) char buffer[16384];
        bool done = false;
        while (!done) {
            const ssize_t size = ::recv(sock, buffer, sizeof buffer, 0);
            if (size <= 0)
                break;
            int left = int(size);
            // NLMSG_NEXT also lowers left by the size of the message it steps over, and NLMSG_OK
            // stops the loop when no whole message remains.
            for (auto *message = reinterpret_cast<nlmsghdr *>(buffer); NLMSG_OK(message, left);
                 message = NLMSG_NEXT(message, left)) {
                // The break leaves only the inner loop; done ends the outer one, which would
                // otherwise block in recv(). After an error, backlog keeps what was found so far,
                // or -1.
                if (message->nlmsg_type == NLMSG_DONE || message->nlmsg_type == NLMSG_ERROR) {
                    done = true;
                    break;
                }
                const auto *socketInfo = static_cast<const inet_diag_msg *>(NLMSG_DATA(message));
                // The port comes in network byte order. For a listening socket the kernel reports
                // the backlog limit as the write queue; the read queue would be the connections
                // now waiting.
                if (ntohs(socketInfo->id.idiag_sport) == port)
                    backlog = int(socketInfo->idiag_wqueue);
            }
        }
    }
    ::close(sock);
    return backlog;
}

// The shortest script for a run that succeeds: the connection ends the wait for the tool, and the
// close ends the text.
const QByteArray connectAndClose = "connect\nclose\n";

} // namespace

class TestToolRun : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void arguments_data();
    void arguments();
    void workingDirectory_data();
    void workingDirectory();
    void piecesOfAtMost999Bytes();
    void zeroByteCutsPiece();
    void racingForgerIsNeverTaken();
    void emptyPieceInMidStreamDoesNotEndText();
    void resetEndsRunLikeClose();
    void neverConnects_data();
    void neverConnects();
    void versionQueryWithSilentTool();
    void programCannotStart_data();
    void programCannotStart();
    void portInUse_data();
    void portInUse();
    void foreignConnectionClosedUnread_data();
    void foreignConnectionClosedUnread();
    void stopEndsTheTool_data();
    void stopEndsTheTool();
    void listensOnLoopbackOnlyWithBacklogOf5();
    void informationRunAnnouncesOtherPort_data();
    void informationRunAnnouncesOtherPort();
    void versionAndSettingsTest();

private:
    // Made anew in init() and deleted in cleanup(), so no file, message or pane text passes from
    // one test, or one data row, to the next.
    QTemporaryDir *dir = nullptr;
    TaskStatusBar *bar = nullptr;
    ScriptedUi *ui = nullptr;
};

void TestToolRun::init()
{
    dir = new QTemporaryDir;
    ui = new ScriptedUi;
    bar = new TaskStatusBar;
    sessionSettings = SessionSettings();
    taskMonitor = TaskMonitor();
    taskMonitor.attachPanes(bar);
    // In milliseconds. The value is static and would outlast a test that shortens it, so it is set
    // back here; the long pause gives a slow tool start time to connect.
    ToolRun::setAcceptPause(1000);
}

void TestToolRun::cleanup()
{
    // The monitor was given a pointer to the bar, or to a pane log local to a test, so it is
    // replaced before the bar is deleted.
    taskMonitor = TaskMonitor();
    delete bar;
    delete ui;
    delete dir;
}

// Each command is tried on the default port and on another. File arguments are expected without
// their extension, /d/train.dat as /d/train, and a path with a blank must still arrive as one
// argument.
void TestToolRun::arguments_data()
{
    QTest::addColumn<bool>("defaultPort");
    QTest::addColumn<QStringList>("commandPart");
    QTest::addColumn<QStringList>("expected"); // after "server" and the port

    const QString data = SessionSettings::toolFileArgument(QStringLiteral("/d/train.dat"));
    const QString blank = SessionSettings::toolFileArgument(QStringLiteral("/my data/train.dat"));
    const QString rules = SessionSettings::toolFileArgument(QStringLiteral("/r s/train.rul"));
    for (bool defaultPort : {true, false}) {
        const char *port = defaultPort ? "2702" : "other port";
        QTest::addRow("version, %s", port)
            << defaultPort << QStringList{"version"} << QStringList{"version"};
        QTest::addRow("info, %s", port)
            << defaultPort << QStringList{"info"} << QStringList{"info"};
        QTest::addRow("learn, %s", port)
            << defaultPort << QStringList{"learn", data} << QStringList{"learn", "/d/train"};
        QTest::addRow("learn in a directory with a blank, %s", port)
            << defaultPort << QStringList{"learn", blank} << QStringList{"learn", "/my data/train"};
        QTest::addRow("recognum, %s", port)
            << defaultPort << QStringList{"recognum", blank, rules}
            << QStringList{"recognum", "/my data/train", "/r s/train"};
    }
}

void TestToolRun::arguments()
{
    QFETCH(bool, defaultPort);
    QFETCH(QStringList, commandPart);
    QFETCH(QStringList, expected);
    const FakeTool tool(dir->path(), QStringLiteral("kova.exe"), connectAndClose);
    // The rows for the default port need 2702 to be free on the machine that runs the tests.
    const quint16 port = defaultPort ? 2702 : freeLoopbackPort();
    RecordingConsumer consumer;

    const bool receiving = ToolRun(kovaRun(port, tool.path(), commandPart), consumer).run();

    QVERIFY(receiving);
    // The port is passed only when it is not the default: "server version" for 2702, but "server
    // 40000 version" for port 40000.
    QStringList arguments{"server"};
    if (!defaultPort)
        arguments << QString::number(port);
    QCOMPARE(tool.arguments(), arguments + expected);
    QCOMPARE(consumer.steps, (QStringList{"started", "piece", "end"}));
    QVERIFY(ui->messages.isEmpty());
}

void TestToolRun::workingDirectory_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("inToolDirectory");
    QTest::newRow("tool's own directory") << "kova.exe" << true;
    QTest::newRow("path in capitals") << "KOVA.EXE" << false;
}

// The tool is started in its own directory only when its path ends in the expected file name,
// compared with case. KOVA.EXE does not match kova.exe, so that tool inherits the current
// directory, and toolDirectory() gives an empty string.
void TestToolRun::workingDirectory()
{
    QFETCH(QString, fileName);
    QFETCH(bool, inToolDirectory);
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("tool dir")));
    const QString toolDirectory = dir->filePath(QStringLiteral("tool dir"));
    const FakeTool tool(toolDirectory, fileName, connectAndClose);
    // Kept to check that the run sets the directory for the tool alone and leaves the
    // application's own as it was.
    const QString before = QDir::currentPath();
    RecordingConsumer consumer;

    ToolRun(kovaRun(freeLoopbackPort(), tool.path(), {"version"}), consumer).run();

    QCOMPARE(QDir::currentPath(), before);
    QCOMPARE(tool.workingDirectory(), inToolDirectory ? toolDirectory : before);
    QCOMPARE(ToolRun::toolDirectory(tool.path(), QStringLiteral("kova.exe")),
             inToolDirectory ? toolDirectory + QLatin1Char('/') : QString());
}

void TestToolRun::piecesOfAtMost999Bytes()
{
    const FakeTool tool(dir->path(), QStringLiteral("kova.exe"),
                        "connect\nsendrepeat 2500 x\nclose\n");
    RecordingConsumer consumer;

    ToolRun(kovaRun(freeLoopbackPort(), tool.path(), {"info"}), consumer).run();

    // 2500 bytes at no more than 999 each need at least three pieces, and the close adds an empty
    // one. There may be more, since TCP need not keep the blocks whole.
    QVERIFY(consumer.pieces.size() >= 4);
    QVERIFY(consumer.pieces.last().isEmpty());
    QByteArray all;
    // Stops before the last piece, the empty one for the close, which was checked above.
    for (qsizetype i = 0; i + 1 < consumer.pieces.size(); ++i) {
        QVERIFY(!consumer.pieces.at(i).isEmpty());
        QVERIFY(consumer.pieces.at(i).size() <= 999);
        all += consumer.pieces.at(i);
    }
    QCOMPARE(all, QByteArray(2500, 'x'));
    // One beforeReceive() for each piece, the closing empty one included.
    QCOMPARE(consumer.receives, consumer.pieces.size());
}

void TestToolRun::zeroByteCutsPiece()
{
    const FakeTool tool(dir->path(), QStringLiteral("kova.exe"), "connect\nsend ab\\0cd\nclose\n");
    RecordingConsumer consumer;

    ToolRun(kovaRun(freeLoopbackPort(), tool.path(), {"info"}), consumer).run();

    // The piece ends before the zero byte and the rest of that block, "cd", is dropped. The empty
    // second piece comes from the close.
    QCOMPARE(consumer.pieces, (QList<QByteArray>{"ab", ""}));
}

// "a\r", then a block that starts with a zero byte, then "\nb": one line end, and the text
// ends only with the run. The tool sends each block once the run has handled the one before.
void TestToolRun::emptyPieceInMidStreamDoesNotEndText()
{
    const FakeTool tool(dir->path(), QStringLiteral("kova.exe"),
                        "connect\nsend a\\r\nawait piece1\nsend \\0zz\nawait piece2\n"
                        "send \\nb\nclose\n");
    OutputLog output;
    taskMonitor.attachOutput(&output);
    // Uses the tool's own directory, where the script waits for the piece files.
    PieceSignal consumer(dir->path());

    QVERIFY(ToolRun(kovaRun(freeLoopbackPort(), tool.path(), {"info"}), consumer).run());

    // The log is local to this test, so the monitor must let go of it before it is destroyed.
    taskMonitor.detachOutput(&output);
    QCOMPARE(output.steps, (QList<QByteArray>{"a\r", "\nb", "<end>"}));
    // Four pieces in all: "a\r", the empty one cut at the zero byte, "\nb", and the empty one for
    // the close. The output log shows that the first empty piece neither added text nor finished
    // the output.
    QVERIFY(QFile::exists(dir->filePath(QStringLiteral("piece4"))));
    QVERIFY(!QFile::exists(dir->filePath(QStringLiteral("piece5"))));
}

// The main window's runs against a tool that connects, sends and exits at once, with another
// local program connecting to the port as soon as the tool starts: the forged text is never
// shown; a run that could not trace the tool's connection says so.
void TestToolRun::racingForgerIsNeverTaken()
{
    const FakeTool tool(dir->path(), QStringLiteral("kova.exe"),
                        "connect\nsend the tool's text\nquit 0\n");
    QDir(dir->path()).mkpath(QStringLiteral("racer"));
    const FakeTool racer(dir->filePath(QStringLiteral("racer")), QStringLiteral("racer"),
                         "connect\nsend forged text\nquit 0\n");
    ToolRun::setAcceptPause(20); // a run that traced nothing ends at the next pause's end
    constexpr int rounds = 15;
    for (int round = 0; round < rounds; ++round) {
        ui->clear();
        const quint16 port = freeLoopbackPort();
        QProcess forger;
        StartHook consumer;
        consumer.whenStarted = [&] { forger.start(racer.path(), {QString::number(port)}); };
        const bool received =
            ToolRun(kovaRun(port, tool.path(), {QStringLiteral("learn"), QStringLiteral("x")}),
                    consumer)
                .run();
        // A forger that came too late keeps trying a port no longer listened on: it has
        // nothing left to race.
        forger.kill();
        forger.waitForFinished(-1);
        const QByteArray text = consumer.pieces.join();
        QVERIFY2(!text.contains("forged"), text.constData());
        if (received)
            QCOMPARE(text, QByteArray("the tool's text"));
        else
            QCOMPARE(ui->texts(),
                     QStringList{ToolConnectionScreen::untracedText(QStringLiteral("KOVA"))});
    }
}

// A tool that resets the connection after its text: the text arrives whole, then the run ends
// as on a close. The reset comes once the run has taken the connection: one reset before can
// no longer be traced to the tool.
void TestToolRun::resetEndsRunLikeClose()
{
    const FakeTool tool(dir->path(), QStringLiteral("kova.exe"),
                        "connect\nsendrepeat 2500 x\nsend end\nawait taken\nreset\n");
    struct : RecordingConsumer
    {
        void onPiece(const QByteArray &piece) override
        {
            RecordingConsumer::onPiece(piece);
            if (pieces.size() == 1)
                writeTestFile(QDir(directory).filePath(QStringLiteral("taken")), {});
        }
        QString directory;
    } consumer;
    consumer.directory = dir->path();

    QVERIFY(ToolRun(kovaRun(freeLoopbackPort(), tool.path(), {"learn", "x"}), consumer).run());

    QVERIFY(consumer.pieces.size() >= 4);
    QVERIFY(consumer.pieces.last().isEmpty());
    QCOMPARE(consumer.pieces.join(), QByteArray(2500, 'x') + "end");
    QCOMPARE(consumer.steps.last(), QStringLiteral("end"));
    QVERIFY(ui->messages.isEmpty());
}

void TestToolRun::neverConnects_data()
{
    QTest::addColumn<QString>("shortName");
    QTest::addColumn<QString>("toolName");
    QTest::newRow("KOVA") << "kova"
                          << "KOVA";
    QTest::newRow("PELTRIX") << "peltrix"
                             << "PELTRIX";
}

void TestToolRun::neverConnects()
{
    QFETCH(QString, shortName);
    QFETCH(QString, toolName);
    const FakeTool tool(dir->path(), shortName + QStringLiteral(".exe"), "exit 0\n");
    // With 20 ms the eleven pauses take about 220 ms; with the pause from init() they would take
    // 11 seconds for each row.
    ToolRun::setAcceptPause(20);
    ToolRun::Invocation parameters =
        shortName == QLatin1String("kova")
            ? kovaRun(freeLoopbackPort(), tool.path(), {"learn", "x"})
            : preprocessorLink.invocation(freeLoopbackPort(), tool.path(), {"help"},
                                          ToolRun::Reporting::Full);
    RecordingConsumer consumer;
    PaneSampler sampler(*bar);
    PaneLog panes(*bar);
    // Takes the bar's place at the monitor but passes the writes on, so the sampler and the check
    // of the final pane text still see them.
    taskMonitor.attachPanes(&panes);
    QElapsedTimer waited;
    waited.start();

    const bool receiving = ToolRun(parameters, consumer).run();

    const qint64 elapsed = waited.elapsed();
    QVERIFY(!receiving);
    // The consumer is told of the end even though no connection came, but it gets no piece, not
    // even an empty one.
    QCOMPARE(consumer.steps, (QStringList{"started", "end"}));
    QVERIFY(sampler.seen.contains(QStringLiteral("Waiting for incoming data...")));
    // One attempt at once, then eleven after a pause each, each announced.
    QCOMPARE(panes.count(TaskPanes::MessagePane, QStringLiteral("Waiting for incoming data...")),
             11);
    QVERIFY2(elapsed >= 11 * ToolRun::acceptPause(), qPrintable(QString::number(elapsed)));
    QCOMPARE(bar->paneText(TaskStatusBar::MessagePane), QStringLiteral("Execution aborted"));
    QCOMPARE(ui->texts(), QStringList{QStringLiteral("Data not received.\nPlease, verify that %1 "
                                                     "port number and path are correct.")
                                          .arg(toolName)});
    QCOMPARE(ui->messages.first().caption, QStringLiteral("Error message"));
    QCOMPARE(ui->messages.first().icon, Ui::Icon::Error);
}

void TestToolRun::versionQueryWithSilentTool()
{
    const FakeTool tool(dir->path(), QStringLiteral("kova.exe"), "exit 0\n");
    ToolRun::setAcceptPause(20);
    sessionSettings.kovaPath = tool.path();
    sessionSettings.kovaPort = freeLoopbackPort();
    // A version from before, to show that a query without an answer empties the setting and does
    // not leave the old text standing.
    sessionSettings.kovaVersion = QStringLiteral("old");

    engineLink.queryVersion();

    QVERIFY(sessionSettings.kovaVersion.isEmpty());
    QVERIFY(ui->messages.isEmpty());
    // A version query that fails goes back to the idle text and shows no box, unlike the full run
    // in neverConnects(), which ends with "Execution aborted" and an error box.
    QCOMPARE(bar->paneText(TaskStatusBar::MessagePane), QStringLiteral("For Help, press F1"));
}

void TestToolRun::programCannotStart_data()
{
    // The enum travels as an int, a type the test table can hold as it is, and is cast back in the
    // test.
    QTest::addColumn<int>("reporting");
    QTest::addColumn<bool>("reported");
    QTest::newRow("full") << int(ToolRun::Reporting::Full) << true;
    QTest::newRow("errors") << int(ToolRun::Reporting::Errors) << true;
    QTest::newRow("none") << int(ToolRun::Reporting::None) << false;
}

// No fake tool is made here, so there is no file at the path and the start fails. The consumer
// then gets the end without a start, and the reporting level decides only whether the box appears,
// not the result.
void TestToolRun::programCannotStart()
{
    QFETCH(int, reporting);
    QFETCH(bool, reported);
    RecordingConsumer consumer;

    const bool receiving = ToolRun(kovaRun(freeLoopbackPort(), dir->filePath("kova.exe"),
                                           {"version"}, ToolRun::Reporting(reporting)),
                                   consumer)
                               .run();

    QVERIFY(!receiving);
    QCOMPARE(consumer.steps, QStringList{"end"});
    QCOMPARE(ui->texts(),
             reported ? QStringList{"An error was occurred when launching the program execution"}
                      : QStringList());
}

void TestToolRun::portInUse_data()
{
    QTest::addColumn<int>("reporting");
    QTest::addColumn<bool>("reported");
    QTest::newRow("full") << int(ToolRun::Reporting::Full) << true;
    QTest::newRow("errors") << int(ToolRun::Reporting::Errors) << true;
    QTest::newRow("none") << int(ToolRun::Reporting::None) << false;
}

// Another program listens on the port, perhaps another Ondrel: a tool started now would
// connect to it, so none is started, and the user is told why.
void TestToolRun::portInUse()
{
    QFETCH(int, reporting);
    QFETCH(bool, reported);
    QTcpServer occupant;
    // Port 0 lets the system pick a free port, which is then read back with serverPort().
    QVERIFY(occupant.listen(QHostAddress::LocalHost, 0));
    const FakeTool tool(dir->path(), QStringLiteral("kova.exe"), "exit 0\n");
    RecordingConsumer consumer;

    const bool receiving = ToolRun(kovaRun(occupant.serverPort(), tool.path(), {"version"},
                                           ToolRun::Reporting(reporting)),
                                   consumer)
                               .run();

    QVERIFY(!receiving);
    // The fake tool leaves a record when it runs, so the lack of one is the sign that it was not
    // started.
    QVERIFY(!tool.hasRecord());
    QCOMPARE(consumer.steps, QStringList{"end"});
    QVERIFY(!occupant.hasPendingConnections());
    // One failure brings three boxes, in this order, and the last names the port. With
    // Reporting::None there are none, but run() still returns false.
    const QStringList expected{
        "An error was occurred while creating the server socket",
        "An error was occurred while attempt\nto set the server socket in listen mode",
        QStringLiteral("Port %1 is in use by another program, perhaps another Ondrel.\nChoose "
                       "another port in Settings.")
            .arg(occupant.serverPort())};
    QCOMPARE(ui->texts(), reported ? expected : QStringList());
}

// Another local program connects first, and keeps its end open or has closed it at once: it
// is closed unread, and the text of the tool that the run started arrives whole.
void TestToolRun::foreignConnectionClosedUnread_data()
{
    QTest::addColumn<bool>("closesAtOnce");
    QTest::newRow("kept open") << false;
    QTest::newRow("closed at once") << true;
}

void TestToolRun::foreignConnectionClosedUnread()
{
    QFETCH(bool, closesAtOnce);
    // The tool waits for the file "go" before it connects, which makes sure that the other
    // program's connection is the first one the run meets.
    const FakeTool tool(dir->path(), QStringLiteral("kova.exe"),
                        "await go\nconnect\nsendrepeat 3000 t\nsend end\nclose\n");
    const quint16 port = freeLoopbackPort();
    QTcpSocket intruder;
    StartHook consumer;
    // The tool connects only once the intruder has been seen to: closed by the run, or closed
    // by itself.
    const auto letToolConnect = [this] {
        // Creating the file is enough to release the tool; nothing is written to it.
        QFile go(dir->filePath(QStringLiteral("go")));
        QVERIFY(go.open(QIODevice::WriteOnly));
    };
    connect(&intruder, &QTcpSocket::connected, this, [&] {
        // Sent in both rows, so that a run which read from this connection would show the text
        // among its pieces.
        intruder.write("intruder's text");
        if (closesAtOnce) {
            // Pushes the text out before the close, so that the run meets a connection that has
            // data waiting and is already closed at the other end.
            intruder.flush();
            intruder.disconnectFromHost();
            letToolConnect();
        }
    });
    // In the row that stays open, this signal means that the run has closed the connection, and
    // only then may the tool connect. In the other row the tool was released above.
    connect(&intruder, &QTcpSocket::disconnected, this, [&] {
        if (!closesAtOnce)
            letToolConnect();
    });
    // The run is listening by the time it announces its start. The connection is completed later,
    // by the events handled while the run waits.
    consumer.whenStarted = [&] { intruder.connectToHost(QHostAddress::LocalHost, port); };

    QVERIFY(ToolRun(kovaRun(port, tool.path(), {"learn", "x"}), consumer).run());

    QCOMPARE(consumer.pieces.join(), QByteArray(3000, 't') + "end");
    QVERIFY(ui->messages.isEmpty());
    if (!closesAtOnce)
        QCOMPARE(intruder.state(), QAbstractSocket::UnconnectedState);
}

// Stop while the tool sends nothing, connected or not yet: the tool is asked to end, killed
// when it ignores that, and the run ends as on the tool's close, with the text so far.
void TestToolRun::stopEndsTheTool_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("ignoresTerm");
    QTest::newRow("receiving") << true << false;
    QTest::newRow("receiving, TERM ignored") << true << true;
    QTest::newRow("not yet connected") << false << false;
}

void TestToolRun::stopEndsTheTool()
{
    QFETCH(bool, connected);
    QFETCH(bool, ignoresTerm);
    // A connected tool sends "working" and then holds; the other waits for a file that this test
    // does not create. "late" is sent after that point, so it would show up only if the tool
    // outlived the stop.
    const FakeTool tool(dir->path(), QStringLiteral("kova.exe"),
                        QByteArray(ignoresTerm ? "ignoreterm\n" : "") +
                            (connected ? "connect\nsend working\nhold 120000\n" : "await never\n") +
                            "send late\nclose\n");
    RecordingConsumer consumer;
    // Once the tool has said where it stands: sent its text, or recorded its start.
    QTimer stopOnText;
    // Checked every 10 ms from the event loop that the run keeps turning. Stopping any earlier
    // could catch the tool before it has reached the state the row is about.
    connect(&stopOnText, &QTimer::timeout, this, [&] {
        if (connected ? consumer.pieces.contains("working") : tool.hasRecord())
            ToolRun::stopTool();
    });
    stopOnText.start(10);
    PaneSampler sampler(*bar);

    const bool receiving =
        ToolRun(kovaRun(freeLoopbackPort(), tool.path(), {"learn", "x"}), consumer).run();

    // The result says whether the tool had connected, not whether it was stopped: a stop while
    // receiving still counts as a received run.
    QCOMPARE(receiving, connected);
    QVERIFY(tool.processId() > 0);
    QVERIFY(StartedProcess::find(tool.processId()).isEmpty()); // gone when the run has ended
    QCOMPARE(consumer.steps.last(), QStringLiteral("end"));
    QCOMPARE(consumer.pieces.join(), connected ? QByteArray("working") : QByteArray());
    QVERIFY(ui->messages.isEmpty());
    // A stop by the user is not shown as a failure, in contrast to a tool that never connects.
    QVERIFY(!sampler.seen.contains(QStringLiteral("Execution aborted")));
    QVERIFY(!ToolRun::isActive());
}

void TestToolRun::listensOnLoopbackOnlyWithBacklogOf5()
{
    const FakeTool tool(dir->path(), QStringLiteral("kova.exe"), connectAndClose);
    const quint16 port = freeLoopbackPort();
    StartHook consumer;
    QString address;
    int backlog = 0;
    // The socket is looked up from inside the run, while it is listening; the results are compared
    // after run() has returned.
    consumer.whenStarted = [&] {
        address = listeningAddress(port);
        backlog = listenBacklog(port);
    };

    ToolRun(kovaRun(port, tool.path(), {"version"}), consumer).run();

    // The kernel prints the address as a number in the machine's byte order, so on a little-endian
    // machine the bytes 7F 00 00 01 read backwards.
    QCOMPARE(address, QStringLiteral("0100007F")); // 127.0.0.1
    QCOMPARE(backlog, 5);
}

void TestToolRun::informationRunAnnouncesOtherPort_data()
{
    QTest::addColumn<bool>("defaultPort");
    QTest::newRow("2702") << true;
    QTest::newRow("other port") << false;
}

void TestToolRun::informationRunAnnouncesOtherPort()
{
    QFETCH(bool, defaultPort);
    const FakeTool tool(dir->path(), QStringLiteral("kova.exe"), connectAndClose);
    sessionSettings.kovaPath = tool.path();
    sessionSettings.kovaPort = defaultPort ? 2702 : freeLoopbackPort();
    // Starts as true, so the check below passes only if the box was really shown and its callback
    // found no record of the tool.
    bool startedBeforeBox = true;
    ui->onMessage = [&](const ScriptedUi::Message &) { startedBeforeBox = tool.hasRecord(); };
    QWidget owner;

    engineLink.showInformation(&owner);

    if (defaultPort) {
        QVERIFY(ui->messages.isEmpty());
    } else {
        QCOMPARE(ui->texts(), QStringList{QString::number(sessionSettings.kovaPort)});
        QCOMPARE(ui->messages.first().caption, QStringLiteral("Port Number"));
        QCOMPARE(ui->messages.first().icon, Ui::Icon::None);
        QCOMPARE(ui->messages.first().owner, &owner);
        QVERIFY(!startedBeforeBox);
    }
    QCOMPARE(tool.arguments().last(), QStringLiteral("info"));
    QCOMPARE(bar->paneText(TaskStatusBar::MessagePane), QString());

    // The tool writes its record only some time after its start, so the order is seen from
    // the run's own steps: the box comes before the start.
    ui->clear();
    RecordingConsumer consumer;
    // The box enters the consumer's own step list, which puts it in order with the run's calls.
    // This replaces the callback set above.
    ui->onMessage = [&](const ScriptedUi::Message &) { consumer.steps << QStringLiteral("box"); };
    ToolRun::Invocation parameters =
        kovaRun(sessionSettings.kovaPort, tool.path(), {QStringLiteral("info")});
    // Set by hand because this part calls ToolRun directly and not through showInformation().
    parameters.announcePort = true;
    ToolRun(parameters, consumer).run();
    const QStringList steps{"started", "piece", "end"};
    // On another port the list is box, started, piece, end; on 2702 there is no box.
    QCOMPARE(consumer.steps, defaultPort ? steps : QStringList{"box"} + steps);
}

void TestToolRun::versionAndSettingsTest()
{
    // The version is sent in two parts, and the blank after KOVA belongs to the first. The result
    // must be "KOVA 9.1" however the text is cut into pieces.
    const FakeTool kova(dir->path(), QStringLiteral("kova.exe"),
                        "connect\nsend KOVA \nsend 9.1\nclose\n");
    const FakeTool peltrix(dir->path(), QStringLiteral("peltrix.exe"),
                           "connect\nsend PELTRIX 3\nclose\n");
    sessionSettings.kovaPath = kova.path();
    sessionSettings.kovaPort = freeLoopbackPort();
    sessionSettings.peltrixPath = peltrix.path();
    sessionSettings.peltrixPort = freeLoopbackPort();

    engineLink.queryVersion();
    preprocessorLink.queryVersion();
    QCOMPARE(sessionSettings.kovaVersion, QStringLiteral("KOVA 9.1"));
    QCOMPARE(sessionSettings.peltrixVersion, QStringLiteral("PELTRIX 3"));

    const quint16 port = freeLoopbackPort();
    // testSettings() takes the port and path as arguments and returns the version, where
    // queryVersion() reads and writes the session settings. Both tools are tested on the same
    // port, so the first run must have given it up before the second starts.
    QCOMPARE(engineLink.testSettings(port, kova.path()), QStringLiteral("KOVA 9.1"));
    QCOMPARE(kova.arguments(), (QStringList{"server", QString::number(port), "version"}));
    QCOMPARE(preprocessorLink.testSettings(port, peltrix.path()), QStringLiteral("PELTRIX 3"));
    QCOMPARE(peltrix.arguments(), (QStringList{"server", QString::number(port), "version"}));
    QVERIFY(ui->messages.isEmpty());
}

// The main function has to create an application object that supports widgets, because the tests
// make a QWidget. The moc file is included below since the Q_OBJECT class is defined in a source
// file and not in a header.
QTEST_MAIN(TestToolRun)
#include "tst_toolrun.moc"
