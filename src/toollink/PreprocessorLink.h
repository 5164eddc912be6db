#pragma once

#include "ToolRun.h"

#include <QString>

// The runs of the PELTRIX pre-processor.
class PreprocessorLink
{
public:
    virtual ~PreprocessorLink() = default;

    // Stores the text PELTRIX sends in the session's PELTRIX version text, also when empty.
    void queryVersion();
    // Asks the PELTRIX under test for its version; the empty text when nothing arrived.
    QString testSettings(qint32 port, const QString &path);

    static ToolRun::Parameters parameters(qint32 port, const QString &path,
                                          const QStringList &commandPart,
                                          ToolRun::Reporting reporting);
};

extern PreprocessorLink preprocessorLink;
