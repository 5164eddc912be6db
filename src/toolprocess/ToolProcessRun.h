#pragma once

#include "platform/StartedProcess.h"
#include "toollink/ToolRun.h"

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

class NativeCommand;
class QTcpServer;
class QTcpSocket;

// One tool run that does not block: it listens on a free loopback port of its own, starts the
// tool as a child process (so that it can be stopped and its crash seen), accepts the tool's
// connection and receives its text until the tool has closed the connection and exited.
// Everything is driven by signals; finished() is emitted exactly once.
class ToolProcessRun : public QObject
{
    Q_OBJECT

public:
    enum class Outcome {
        Running,
        Completed,     // connected, closed the connection and exited normally
        FailedToStart, // no listening socket, or the program could not be started
        NoConnection,  // exited, or timed out, without connecting
        Crashed,       // ended by a signal
        NoExit,        // closed its connection but did not exit
        Cancelled
    };

    static constexpr int defaultConnectTimeout = 11000; // ms, as the blocking runs wait
    static constexpr qsizetype textTailSize = 4000;
    static constexpr int memorySampleInterval = 200; // ms

    // The tool at programPath is told commandPart after the port of the run's own.
    ToolProcessRun(const ToolRun::Tool &tool, const QString &programPath,
                   const QStringList &commandPart, int connectTimeout, QObject *parent = nullptr);
    ~ToolProcessRun() override;

    void start();
    // Kills the tool; finished() follows once the process has ended.
    void cancel();

    Outcome outcome() const { return result; }
    int exitCode() const { return code; }
    // Whether the tool exited by itself with status 0; false while it runs.
    bool exitedCleanly() const { return processEnded && !crashExit && code == 0; }
    // "exit status 3" or "ended by a signal", for messages about a run that ended.
    QString exitText() const;
    // The largest resident size the tool had, in bytes (0 when it cannot be read): sampled
    // while it runs, and from the children's figures once it has been reaped.
    qint64 peakMemory() const { return peak; }
    // Its resident size now; 0 once it has ended.
    qint64 memoryInUse() const;
    quint16 port() const;
    qint64 processId() const { return pid; }
    QStringList arguments() const { return startArguments; }
    // The last bytes the tool sent on the connection and wrote to its console.
    QByteArray text() const { return received; }
    QByteArray consoleText() const { return console; }
    // What went wrong, in a sentence naming the tool; empty when it completed.
    QString failureText() const;

signals:
    void started();
    void finished();

private:
    void onNewConnection();
    void adopt(QTcpSocket *socket);
    void onReadyRead();
    void onDisconnected();
    void onProcessFinished(int exitCode, QProcess::ExitStatus status);
    void onProcessError(QProcess::ProcessError error);
    void onConnectTimeout();
    void takePendingConnection();
    void finishIfDone();
    void end(Outcome outcome);
    void sampleMemory();
    static void appendTail(QByteArray &tail, const QByteArray &bytes);

    ToolRun::Invocation invocation;
    int connectTimeout;
    QTcpServer *server = nullptr;
    QTcpSocket *connection = nullptr;
    ToolConnectionScreen screen;
    StartedProcess startedTool;
    QProcess *process = nullptr;
    std::shared_ptr<const NativeCommand> command;
    QTimer connectTimer;
    QTimer memoryTimer;
    QStringList startArguments;
    QByteArray received;
    QByteArray console;
    QString startError;
    Outcome result = Outcome::Running;
    Outcome failure = Outcome::Running; // decided before the process has ended
    bool connectionClosed = false;
    bool processEnded = false;
    bool cancelled = false;
    bool timedOut = false;
    bool crashExit = false;
    int code = 0;
    qint64 pid = 0;
    qint64 peak = 0;
    qint64 childPeakAtStart = 0;
};
