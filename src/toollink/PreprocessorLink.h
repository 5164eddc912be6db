#pragma once

#include "toollink/ToolLink.h"

#include <QString>
#include <QStringList>

class QObject;
class ReportViewer;

// The runs of the PELTRIX pre-processor.
//
// The four task runs take base, the data file's name as toolFileArgument gives it. They show
// PELTRIX's text in the output view with the elapsed time, and when PELTRIX has been reached
// they offer the report it leaves beside the data file: stem.nfo after the data information,
// stem.txt after a partition. A partition returns whether PELTRIX was reached; neither the text
// nor the report decides that.
class PreprocessorLink : public ToolLink
{
public:
    PreprocessorLink();

    // Stores the text PELTRIX sends in the session's PELTRIX version text, also when empty.
    void queryVersion();
    // Show PELTRIX's information text or its short guide in the output view; messages are
    // owned by owner.
    void showInformation(QObject *owner);
    void showHelp(QObject *owner);

    void describeData(const QString &base);
    bool partitionKFold(const QString &base, qint32 folds);
    bool partitionLeaveOneOut(const QString &base);
    bool partitionSplit(const QString &base, float rate);

    // The report offered after a run on base: its stem, without the quotes base may carry,
    // followed by extension (".nfo" or ".txt").
    static QString reportName(const QString &base, const QString &extension);
    // The number in fixed-point notation with exactly that many digits after the point.
    static QString formatRate(double number, int decimals);
    static constexpr int rateDecimals = 3;

    // The window side's report viewer, not owned; with none attached, a report asked for is
    // not shown. Detaching one not attached changes nothing.
    void attachReportViewer(ReportViewer *viewer) { reportViewer = viewer; }
    void detachReportViewer(const ReportViewer *viewer);

private:
    // Runs PELTRIX with the command part and, when it was reached, offers the report.
    bool runTask(const QStringList &commandPart, const QString &report);
    void offerReport(const QString &path);

    ReportViewer *reportViewer = nullptr;
};

extern PreprocessorLink preprocessorLink;
