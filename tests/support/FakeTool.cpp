/*
 * Installs a copy of the fake tool for a test and exchanges files with it. The script goes out in
 * a .script file beside the program, and what the tool noted about its last start comes back from
 * a .record file, read afresh on each call.
 */
#include "support/FakeTool.h"

#include "platform/FileName.h"

#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>

namespace {

// Without a record the object is empty, so the callers return an empty list, an empty string or 0.
QJsonObject readRecord(const QString &programPath)
{
    QFile file(programPath + QStringLiteral(".record"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

FakeTool::FakeTool(const QString &directory, const QString &fileName, const QByteArray &script)
    : programPath(directory + QLatin1Char('/') + fileName)
{
    // QFile::copy does not overwrite, so an earlier copy has to go first.
    QFile::remove(programPath);
    if (!QFile::copy(QStringLiteral(FAKE_TOOL_PATH), programPath))
        qFatal("Cannot install the fake tool at %s", qPrintable(programPath));
    QFile::setPermissions(programPath, QFile::permissions(programPath) | QFile::ExeUser);
    // A null script writes no file and leaves the tool to its built-in default, while an empty one
    // that is not null is written.
    if (!script.isNull())
        setScript(script);
}

void FakeTool::setScript(const QByteArray &script) const
{
    QFile file(programPath + QStringLiteral(".script"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("Cannot write the fake tool's script");
    file.write(script);
}

bool FakeTool::hasRecord() const
{
    return QFile::exists(programPath + QStringLiteral(".record"));
}

QStringList FakeTool::arguments() const
{
    QStringList list;
    // Arguments are stored as hex of their bytes, so names that are not UTF-8 survive the JSON.
    for (const QJsonValue &value : readRecord(programPath)[QStringLiteral("arguments")].toArray())
        list << FileName::fromNative(QByteArray::fromHex(value.toString().toLatin1()));
    return list;
}

QString FakeTool::workingDirectory() const
{
    return FileName::fromNative(QByteArray::fromHex(
        readRecord(programPath)[QStringLiteral("workingDirectory")].toString().toLatin1()));
}

qint64 FakeTool::processId() const
{
    return readRecord(programPath)[QStringLiteral("processId")].toInteger();
}

void FakeTool::clearRecord() const
{
    QFile::remove(programPath + QStringLiteral(".record"));
}

quint16 freeLoopbackPort()
{
    // Port 0 lets the system choose; the server closes on return, which releases the port for the
    // caller.
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        qFatal("No free port");
    return server.serverPort();
}
