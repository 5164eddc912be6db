#pragma once

#include <QMap>
#include <QString>

// A run's progress as text, for the command line and the Experiment window, apart from where
// it is written.
namespace ProgressText {

// "[#########...........]  45/120 units, 2 failed, 0:32": a bar of `width` cells.
// counts (stateCounts) follow the units when there are any.
QString bar(int ended, int total, int failed, qint64 elapsedSeconds, int width = 30,
            const QString &counts = {});
// On a cluster, how many units run and wait, from their states: "2 running, 96 pending";
// empty when the executor says nothing of them.
QString stateCounts(const QMap<int, QString> &unitStates);
// Why units wait on a cluster, from their states ("pending (Resources)"): "Waiting on the
// cluster: 3 units pending (Resources), 1 pending (Priority); 2 running, 5 done". Empty when no
// unit waits for a reason the cluster gave.
QString pendingSummary(const QMap<int, QString> &unitStates);
// The reasons the summary names, so that it is said again only when they change, not with
// every unit that starts.
QString pendingReasons(const QMap<int, QString> &unitStates);
// "1:02:03" or "2:05": hours only when there are any.
QString duration(qint64 seconds);

} // namespace ProgressText
