#include "experiment/FoldPipeline.h"

#include "platform/FileIo.h"
#include "platform/FileName.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"
#include "session/SessionSettings.h"
#include "toollink/EngineLink.h"
#include "toollink/ToolNames.h"
#include "toolprocess/ToolProcessRun.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace FoldPipeline {

namespace {

constexpr qsizetype toolLineLength = 240;

// KOVA's peak resident size as measured on the sample data and on Weka's examples: about 13 MB
// whatever the file, and up to 33 bytes more for each byte of the data file (numeric
// descriptors of many values, as segment-challenge's); a margin above both.
constexpr qint64 kovaBaseBytes = 16 * 1024 * 1024;
constexpr qint64 kovaBytesPerDataByte = 48;

QString tr(const char *text)
{
    return QCoreApplication::translate("FoldPipeline", text);
}

QString displayedName(const QString &path)
{
    return FileName::display(QFileInfo(path).fileName());
}

} // namespace

ToolRun::Tool tool(Step step)
{
    return step == Step::Partition ? ToolNames::peltrix() : ToolNames::kova();
}

QString stepName(Step step)
{
    switch (step) {
    case Step::Partition:
        return tr("partition");
    case Step::Learning:
        return tr("learning");
    case Step::Recognition:
        return tr("recognition");
    }
    return QString();
}

QStringList partitionCommand(const QString &dataCopy, int folds)
{
    return {SessionSettings::toolFileArgument(dataCopy), QStringLiteral("kfold"),
            QString::number(folds)};
}

QStringList learningCommand(const QString &trainingFile)
{
    return {QStringLiteral("learn"), SessionSettings::toolFileArgument(trainingFile)};
}

QStringList recognitionCommand(const QString &testingFile, const QString &ruleFile)
{
    return {QStringLiteral("recognum"), SessionSettings::toolFileArgument(testingFile),
            SessionSettings::toolFileArgument(ruleFile)};
}

QString foldFile(const QString &stem, int fold, const char *part)
{
    return stem + QStringLiteral("_fold") + QString::number(fold) + QLatin1String(part);
}

QStringList partitionFailure(const ToolProcessRun &run, const QString &stem, int folds)
{
    const bool ranToEnd = run.outcome() == ToolProcessRun::Outcome::Completed;
    QStringList missing;
    for (int fold = 1; fold <= folds && ranToEnd; ++fold) {
        for (const char *part : {"_train.dat", "_test.dat"}) {
            if (!FileSystem::exists(foldFile(stem, fold, part)))
                missing << displayedName(foldFile(stem, fold, part));
        }
    }
    QStringList parts;
    if (!ranToEnd)
        parts << run.failureText();
    else if (!run.exitedCleanly())
        parts << tr("PELTRIX ended with %1.").arg(run.exitText());
    if (missing.size() == 1)
        parts << tr("PELTRIX did not write %1.").arg(missing.first());
    else if (missing.size() == 2)
        parts << tr("PELTRIX did not write %1 and 1 other fold file.").arg(missing.first());
    else if (missing.size() > 2)
        parts << tr("PELTRIX did not write %1 and %2 other fold files.")
                     .arg(missing.first())
                     .arg(missing.size() - 1);
    return parts;
}

QString reportFailure(const ToolProcessRun &run, const QString &reportPath, Step step,
                      QByteArray *report)
{
    if (run.outcome() != ToolProcessRun::Outcome::Completed)
        return run.failureText();
    if (!FileSystem::exists(reportPath))
        return tr("KOVA wrote no report %1 (exit code %2).")
            .arg(displayedName(reportPath))
            .arg(run.exitCode());
    *report = FileIo::readWholeFile(reportPath).data;
    const char *marker =
        step == Step::Learning ? EngineLink::learningEndMarker : EngineLink::recognitionEndMarker;
    if (!FoldReports::endsWithMarker(*report, marker))
        return tr("KOVA's report %1 lacks its end marker (exit code %2).")
            .arg(displayedName(reportPath))
            .arg(run.exitCode());
    return QString();
}

QString accuracyFailure(const FoldReports::Recognition &recognition, const QString &reportPath)
{
    if (recognition.found && recognition.objects > 0)
        return QString();
    return tr("KOVA's report %1 gives no accuracy.").arg(displayedName(reportPath));
}

qint64 estimatedPeak(qint64 dataFileBytes)
{
    return dataFileBytes > 0 ? kovaBaseBytes + kovaBytesPerDataByte * dataFileBytes : 0;
}

QByteArray toolText(const ToolProcessRun &run)
{
    return run.text().isEmpty() ? run.consoleText() : run.text();
}

QStringList lastWords(const QByteArray &text, int count)
{
    QStringList lines;
    const QStringList all = TextCodec::decode(text).split(QLatin1Char('\n'));
    const bool cut = text.size() >= ToolProcessRun::textTailSize;
    for (qsizetype i = cut ? 1 : 0; i < all.size(); ++i) {
        const QString trimmed = all[i].trimmed();
        if (trimmed.size() > toolLineLength)
            lines << trimmed.left(toolLineLength / 2) + QChar(0x2026) +
                         trimmed.right(toolLineLength / 2 - 1);
        else if (!trimmed.isEmpty())
            lines << trimmed;
    }
    return lines.mid(qMax(qsizetype(0), lines.size() - count));
}

QString saidBy(Step step)
{
    return tr("%1 said:").arg(tool(step).name);
}

} // namespace FoldPipeline
