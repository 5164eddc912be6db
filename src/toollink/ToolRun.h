#pragma once

#include <QString>
#include <QStringList>

class QTcpServer;
class QTcpSocket;
class QObject;
class ToolRunConsumer;

// The one sequence by which every tool run listens on the tool's port, starts the tool,
// accepts its connection and receives its text until the tool closes the connection.
class ToolRun
{
public:
    enum class Reporting { None, Errors, Full };

    // The names that tell one tool from the other.
    struct Tool
    {
        QString programFileName; // "kova.exe": where the tool's directory ends in the path
        QString shortName;       // "kova": the first element of the argument vector
        QString name;            // "KOVA": named by the time-out message
    };

    // One run to make: the tool, where its program is, its port, what it is told and how the
    // run's failures are reported.
    struct Invocation
    {
        Tool tool;
        qint32 port = 0;
        QString programPath;
        QStringList commandPart; // the command word and its file arguments
        Reporting reporting = Reporting::None;
        QObject *messageOwner = nullptr; // owns the run's boxes; null for none
        bool announcePort = false;       // the "Port Number" box of the information runs
    };

    static constexpr int acceptRetries = 11;
    static constexpr int maxPieceSize = 999;

    ToolRun(const Invocation &invocation, ToolRunConsumer &consumer);
    ~ToolRun();
    ToolRun(const ToolRun &) = delete;
    ToolRun &operator=(const ToolRun &) = delete;

    // Returns whether the run reached the receiving of text.
    bool run();

    static QStringList argumentVector(const Invocation &invocation);
    static QString toolDirectory(const QString &programPath, const QString &programFileName);

    // The pause between two accept attempts, 1000 ms unless a test shortens it.
    static int acceptPause();
    static void setAcceptPause(int milliseconds);

    // True while a run lasts: the main window must not close then.
    static bool isActive();

private:
    enum class Accept { Connected, WouldBlock, OtherError };

    void listen();
    bool start();
    Accept tryAccept();
    bool accept();
    void receiveAll();
    qint64 receive(char *buffer, qint64 size);
    void waitForSocket();
    void pause();
    void showError(const QString &text);

    Invocation invocation;
    ToolRunConsumer &consumer;
    QTcpServer *server = nullptr;
    QTcpSocket *connection = nullptr;
};
