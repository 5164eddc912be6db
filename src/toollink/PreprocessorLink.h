#pragma once

#include "toollink/ToolRun.h"

#include <QString>

class QObject;

// The runs of the PELTRIX pre-processor.
class PreprocessorLink
{
public:
    virtual ~PreprocessorLink() = default;

    // Stores the text PELTRIX sends in the session's PELTRIX version text, also when empty.
    void queryVersion();
    // Asks the PELTRIX under test for its version; the empty text when nothing arrived.
    QString testSettings(qint32 port, const QString &path);
    // Show PELTRIX's information text or its short guide in the output view; messages are
    // owned by owner.
    void showInformation(QObject *owner);
    void showHelp(QObject *owner);

    static ToolRun::Parameters parameters(qint32 port, const QString &path,
                                          const QStringList &commandPart,
                                          ToolRun::Reporting reporting);

private:
    void showOutputRun(const QString &commandWord, QObject *owner);
};

extern PreprocessorLink preprocessorLink;
