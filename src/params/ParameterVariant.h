#pragma once

#include "params/LearningParameters.h"

#include <QByteArray>
#include <QList>
#include <QString>

// A parameter variant: statements written as a data file holds them ("maxstar(10).",
// "best_lef([[poscov,max,0.5]]).") that replace the file's own statements of the same kind in
// a copy of the file. Statements of a kind the variant does not name stay as the file has them.

// Why the statement cannot be part of a variant; empty when it can. The statement is taken
// without the blanks around it and must stand on one line.
QString statementProblem(const QByteArray &statement);

// The first statement of the list that cannot be used, with why; index -1 when all can. A
// kind given twice is refused at its second statement (starting assertions may be many).
struct VariantProblem
{
    qsizetype index = -1;
    QString reason;
};
VariantProblem variantProblem(const QList<QByteArray> &statements);

// The parameters with the variant's statements in place of their own. The statements must
// have passed variantProblem().
LearningParameters withStatements(LearningParameters parameters,
                                  const QList<QByteArray> &statements);

// The whole text of the data file with the variant applied: the parameter block is written
// anew by the text module, the object part is kept byte for byte.
QByteArray applyStatements(const QByteArray &fileText, const QList<QByteArray> &statements);

// The parameters as the statements a variant starts from, in the order the file is written.
QList<QByteArray> statementsOf(const LearningParameters &parameters);
