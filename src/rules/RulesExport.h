#pragma once

#include "rules/FoldRuleSet.h"
#include "rules/RuleSetEvaluation.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The rules with their figures as the window shows them, for a file: CSV (lines ending in
// CR LF, cells quoted where needed, no cell a spreadsheet would run) and JSON of the format
// "ondrel-rules", version 1 (doc/rules-export.md).
namespace RulesExport {

// The columns of the table, in order: the rule, then the figures on the training data and,
// when there is a testing file, on it.
QStringList header(const rules::RuleSetEvaluation &evaluation);
QList<QStringList> rows(const rules::RuleSetEvaluation &evaluation);

QByteArray toCsv(const rules::RuleSetEvaluation &evaluation);
QByteArray toJson(const rules::RuleSetEvaluation &evaluation);

// The distinct rules of a cross-validation's folds: the folds that learned each in place of its
// number and line, and its testing figures pooled over them.
QStringList header(const rules::FoldRuleSet &folds);
QList<QStringList> rows(const rules::FoldRuleSet &folds);
QByteArray toCsv(const rules::FoldRuleSet &folds);
QByteArray toJson(const rules::FoldRuleSet &folds);

// A figure as the table and the CSV show it: four decimals.
QString figureText(double value);

} // namespace RulesExport
