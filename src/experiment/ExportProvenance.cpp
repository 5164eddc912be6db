#include "experiment/ExportProvenance.h"

#include "experiment/ExperimentFolder.h"
#include "platform/FileIo.h"

#include <QCoreApplication>
#include <QCryptographicHash>

ExportProvenance ExportProvenance::of(const Experiment &experiment)
{
    ExportProvenance provenance;
    provenance.kind = QStringLiteral("experiment");
    // The digests the results were made from, which the folder keeps; a file changed since
    // would otherwise be named as though its results came from it.
    const QStringList digests = ExperimentFolder::dataFileDigests(experiment.folder);
    for (qsizetype i = 0; i < experiment.dataFiles.size(); ++i)
        provenance.dataFiles << DataFile{experiment.dataFiles[i], digests.value(i)};
    provenance.variants = experiment.variants;
    provenance.seeded = true;
    provenance.seed = experiment.seed;
    provenance.repetitions = experiment.repetitions;
    provenance.folds = experiment.folds;
    return provenance;
}

QString ExportProvenance::digestOf(const QString &path)
{
    const FileIo::ReadResult data = FileIo::readWholeFile(path);
    if (path.isEmpty() || data.status != FileIo::ReadStatus::Ok)
        return QString();
    return QString::fromLatin1(
        QCryptographicHash::hash(data.data, QCryptographicHash::Sha256).toHex());
}

CrossValidationTables::Table ExportProvenance::rows() const
{
    const QString shownProgram = program.isEmpty()
                                     ? QCoreApplication::applicationName() + QLatin1Char(' ') +
                                           QCoreApplication::applicationVersion()
                                     : program;
    const QDateTime when = date.isValid() ? date : QDateTime::currentDateTimeUtc();
    CrossValidationTables::Table table{{QStringLiteral("# Ondrel %1").arg(kind),
                                        shownProgram.trimmed(),
                                        when.toUTC().toString(Qt::ISODate)}};
    for (const DataFile &file : dataFiles)
        table << QStringList{QStringLiteral("# data file"), file.path,
                             file.digest.isEmpty() ? QStringLiteral("unreadable")
                                                   : QStringLiteral("sha256:") + file.digest};
    for (const ExperimentVariant &variant : variants) {
        // A cross-validation's one set of statements is the data file's own, without a name.
        QStringList row = variant.name.isEmpty()
                              ? QStringList{QStringLiteral("# statements")}
                              : QStringList{QStringLiteral("# variant"), variant.name};
        for (const QByteArray &statement : variant.statements)
            row << QString::fromUtf8(statement);
        table << row;
    }
    if (seeded)
        table << QStringList{QStringLiteral("# seed"), QString::number(seed)};
    table << QStringList{QStringLiteral("# repetitions"), QString::number(repetitions)}
          << QStringList{QStringLiteral("# folds"), QString::number(folds)};
    return table;
}

QByteArray ExportProvenance::csvHead() const
{
    return CrossValidationTables::tablesToCsv({rows(), {}});
}
