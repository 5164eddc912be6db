#pragma once

#include "toollink/ToolRun.h"

#include <QString>
#include <QStringList>

class QObject;
class SessionSettings;

// What the runs of one tool share: the tool's names and where the session keeps its path and
// its port. A run of the configured tool is then one line:
//
//     ToolRun(invocation({QStringLiteral("kfold"), file, QString::number(k)}), consumer).run();
class ToolLink
{
public:
    virtual ~ToolLink() = default;

    const ToolRun::Tool &tool() const { return names; }

    // A run of the tool whose program is at path, reached on port.
    ToolRun::Invocation invocation(qint32 port, const QString &path, const QStringList &commandPart,
                                   ToolRun::Reporting reporting) const;
    // A run of the tool as the session has it configured.
    ToolRun::Invocation invocation(const QStringList &commandPart,
                                   ToolRun::Reporting reporting = ToolRun::Reporting::Full) const;

    // Asks the tool under test for its version; the empty text when nothing arrived.
    QString testSettings(qint32 port, const QString &path) const;

protected:
    ToolLink(ToolRun::Tool tool, qint32 SessionSettings::*port, QString SessionSettings::*path);

    // The configured tool's version text; the run reports nothing.
    QString configuredVersion() const;
    // Empties the output view and shows the tool's text for the command word there,
    // announcing a port other than the default; the run's boxes are owned by owner.
    void showOutput(const QString &commandWord, QObject *owner) const;

private:
    ToolRun::Tool names;
    qint32 SessionSettings::*portSetting;
    QString SessionSettings::*pathSetting;
};
