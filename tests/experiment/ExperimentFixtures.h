#pragma once

#include "experiment/Experiment.h"
#include "experiment/ExperimentTools.h"
#include "support/FakeTool.h"

#include <QByteArray>
#include <QList>
#include <QString>

// What the experiment tests share: fake KOVA's texts and the processes a program started.
namespace ExperimentFixtures {

// The recognition report of the cross-validation fixtures with every object recognised.
QByteArray perfectReport();
// Fake KOVA's script (kovaScript with first before it), under which the units of each
// data file's second variant recognise every object.
QByteArray secondVariantPerfectScript(const QByteArray &first = {});
// Two data files of three objects, a.dat and b.dat, written into the folder, under the variants
// "five" (the file's maxstar(5).) and "ten" (maxstar(10).), two repetitions of three folds;
// the results go to folder/results.
Experiment smallExperiment(const QString &folder);
// Fake KOVA (under kovaScript) and PELTRIX (making folds folds) in folder/tools, and the
// tools an experiment's units run with them.
struct FakeUnitTools
{
    FakeUnitTools(const QString &folder, const QByteArray &kovaScript, int folds);

    FakeTool kova;
    FakeTool peltrix;
    ExperimentTools tools;
};
// The processes that the process has started and not yet seen end.
QList<qint64> childProcesses(qint64 pid);

} // namespace ExperimentFixtures
