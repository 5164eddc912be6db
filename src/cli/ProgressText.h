#pragma once

#include <QMap>
#include <QString>

// The command line's progress as text, apart from where it is written.
namespace ProgressText {

// "[#########...........]  45/120 units, 2 failed, 0:32": a bar of `width` cells.
QString bar(int ended, int total, int failed, qint64 elapsedSeconds, int width = 30);
// Why units wait on a cluster, from their states ("pending (Resources)"): "Waiting on the
// cluster: 3 units pending (Resources), 1 pending (Priority)". Empty when no unit waits for a
// reason the cluster gave.
QString pendingSummary(const QMap<int, QString> &unitStates);
// The reasons the summary names, so that it is said again only when they change, not with
// every unit that starts.
QString pendingReasons(const QMap<int, QString> &unitStates);
// "1:02:03" or "2:05": hours only when there are any.
QString duration(qint64 seconds);

} // namespace ProgressText
