#include "experiment/ProgressText.h"

#include <QObject>

namespace ProgressText {

QString bar(int ended, int total, int failed, qint64 elapsedSeconds, int width)
{
    const int filled = total > 0 ? int(qint64(width) * ended / total) : width;
    QString text = QLatin1Char('[') + QString(filled, QLatin1Char('#')) +
                   QString(width - filled, QLatin1Char('.')) + QStringLiteral("] ");
    text += QObject::tr("%1/%2 units").arg(ended, QString::number(total).size()).arg(total);
    if (failed > 0)
        text += QObject::tr(", %n failed", nullptr, failed);
    return text + QStringLiteral(", ") + duration(elapsedSeconds);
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
