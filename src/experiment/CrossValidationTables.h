#pragma once

#include "experiment/CrossValidationFigures.h"
#include "experiment/FoldResult.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The results as tables of text cells: the folds with their summary rows, and the pooled
// confusion matrix. The window shows them; Copy and Save write them.
namespace CrossValidationTables {

using Table = QList<QStringList>;

QStringList foldHeader();
QStringList foldRow(const FoldResult &fold);
// Total (the pooled accuracy under Accuracy, the run's elapsed time under Time, the folds'
// times added up in its remark), Mean and Sample standard deviation.
Table summaryRows(const CrossValidationFigures &figures, double elapsedSeconds);
Table foldTable(const QList<FoldResult> &folds, const CrossValidationFigures &figures,
                double elapsedSeconds);
// The first row names the predicted concepts, the first column the given ones.
Table confusionTable(const CrossValidationFigures &figures);

// Both tables, an empty line between them, cells tab-separated; tabs and line breaks inside a
// cell become blanks. Lines end in "\n".
QString toTabSeparated(const QList<FoldResult> &folds, const CrossValidationFigures &figures,
                       double elapsedSeconds);
// The same as comma-separated values (cells quoted where needed, text a spreadsheet would run
// as a formula kept as text), lines ending in CR LF.
QByteArray toCsv(const QList<FoldResult> &folds, const CrossValidationFigures &figures,
                 double elapsedSeconds);

QString formatNumber(double value, int decimals);

// Any tables in the same two forms, an empty line between one table and the next.
QString tablesToTabSeparated(const QList<Table> &tables);
QByteArray tablesToCsv(const QList<Table> &tables);

} // namespace CrossValidationTables
