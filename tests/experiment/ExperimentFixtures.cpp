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

Experiment smallExperiment(const QString &folder)
{
    Experiment experiment;
    for (const char *name : {"a.dat", "b.dat"}) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write("concept_list([play(X)=.yes,play(X)=.no]).\r\nmaxstar(5).\r\n"
                       "object(a).\r\nobject(b).\r\nobject(c).\r\n") < 0)
            qFatal("%s cannot be written", qPrintable(path));
        experiment.dataFiles << path;
    }
    experiment.variants = {{QStringLiteral("five"), {}}, {QStringLiteral("ten"), {"maxstar(10)."}}};
    experiment.repetitions = 2;
    experiment.folds = 3;
    experiment.folder = folder + QStringLiteral("/results");
    return experiment;
}

namespace {

QString toolsFolder(const QString &folder)
{
    QDir(folder).mkpath(QStringLiteral("tools"));
    return QDir(folder).filePath(QStringLiteral("tools"));
}

} // namespace

FakeUnitTools::FakeUnitTools(const QString &folder, const QByteArray &kovaScript, int folds)
    : kova(toolsFolder(folder), QStringLiteral("kova.exe"), kovaScript)
    , peltrix(toolsFolder(folder), QStringLiteral("peltrix.exe"),
              CrossValidationFixtures::partitionScript(folds))
{
    tools.kovaPath = kova.path();
    tools.peltrixPath = peltrix.path();
    tools.connectTimeout = 60000;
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
