#pragma once

#include "experiment/FoldReports.h"
#include "toollink/ToolRun.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class ToolProcessRun;

// The steps of a fold as the cross-validation and the experiment units both run them: PELTRIX
// partitions a copy of the data file, then KOVA learns on a fold's training file and recognises
// its testing file. One place builds the tools' command lines, checks what each run left and
// words why it failed; the callers only sequence the runs and say in their own medium (a window
// of several lines, a record of one) what the tool said.
namespace FoldPipeline {

enum class Step { Partition, Learning, Recognition };

// PELTRIX for the partition, KOVA for the rest.
ToolRun::Tool tool(Step step);
// "partition", "learning", "recognition".
QString stepName(Step step);

// What each tool is told after the port of its run.
QStringList partitionCommand(const QString &dataCopy, int folds);
QStringList learningCommand(const QString &trainingFile);
QStringList recognitionCommand(const QString &testingFile, const QString &ruleFile);

// "<stem>_fold<fold><part>", part being "_train.dat", "_test.dat", "_train.out", "_train.rul"
// or "_test.rec"; stem is the data copy's path without ".dat".
QString foldFile(const QString &stem, int fold, const char *part);

// Why the partition of stem's copy into folds failed, a sentence each for how PELTRIX ended
// and for the fold files it did not write; empty when it exited cleanly and wrote them all.
QStringList partitionFailure(const ToolProcessRun &run, const QString &stem, int folds);
// Why a KOVA run of the step failed: how it ended, or what is wrong with the report it was to
// write; empty when the report is whole, whose bytes are then in *report.
QString reportFailure(const ToolProcessRun &run, const QString &reportPath, Step step,
                      QByteArray *report);
// Empty when the recognition report gives an accuracy.
QString accuracyFailure(const FoldReports::Recognition &recognition, const QString &reportPath);

// What a fold's KOVA run is expected to take at its peak, in bytes, for a data file of this
// size, before any run has shown it; 0 when the size is not known.
qint64 estimatedPeak(qint64 dataFileBytes);

// What the tool said: the text it sent on its connection, else what it wrote to its console.
QByteArray toolText(const ToolProcessRun &run);
// Its last non-blank lines, at most count, trimmed; a line longer than 240 characters loses its
// middle (long paths mostly). A text as long as the run keeps may begin inside a line, which
// is then left out.
QStringList lastWords(const QByteArray &text, int count);
// "KOVA said:" or "PELTRIX said:".
QString saidBy(Step step);

} // namespace FoldPipeline
