#pragma once

#include "ToolRun.h"

#include <QString>

class QWidget;

// The runs of the KOVA learner engine.
class EngineLink
{
public:
    virtual ~EngineLink() = default;

    // Stores the text KOVA sends in the session's KOVA version text; reports nothing.
    void queryVersion();
    // Asks the KOVA under test for its version; the empty text when nothing arrived.
    QString testSettings(qint32 port, const QString &path);
    // Shows KOVA's information text in the output view; messages are owned by owner.
    void showInformation(QWidget *owner);
    void runLearning();
    void runTesting();
    bool checkLearning() const;
    bool checkTesting() const;

    static ToolRun::Parameters parameters(qint32 port, const QString &path,
                                          const QStringList &commandPart,
                                          ToolRun::Reporting reporting);
};

extern EngineLink engineLink;
