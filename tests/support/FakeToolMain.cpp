// A stand-in tool for the tests. Installed under a tool's file name, it records how it was
// started and then follows the script file that lies beside it (<program>.script).
//
// Script lines (blank lines and lines starting with # are ignored):
//   connect                 connect to 127.0.0.1 on the port of the command line
//   send TEXT               send the bytes of TEXT (escapes \n \r \t \0 \\ \xHH)
//   sendrepeat N TEXT       send TEXT N times in one write
//   wait MS                 sleep
//   allocate MB             take MB megabytes of memory, every page touched, until the end
//   await FILE              go on once FILE exists (beside the program, unless absolute)
//   hold MS                 send nothing until the other end closes, at most MS
//   write FILE TEXT         write TEXT to FILE ({argN} in FILE and TEXT is argument N)
//   reset                   reset the connection instead of closing it
//   close                   end the text, and close once the other end has closed (at most
//                           10 s later), as the bundled tools do
//   linger                  close the sending side and stay until the other end has closed
//   exit CODE               close as above, then exit
//   quit CODE               exit at once; a connection still open closes with the program
//   crash                   close as above, then end by a signal
//   ignoreterm              ignore SIGTERM from now on
//   gather N                wait until N starts of this program are gathered here at once
//                           (exit 5 when they are not within 20 s)
//   if TEXT: LINE           follow LINE only when one of the arguments contains TEXT
// At the end of the script an open connection is closed as by close. Without a script file the
// tool connects, sends "fake tool" and closes.

#include "platform/FileIo.h"
#include "platform/FileName.h"
#include "platform/FileSystem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTcpSocket>
#include <QThread>

#include <QDeadlineTimer>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// How long "linger" waits for the other end at most, so that a forgotten tool ends.
constexpr int lingerLimit = 60000; // ms

QByteArray unescape(const QByteArray &text)
{
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        switch (c) {
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case '0':
            out += '\0';
            break;
        case 'x':
            out += char(text.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
            break;
        default:
            out += c;
        }
    }
    return out;
}

void record(const QStringList &arguments)
{
    // As the bytes the system gave, so that a name that is not UTF-8 is recorded exactly.
    QJsonArray nativeArguments;
    for (const QString &argument : arguments)
        nativeArguments << QString::fromLatin1(FileName::toNative(argument).toHex());
    QJsonObject object;
    object[QStringLiteral("arguments")] = nativeArguments;
    object[QStringLiteral("workingDirectory")] =
        QString::fromLatin1(FileName::toNative(FileSystem::currentDirectory()).toHex());
    object[QStringLiteral("processId")] = qint64(::getpid());
    QSaveFile file(QCoreApplication::applicationFilePath() + QStringLiteral(".record"));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(object).toJson());
        file.commit();
    }
}

quint16 portOf(const QStringList &arguments)
{
    bool ok = false;
    const int port = arguments.size() > 1 ? arguments.at(1).toInt(&ok) : 0;
    return ok ? quint16(port) : quint16(2702);
}

bool connectWithRetries(QTcpSocket &socket, quint16 port)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        if (socket.waitForConnected(1000))
            return true;
        socket.abort();
        QThread::msleep(100);
    }
    return false;
}

void flush(QTcpSocket &socket)
{
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(5000)) {
    }
}

// As the bundled tools close: the text ends, and the connection is held until the front end
// has closed its end, which it checks the sender of while it is held.
void endConnection(QTcpSocket &socket)
{
    flush(socket);
    if (socket.state() == QAbstractSocket::ConnectedState &&
        ::shutdown(int(socket.socketDescriptor()), SHUT_WR) == 0)
        socket.waitForDisconnected(10000);
    socket.abort();
}

QString substituted(QString name, const QStringList &arguments)
{
    for (qsizetype i = 0; i < arguments.size(); ++i)
        name.replace(QStringLiteral("{arg%1}").arg(i), arguments.at(i));
    return name;
}

// The test writes the file when it has seen what the tool sent so far.
bool awaitFile(const QString &name)
{
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    for (int attempt = 0; attempt < 3000; ++attempt) {
        if (QFile::exists(path))
            return true;
        QThread::msleep(10);
    }
    return false;
}

bool gather(int count)
{
    const QString place = QCoreApplication::applicationFilePath() + QStringLiteral(".gather");
    QDir().mkpath(place);
    QFile mark(place + QLatin1Char('/') + QString::number(::getpid()));
    if (!mark.open(QIODevice::WriteOnly))
        return false;
    mark.close();
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        if (QDir(place).entryList(QDir::Files).size() >= count)
            return true;
        QThread::msleep(10);
    }
    return false;
}

// "if TEXT: LINE" is LINE when an argument contains TEXT, otherwise nothing.
QByteArray conditional(const QByteArray &line, const QStringList &arguments)
{
    if (!line.startsWith("if "))
        return line;
    const qsizetype colon = line.indexOf(": ");
    if (colon < 0)
        return {};
    const QString text = QString::fromLocal8Bit(line.mid(3, colon - 3));
    for (const QString &argument : arguments) {
        if (argument.contains(text))
            return line.mid(colon + 2);
    }
    return {};
}

QList<QByteArray> scriptLines()
{
    QFile file(QCoreApplication::applicationFilePath() + QStringLiteral(".script"));
    if (!file.open(QIODevice::ReadOnly))
        return {"connect", "send fake tool", "close"};
    return file.readAll().split('\n');
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << FileName::fromNative(argv[i]);
    record(arguments);

    QTcpSocket socket;
    std::vector<std::vector<char>> held; // what "allocate" took
    for (QByteArray line : scriptLines()) {
        if (line.endsWith('\r'))
            line.chop(1);
        line = conditional(line, arguments);
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const qsizetype blank = line.indexOf(' ');
        const QByteArray command = blank < 0 ? line : line.left(blank);
        const QByteArray rest = blank < 0 ? QByteArray() : line.mid(blank + 1);
        if (command == "connect") {
            if (!connectWithRetries(socket, portOf(arguments)))
                return 3;
        } else if (command == "send") {
            socket.write(unescape(rest));
            flush(socket);
        } else if (command == "sendrepeat") {
            const qsizetype at = rest.indexOf(' ');
            socket.write(unescape(rest.mid(at + 1)).repeated(rest.left(at).toInt()));
            flush(socket);
        } else if (command == "allocate") {
            held.emplace_back(std::size_t(rest.toULong()) << 20, '\x5a');
        } else if (command == "wait") {
            QThread::msleep(rest.toULong());
        } else if (command == "await") {
            if (!awaitFile(QString::fromLocal8Bit(rest)))
                return 4;
        } else if (command == "hold") {
            flush(socket);
            if (socket.state() == QAbstractSocket::ConnectedState)
                socket.waitForDisconnected(rest.toInt());
        } else if (command == "write") {
            const qsizetype at = rest.indexOf(' ');
            const QString name = substituted(FileName::fromNative(rest.left(at)), arguments);
            QByteArray text = at < 0 ? QByteArray() : rest.mid(at + 1);
            if (text.contains("{arg"))
                text = FileName::toNative(substituted(FileName::fromNative(text), arguments));
            FileIo::writeFile(name, unescape(text));
        } else if (command == "reset") {
            flush(socket);
            const linger noLinger{1, 0};
            ::setsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_LINGER, &noLinger,
                         sizeof noLinger);
            socket.abort();
        } else if (command == "close") {
            endConnection(socket);
        } else if (command == "linger") {
            flush(socket);
            ::shutdown(int(socket.socketDescriptor()), SHUT_WR);
            while (socket.state() == QAbstractSocket::ConnectedState &&
                   socket.waitForReadyRead(lingerLimit))
                socket.readAll();
        } else if (command == "exit") {
            endConnection(socket);
            return rest.toInt();
        } else if (command == "quit") {
            return rest.toInt();
        } else if (command == "crash") {
            endConnection(socket);
            std::signal(SIGABRT, SIG_DFL);
            std::abort();
        } else if (command == "ignoreterm") {
            std::signal(SIGTERM, SIG_IGN);
        } else if (command == "gather") {
            if (!gather(rest.toInt()))
                return 5;
        }
    }
    endConnection(socket);
    return 0;
}
