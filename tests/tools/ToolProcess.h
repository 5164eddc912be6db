#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Runs a stand-in tool against a real listening socket on 127.0.0.1 and collects what it
// sends, piece by piece, until it closes the connection and exits.
struct ToolOutcome
{
    bool connected = false;
    QByteArray text;
    QList<QByteArray> pieces;
    QByteArray errorOutput;
    int exitCode = -1;
    bool crashed = false;
};

class ToolProcess
{
public:
    // Listens on a free port and passes it after "server".
    static ToolOutcome run(const QString &program, const QStringList &command,
                           const QString &workingDirectory = {});
    // Passes `arguments` exactly (no port inserted) and listens on `port`; port 0 means not
    // listening at all.
    static ToolOutcome runWithArguments(const QString &program, const QStringList &arguments,
                                        quint16 port, const QString &workingDirectory = {});
};
