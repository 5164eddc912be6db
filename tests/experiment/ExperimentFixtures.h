#pragma once

#include <QByteArray>
#include <QList>

// What the experiment tests share: fake KOVA's texts and the processes a program started.
namespace ExperimentFixtures {

// The recognition report of the cross-validation fixtures with every object recognised.
QByteArray perfectReport();
// Fake KOVA's script (kovaScript with first before it), under which the units of each
// data file's second variant recognise every object.
QByteArray secondVariantPerfectScript(const QByteArray &first = {});
// The processes that the process has started and not yet seen end.
QList<qint64> childProcesses(qint64 pid);

} // namespace ExperimentFixtures
