#include "platform/PeerCheck.h"
#include "platform/PeerWatch.h"
#include "platform/StartedProcess.h"
#include "support/FakeTool.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <csignal>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using PeerCheck::Peer;

// The fake tool connects to a server of the test's own and holds the connection open, started
// directly or below a shell, so that the check sees it as the started process or as one of
// its descendants.
class TestPeerCheck : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void connectionFromTheTreeIsItsOwn_data();
    void connectionFromTheTreeIsItsOwn();
    void connectionIsFoundWhileOtherConnectionsComeAndGo();
    void connectionFromAnotherProcessIsNot_data();
    void connectionFromAnotherProcessIsNot();
    void connectionTracedWhileQueued();
    void endedProcessIsNeverSignalled();
    void stopKillsAProcessThatIgnoresTerm();

private:
    // Starts `program arguments`, whose fake tool connects; returns the accepted connection.
    QTcpSocket *startAndAccept(const QString &program, const QStringList &arguments);

    QTemporaryDir *dir = nullptr;
    FakeTool *tool = nullptr;
    QTcpServer *server = nullptr;
    QProcess *child = nullptr;
};

void TestPeerCheck::init()
{
    dir = new QTemporaryDir;
    tool = new FakeTool(dir->path(), QStringLiteral("kova.exe"), "connect\nhold 60000\n");
    server = new QTcpServer;
    // Without a port number the system picks a free one; the tests pass it on from serverPort().
    QVERIFY(server->listen(QHostAddress::LocalHost));
    child = new QProcess;
}

void TestPeerCheck::cleanup()
{
    child->kill();
    // Waits until the killed child is gone, before its QProcess and the directory holding its
    // program are deleted.
    child->waitForFinished();
    delete child;
    delete server;
    delete tool;
    delete dir;
}

// Gives null when the program does not start or no connection arrives within 30 seconds, so
// callers check the result first. The socket belongs to the server and is deleted with it.
QTcpSocket *TestPeerCheck::startAndAccept(const QString &program, const QStringList &arguments)
{
    child->start(program, arguments);
    if (!child->waitForStarted() || !server->waitForNewConnection(30000))
        return nullptr;
    return server->nextPendingConnection();
}

void TestPeerCheck::connectionFromTheTreeIsItsOwn_data()
{
    QTest::addColumn<bool>("belowAShell");
    QTest::newRow("the started process") << false;
    QTest::newRow("a descendant") << true;
}

void TestPeerCheck::connectionFromTheTreeIsItsOwn()
{
    QFETCH(bool, belowAShell);
    // Below the shell, the tool's path becomes $0 and these two arguments become "$@".
    const QStringList toolArguments{QStringLiteral("server"),
                                    QString::number(server->serverPort())};
    // The shell runs the tool as its child and waits for it.
    QTcpSocket *connection =
        belowAShell
            ? startAndAccept(QStringLiteral("/bin/sh"),
                             QStringList{QStringLiteral("-c"),
                                         QStringLiteral("\"$0\" \"$@\"; true"), tool->path()} +
                                 toolArguments)
            : startAndAccept(tool->path(), toolArguments);
    QVERIFY(connection);
    const StartedProcess process = StartedProcess::find(child->processId());
    QVERIFY(process.isRunning());
    // Below a shell the tree holds the shell and the tool. The "; true" after the tool keeps the
    // shell from running its last command in its own place, which would leave one process.
    QCOMPARE(process.processTree().size(), belowAShell ? 2 : 1);
    QCOMPARE(PeerCheck::peerOf(connection->socketDescriptor(), process), Peer::ProcessTree);
}

// On a busy machine the table of connections changes while it is read; the tool's connection
// is still found every time.
void TestPeerCheck::connectionIsFoundWhileOtherConnectionsComeAndGo()
{
    QTcpSocket *connection = startAndAccept(
        tool->path(), {QStringLiteral("server"), QString::number(server->serverPort())});
    QVERIFY(connection);
    const StartedProcess process = StartedProcess::find(child->processId());

    // Connections to a listener of its own, made and closed as fast as they go.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    QVERIFY(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);
    QVERIFY(::listen(listener, 128) == 0);
    QVERIFY(::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &size) == 0);
    std::atomic<bool> churning = true;
    std::thread churn([&] {
        while (churning) {
            const int out = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (::connect(out, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
                const int in = ::accept(listener, nullptr, nullptr);
                ::close(in);
            }
            ::close(out);
        }
    });
    int missed = 0;
    for (int look = 0; look < 300; ++look)
        missed += PeerCheck::peerOf(connection->socketDescriptor(), process) != Peer::ProcessTree;
    churning = false;
    churn.join();
    ::close(listener);
    QCOMPARE(missed, 0);
}

// This test program connects beside the tool, and keeps its end open or resets it at once.
void TestPeerCheck::connectionFromAnotherProcessIsNot_data()
{
    QTest::addColumn<bool>("closedAtOnce");
    QTest::newRow("kept open") << false;
    QTest::newRow("closed at once: no owner") << true;
}

void TestPeerCheck::connectionFromAnotherProcessIsNot()
{
    QFETCH(bool, closedAtOnce);
    QTcpSocket *toolConnection =
        startAndAccept(tool->path(), {"server", QString::number(server->serverPort())});
    QVERIFY(toolConnection);
    const StartedProcess process = StartedProcess::find(child->processId());

    QTcpSocket other;
    other.connectToHost(QHostAddress::LocalHost, server->serverPort());
    QVERIFY(other.waitForConnected());
    QVERIFY(server->waitForNewConnection(30000));
    QTcpSocket *foreign = server->nextPendingConnection();
    if (closedAtOnce)
        other.abort();
    QCOMPARE(PeerCheck::peerOf(foreign->socketDescriptor(), process),
             closedAtOnce ? Peer::Unowned : Peer::Other);
    QCOMPARE(PeerCheck::peerOf(toolConnection->socketDescriptor(), process), Peer::ProcessTree);
}

// The watch sees whose each connection is while it waits to be accepted; once both senders
// have closed their ends, what it saw still tells the tool's from the other process's.
void TestPeerCheck::connectionTracedWhileQueued()
{
    tool->setScript("connect\nsend text\nawait go\nquit 0\n");
    // The test's own event loop must not accept the connections before the watch has seen
    // them queued.
    server->pauseAccepting();
    child->start(tool->path(), {QStringLiteral("server"), QString::number(server->serverPort())});
    QVERIFY(child->waitForStarted());
    const StartedProcess process = StartedProcess::find(child->processId());
    PeerWatch watch(server->socketDescriptor(), process);
    QTRY_COMPARE_WITH_TIMEOUT(watch.tracedCount(), 1, 30000);

    QTcpSocket other;
    other.connectToHost(QHostAddress::LocalHost, server->serverPort());
    QVERIFY(other.waitForConnected());
    QTRY_COMPARE_WITH_TIMEOUT(watch.tracedCount(), 2, 30000);
    const quint16 otherPort = other.localPort();
    other.disconnectFromHost();
    writeTestFile(QFileInfo(tool->path()).dir().filePath(QStringLiteral("go")), {});
    QVERIFY(child->waitForFinished());

    QList<Peer> found;
    for (int i = 0; i < 2; ++i) {
        QVERIFY(server->hasPendingConnections() || server->waitForNewConnection(30000));
        QTcpSocket *accepted = server->nextPendingConnection();
        QCOMPARE(PeerCheck::peerOf(accepted->socketDescriptor(), process), Peer::Unowned);
        const Peer traced = watch.tracedPeer(accepted->socketDescriptor());
        QCOMPARE(traced, accepted->peerPort() == otherPort ? Peer::Other : Peer::ProcessTree);
        // What was seen is told once.
        QCOMPARE(watch.tracedPeer(accepted->socketDescriptor()), Peer::Unowned);
        found << traced;
    }
    QCOMPARE(found.count(Peer::ProcessTree), 1);
}

void TestPeerCheck::endedProcessIsNeverSignalled()
{
    child->start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("read x")});
    QVERIFY(child->waitForStarted());
    const StartedProcess process = StartedProcess::find(child->processId());
    QVERIFY(process.isRunning());
    // The shell waits in "read x"; closing its input ends the read and with it the shell.
    child->closeWriteChannel();
    QVERIFY(child->waitForFinished());
    QVERIFY(!process.isRunning());
    // The object was found while the process ran. Afterwards the system may give the same id to
    // another process, so the signal must be refused.
    QVERIFY(!process.sendSignal(SIGTERM));
    QVERIFY(process.processTree().isEmpty());
    // QProcess reports the id 0 once its child has finished, and that must find nothing.
    QVERIFY(StartedProcess::find(child->processId()).isEmpty());
}

void TestPeerCheck::stopKillsAProcessThatIgnoresTerm()
{
    // The shell says "ready" once it ignores TERM, so the signal cannot arrive before that.
    child->start(QStringLiteral("/bin/sh"),
                 {QStringLiteral("-c"), QStringLiteral("trap '' TERM; echo ready; read x")});
    QVERIFY(child->waitForReadyRead());
    const StartedProcess process = StartedProcess::find(child->processId());
    // The shell ignores TERM and its input stays open, so it ends only if stop() goes on to a
    // signal that cannot be ignored.
    process.stop(100);
    QTRY_VERIFY_WITH_TIMEOUT(child->state() == QProcess::NotRunning, 30000);
    // On Unix this status means that a signal ended the process, not an exit of its own.
    QCOMPARE(child->exitStatus(), QProcess::CrashExit);
    QVERIFY(!process.isRunning());
}

QTEST_GUILESS_MAIN(TestPeerCheck)
#include "tst_peercheck.moc"
