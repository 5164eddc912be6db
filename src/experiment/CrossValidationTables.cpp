#include "experiment/CrossValidationTables.h"

#include "platform/CsvCell.h"

#include <QRegularExpression>

namespace CrossValidationTables {

namespace {

QString tabCell(const QString &cell)
{
    static const QRegularExpression breaks(QStringLiteral("[\t\r\n]"));
    return QString(cell).replace(breaks, QStringLiteral(" "));
}

QString joined(const QList<Table> &tables, QString (*cell)(const QString &), QChar separator,
               const QString &lineEnd)
{
    QString text;
    for (qsizetype t = 0; t < tables.size(); ++t) {
        if (t > 0)
            text += lineEnd;
        for (const QStringList &row : tables[t]) {
            QStringList cells;
            for (const QString &value : row)
                cells << cell(value);
            text += cells.join(separator) + lineEnd;
        }
    }
    return text;
}

QString stateText(FoldResult::State state)
{
    switch (state) {
    case FoldResult::State::Waiting:
        return QStringLiteral("waiting");
    case FoldResult::State::Running:
        return QStringLiteral("running");
    case FoldResult::State::Cancelled:
        return QStringLiteral("cancelled");
    case FoldResult::State::NotRun:
        return QStringLiteral("not run");
    case FoldResult::State::Failed:
        return QStringLiteral("failed");
    case FoldResult::State::Done:
        break;
    }
    return QString();
}

QStringList spreadRow(const QString &name, double (*pick)(const CrossValidationFigures::Spread &),
                      const CrossValidationFigures &f)
{
    return {name,
            formatNumber(pick(f.objectsSpread()), 1),
            formatNumber(pick(f.correctSpread()), 1),
            formatNumber(pick(f.accuracy()), 2),
            formatNumber(pick(f.rules()), 1),
            formatNumber(pick(f.literals()), 1),
            formatNumber(pick(f.seconds()), 2),
            QString()};
}

} // namespace

QString formatNumber(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

QStringList foldHeader()
{
    return {QStringLiteral("Fold"),         QStringLiteral("Objects"), QStringLiteral("Correct"),
            QStringLiteral("Accuracy (%)"), QStringLiteral("Rules"),   QStringLiteral("Literals"),
            QStringLiteral("Time (s)"),     QStringLiteral("Remark")};
}

QStringList foldRow(const FoldResult &fold)
{
    const QString number = QString::number(fold.fold);
    if (fold.state != FoldResult::State::Done) {
        const QString remark = fold.failure.isEmpty() ? stateText(fold.state) : fold.failure;
        return {number, QString(), QString(), QString(), QString(), QString(), QString(), remark};
    }
    return {number,
            QString::number(fold.recognition.objects),
            QString::number(fold.recognition.correct),
            formatNumber(fold.accuracy(), 2),
            QString::number(fold.rules.rules),
            QString::number(fold.rules.literals),
            formatNumber(fold.seconds, 2),
            QString()};
}

Table summaryRows(const CrossValidationFigures &f, double elapsedSeconds)
{
    // Over no fold there is no accuracy and no spread: blank cells rather than zeros.
    if (f.foldsDone() == 0) {
        const QStringList blank(int(foldHeader().size()) - 2);
        return {QStringList{QStringLiteral("Total")} + blank +
                    QStringList{QStringLiteral("no fold succeeded")},
                QStringList{QStringLiteral("Mean")} + blank + QStringList{QString()},
                QStringList{QStringLiteral("Sample standard deviation")} + blank +
                    QStringList{QString()}};
    }
    // Folds run side by side: the run took its elapsed time, not the sum of the folds' times.
    const QString remark =
        QStringLiteral("%1 of %2 objects correct, %3; elapsed time (sum of folds %4 s)")
            .arg(f.correct())
            .arg(f.objects())
            .arg(f.foldsDone() == 1 ? QStringLiteral("1 fold")
                                    : QStringLiteral("%1 folds").arg(f.foldsDone()))
            .arg(formatNumber(f.totalSeconds(), 2));
    return {{QStringLiteral("Total"), QString::number(f.objects()), QString::number(f.correct()),
             formatNumber(f.pooledAccuracy(), 2), QString::number(f.totalRules()),
             QString::number(f.totalLiterals()), formatNumber(elapsedSeconds, 2), remark},
            spreadRow(
                QStringLiteral("Mean"),
                [](const CrossValidationFigures::Spread &s) { return s.mean; }, f),
            spreadRow(
                QStringLiteral("Sample standard deviation"),
                [](const CrossValidationFigures::Spread &s) { return s.deviation; }, f)};
}

Table foldTable(const QList<FoldResult> &folds, const CrossValidationFigures &figures,
                double elapsedSeconds)
{
    Table table{foldHeader()};
    int cancelled = 0;
    for (const FoldResult &fold : folds) {
        table << foldRow(fold);
        cancelled += fold.state == FoldResult::State::Cancelled ? 1 : 0;
    }
    Table summary = summaryRows(figures, elapsedSeconds);
    // Figures over the folds a cancel left are partial; the total says so, not only the rows.
    if (cancelled > 0) {
        QString &remark = summary.first().last();
        remark += (remark.isEmpty() ? QString() : QStringLiteral("; ")) +
                  QStringLiteral("%1 of %2 folds cancelled").arg(cancelled).arg(folds.size());
    }
    table << summary;
    return table;
}

Table confusionTable(const CrossValidationFigures &figures)
{
    const QStringList concepts = figures.concepts();
    Table table{QStringList{QStringLiteral("Given \\ predicted")} + concepts};
    for (qsizetype given = 0; given < concepts.size(); ++given) {
        QStringList row{concepts[given]};
        for (qsizetype predicted = 0; predicted < concepts.size(); ++predicted)
            row << QString::number(figures.confusion(int(given), int(predicted)));
        table << row;
    }
    return table;
}

QString toTabSeparated(const QList<FoldResult> &folds, const CrossValidationFigures &figures,
                       double elapsedSeconds)
{
    return tablesToTabSeparated(
        {foldTable(folds, figures, elapsedSeconds), confusionTable(figures)});
}

QByteArray toCsv(const QList<FoldResult> &folds, const CrossValidationFigures &figures,
                 double elapsedSeconds)
{
    return tablesToCsv({foldTable(folds, figures, elapsedSeconds), confusionTable(figures)});
}

QString tablesToTabSeparated(const QList<Table> &tables)
{
    return joined(tables, tabCell, QLatin1Char('\t'), QStringLiteral("\n"));
}

QByteArray tablesToCsv(const QList<Table> &tables)
{
    return joined(tables, CsvCell::text, QLatin1Char(','), QStringLiteral("\r\n")).toUtf8();
}

} // namespace CrossValidationTables
