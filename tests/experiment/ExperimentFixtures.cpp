#include "experiment/ExperimentFixtures.h"

#include "experiment/CrossValidationFixtures.h"

#include <QDir>
#include <QFile>

namespace ExperimentFixtures {

QByteArray perfectReport()
{
    return CrossValidationFixtures::recognitionReport().replace("(2 of 3 objects)",
                                                                "(3 of 3 objects)");
}

QByteArray secondVariantPerfectScript(const QByteArray &first)
{
    return CrossValidationFixtures::kovaScript(
        first, "if variant2: write {arg3}.rec " +
                   CrossValidationFixtures::scriptEscaped(perfectReport()) + "\n");
}

QList<qint64> childProcesses(qint64 pid)
{
    QList<qint64> children;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile list(tasks + QLatin1Char('/') + task + QStringLiteral("/children"));
        if (!list.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &child : list.readAll().simplified().split(' ')) {
            if (!child.isEmpty())
                children << child.toLongLong();
        }
    }
    return children;
}

} // namespace ExperimentFixtures
