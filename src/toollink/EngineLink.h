#pragma once

#include "toollink/ToolLink.h"

#include <QByteArray>
#include <QString>

class QObject;

// The runs of the KOVA learner engine.
class EngineLink : public ToolLink
{
public:
    EngineLink();

    // Stores the text KOVA sends in the session's KOVA version text; reports nothing.
    void queryVersion();
    // Shows KOVA's information text in the output view; messages are owned by owner.
    void showInformation(QObject *owner);
    // KOVA learns from the current data file; the panes follow its text.
    void runLearning();
    // KOVA applies the current rule file to the current data file.
    void runTesting();
    // Whether the training report, or the testing report, ends with its success marker.
    bool checkLearning() const;
    bool checkTesting() const;

    // Whether the report's last 1000 bytes hold the marker. A missing report fails silently;
    // one that cannot be opened or read is reported.
    static bool reportShowsSuccess(const QString &reportName, const QByteArray &marker);
    static constexpr qint64 reportTailSize = 1000;
    // The last lines of a complete training report and of a complete testing report.
    static constexpr char learningEndMarker[] = "End of the learning process";
    static constexpr char recognitionEndMarker[] = "End of recognition process";
};

extern EngineLink engineLink;
