#pragma once

#include "experiment/Experiment.h"
#include "experiment/ExperimentLayout.h"
#include "experiment/ExperimentTools.h"
#include "experiment/ExperimentUnit.h"
#include "experiment/FoldPipeline.h"
#include "experiment/UnitRecord.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

class ToolProcessRun;

// One unit, start to end, on this machine: the repetition's partition when no unit has made
// it yet (the shuffled copy, then PELTRIX), the fold's files with the variant applied, KOVA's
// learning and recognition runs, and the result record. Driven by signals; finished() comes
// exactly once, after the record has been written, or without one when it was cancelled.
class UnitRun : public QObject
{
    Q_OBJECT

public:
    UnitRun(const Experiment &experiment, const ExperimentUnit &unit, const ExperimentTools &tools,
            QObject *parent = nullptr);
    ~UnitRun() override;

    void start();
    // Stops the tool that runs; finished() follows without a record.
    void cancel();
    // The caller writes the record (writeRecord) once finished() has come, or leaves it
    // unwritten: a run in a thread of its own finishes while its caller may be stopping.
    void setRecordDeferred(bool deferred) { recordDeferred = deferred; }
    // Writes the record into the folder; a record that cannot be written makes the unit fail.
    void writeRecord();

    const ExperimentUnit &unit() const { return target; }
    const UnitRecord &record() const { return result; }
    bool wasCancelled() const { return cancelled; }
    // The signal that ended the last tool the unit ran when nothing of this run sent it (a
    // scheduler stopping a job signals every process of it); 0 when the tool ended otherwise.
    int toolSignal() const;
    // Whether the unit's partition has yet to be made; a caller that runs units side by side
    // starts one unit per missing partition at a time.
    static bool needsPartition(const Experiment &experiment, const ExperimentUnit &unit);

signals:
    void toolStarted(qint64 processId);
    // The partition this unit made is in place; units waiting for it may start.
    void partitioned();
    void finished();

private:
    using Step = FoldPipeline::Step;

    void begin();
    void startPartition();
    void onPartitionEnded();
    void startLearning();
    void onLearningEnded();
    void onRecognitionEnded();
    void runTool(Step step, const QStringList &commandPart);
    // Fails the unit unless the step's report is whole; its bytes are then in *report.
    bool reportSucceeded(const QString &reportPath, QByteArray *report);
    void fail(const QString &what, const QByteArray &toolText = {});
    void finish();
    void removeMadePartition();
    QString unitFile(const char *name) const;

    Experiment experiment;
    ExperimentUnit target;
    ExperimentTools tools;
    ExperimentLayout layout;
    UnitRecord result;
    ToolProcessRun *run = nullptr;
    Step step = Step::Partition;
    QElapsedTimer clock;
    QString madePartition; // the partition folder being made under its temporary name
    bool cancelled = false;
    bool ended = false;
    bool recordDeferred = false;
};
