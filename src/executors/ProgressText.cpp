#include "executors/ProgressText.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QStringList>

#include <algorithm>

namespace ProgressText {

QString bar(int ended, int total, int failed, qint64 elapsedSeconds, int width,
            const QString &counts)
{
    const int filled = total > 0 ? int(qint64(width) * ended / total) : width;
    QString text = QLatin1Char('[') + QString(filled, QLatin1Char('#')) +
                   QString(width - filled, QLatin1Char('.')) + QStringLiteral("] ");
    text += QObject::tr("%1/%2 units").arg(ended, QString::number(total).size()).arg(total);
    if (failed > 0)
        text += QObject::tr(", %n failed", nullptr, failed);
    if (!counts.isEmpty())
        text += QStringLiteral(", ") + counts;
    return text + QStringLiteral(", ") + duration(elapsedSeconds);
}

namespace {

const QString pendingState = QStringLiteral("pending");
const QString runningState = QStringLiteral("running");
const QString doneState = QStringLiteral("done");

int countStarting(const QMap<int, QString> &unitStates, const QString &start)
{
    return int(std::count_if(unitStates.begin(), unitStates.end(),
                             [&](const QString &state) { return state.startsWith(start); }));
}

// "2 running, 5 done": how many units are in each of the kinds of state, those with any.
QString countsOf(const QMap<int, QString> &unitStates, const QStringList &kinds)
{
    QStringList parts;
    for (const QString &kind : kinds) {
        if (const int units = countStarting(unitStates, kind); units > 0)
            parts << QStringLiteral("%1 %2").arg(units).arg(kind);
    }
    return parts.join(QStringLiteral(", "));
}

// How many units wait in each pending state, in the order states are first met by unit.
QList<QPair<QString, int>> pendingCounts(const QMap<int, QString> &unitStates)
{
    QList<QPair<QString, int>> counts;
    for (const QString &state : unitStates) {
        if (!state.startsWith(pendingState + QStringLiteral(" (")))
            continue; // no reason given yet
        auto known = std::find_if(counts.begin(), counts.end(),
                                  [&](const auto &count) { return count.first == state; });
        if (known == counts.end())
            counts.append({state, 1});
        else
            ++known->second;
    }
    return counts;
}

} // namespace

QString pendingSummary(const QMap<int, QString> &unitStates)
{
    const QList<QPair<QString, int>> counts = pendingCounts(unitStates);
    QStringList parts;
    for (const auto &[state, units] : counts) {
        if (parts.isEmpty())
            parts << (units == 1 ? QObject::tr("1 unit %1").arg(state)
                                 : QObject::tr("%1 units %2").arg(units).arg(state));
        else
            parts << QStringLiteral("%1 %2").arg(units).arg(state);
    }
    if (parts.isEmpty())
        return QString();
    const QString others = countsOf(unitStates, {runningState, doneState});
    return QObject::tr("Waiting on the cluster: %1").arg(parts.join(QStringLiteral(", "))) +
           (others.isEmpty() ? QString() : QStringLiteral("; ") + others);
}

QString stateCounts(const QMap<int, QString> &unitStates)
{
    return countsOf(unitStates, {runningState, pendingState});
}

QString pendingReasons(const QMap<int, QString> &unitStates)
{
    QStringList states;
    for (const auto &count : pendingCounts(unitStates))
        states << count.first;
    states.sort();
    return states.join(QLatin1Char('|'));
}

QString duration(qint64 seconds)
{
    const qint64 hours = seconds / 3600;
    const qint64 minutes = seconds / 60 % 60;
    const QString rest =
        QStringLiteral("%1:%2")
            .arg(hours > 0 ? QStringLiteral("%1").arg(minutes, 2, 10, QLatin1Char('0'))
                           : QString::number(minutes))
            .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return hours > 0 ? QString::number(hours) + QLatin1Char(':') + rest : rest;
}

} // namespace ProgressText
