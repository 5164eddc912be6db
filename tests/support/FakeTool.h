#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The fake tool installed under a tool's file name in a directory of the test's own.
class FakeTool
{
public:
    // Copies the fake tool program to directory/fileName and gives it the script.
    FakeTool(const QString &directory, const QString &fileName, const QByteArray &script = {});

    QString path() const { return programPath; }
    void setScript(const QByteArray &script) const;

    // How the last start went; both empty until the tool has started.
    bool hasRecord() const;
    QStringList arguments() const;
    QString workingDirectory() const;
    qint64 processId() const;
    void clearRecord() const;

private:
    QString programPath;
};

// A free port on the loopback address, as the system hands it out.
quint16 freeLoopbackPort();
