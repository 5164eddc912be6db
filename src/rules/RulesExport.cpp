#include "rules/RulesExport.h"

#include "platform/CsvCell.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace RulesExport {

namespace {

using rules::DataRole;

QString text(const std::string &value)
{
    return QString::fromUtf8(value.data(), qsizetype(value.size()));
}

QStringList figureHeader(const QString &role)
{
    QStringList names;
    for (const char *name :
         {"positives", "negatives", "precision", "Laplace accuracy", "coverage", "lift"})
        names.append(role + QLatin1Char(' ') + QLatin1String(name));
    return names;
}

QStringList figureCells(const rules::RuleFigures &figures)
{
    return {QString::number(figures.positives), QString::number(figures.negatives),
            figureText(figures.precision()),    figureText(figures.laplace()),
            figureText(figures.coverage()),     figureText(figures.lift())};
}

QJsonObject figureObject(const rules::RuleFigures &figures)
{
    return {{QStringLiteral("positives"), figures.positives},
            {QStringLiteral("negatives"), figures.negatives},
            {QStringLiteral("conceptPositives"), figures.conceptPositives},
            {QStringLiteral("examples"), figures.examples},
            {QStringLiteral("precision"), figures.precision()},
            {QStringLiteral("laplace"), figures.laplace()},
            {QStringLiteral("coverage"), figures.coverage()},
            {QStringLiteral("lift"), figures.lift()}};
}

QJsonValue pathValue(const rules::RuleSetEvaluation &evaluation, DataRole role)
{
    if (!evaluation.hasData(role))
        return QJsonValue::Null;
    return text(evaluation.dataPath(role));
}

QByteArray csvText(const QStringList &names, QList<QStringList> table)
{
    QString csv;
    table.prepend(names);
    for (const QStringList &row : table) {
        QStringList cells;
        for (const QString &cell : row)
            cells.append(CsvCell::text(cell));
        csv += cells.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return csv.toUtf8();
}

} // namespace

QString figureText(double value)
{
    return QString::number(value, 'f', 4);
}

QStringList header(const rules::RuleSetEvaluation &evaluation)
{
    QStringList names{QStringLiteral("concept"), QStringLiteral("rule"), QStringLiteral("line"),
                      QStringLiteral("conditions"), QStringLiteral("literals")};
    if (evaluation.hasData(DataRole::Training))
        names += figureHeader(QStringLiteral("training"));
    if (evaluation.hasData(DataRole::Testing))
        names += figureHeader(QStringLiteral("testing"));
    return names;
}

QList<QStringList> rows(const rules::RuleSetEvaluation &evaluation)
{
    QList<QStringList> result;
    for (std::size_t r = 0; r < evaluation.rules().size(); ++r) {
        const rules::RuleEntry &entry = evaluation.rules()[r];
        QStringList row{text(entry.target), QString::number(entry.number),
                        QString::number(entry.line), text(entry.conditions),
                        QString::number(entry.literals)};
        for (DataRole role : {DataRole::Training, DataRole::Testing}) {
            if (evaluation.hasData(role))
                row += figureCells(evaluation.figures(role, r));
        }
        result.append(row);
    }
    return result;
}

QByteArray toCsv(const rules::RuleSetEvaluation &evaluation)
{
    return csvText(header(evaluation), rows(evaluation));
}

QStringList header(const rules::FoldRuleSet &)
{
    return QStringList{QStringLiteral("concept"), QStringLiteral("folds"),
                       QStringLiteral("conditions"), QStringLiteral("literals")} +
           figureHeader(QStringLiteral("testing"));
}

QList<QStringList> rows(const rules::FoldRuleSet &folds)
{
    QList<QStringList> result;
    for (const rules::FoldRule &rule : folds.rules()) {
        result.append(QStringList{text(rule.target), QString::number(rule.folds.size()),
                                  text(rule.conditions), QString::number(rule.literals)} +
                      figureCells(rule.testing));
    }
    return result;
}

QByteArray toCsv(const rules::FoldRuleSet &folds)
{
    return csvText(header(folds), rows(folds));
}

QByteArray toJson(const rules::FoldRuleSet &folds)
{
    QJsonArray ruleArray;
    for (const rules::FoldRule &rule : folds.rules()) {
        QJsonArray learnedBy;
        for (int fold : rule.folds)
            learnedBy.append(fold);
        ruleArray.append(QJsonObject{{QStringLiteral("concept"), text(rule.target)},
                                     {QStringLiteral("rule"), text(rule.notation)},
                                     {QStringLiteral("conditions"), text(rule.conditions)},
                                     {QStringLiteral("literals"), rule.literals},
                                     {QStringLiteral("folds"), learnedBy},
                                     {QStringLiteral("testing"), figureObject(rule.testing)}});
    }
    QJsonArray problemArray;
    for (const rules::FoldProblem &problem : folds.problems())
        problemArray.append(QJsonObject{{QStringLiteral("fold"), problem.fold},
                                        {QStringLiteral("line"), problem.line},
                                        {QStringLiteral("reason"), text(problem.reason)}});
    const QJsonObject root{{QStringLiteral("format"), QStringLiteral("ondrel-rules")},
                           {QStringLiteral("version"), 1},
                           {QStringLiteral("folds"), folds.foldCount()},
                           {QStringLiteral("rules"), ruleArray},
                           {QStringLiteral("problems"), problemArray}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

QByteArray toJson(const rules::RuleSetEvaluation &evaluation)
{
    QJsonArray ruleArray;
    for (std::size_t r = 0; r < evaluation.rules().size(); ++r) {
        const rules::RuleEntry &entry = evaluation.rules()[r];
        QJsonObject rule{{QStringLiteral("concept"), text(entry.target)},
                         {QStringLiteral("number"), entry.number},
                         {QStringLiteral("line"), entry.line},
                         {QStringLiteral("rule"), text(entry.notation)},
                         {QStringLiteral("conditions"), text(entry.conditions)},
                         {QStringLiteral("literals"), entry.literals}};
        if (entry.statedPositives >= 0 && entry.statedNegatives >= 0)
            rule.insert(QStringLiteral("stated"),
                        QJsonObject{{QStringLiteral("positives"), entry.statedPositives},
                                    {QStringLiteral("negatives"), entry.statedNegatives}});
        if (evaluation.hasData(DataRole::Training))
            rule.insert(QStringLiteral("training"),
                        figureObject(evaluation.figures(DataRole::Training, r)));
        if (evaluation.hasData(DataRole::Testing))
            rule.insert(QStringLiteral("testing"),
                        figureObject(evaluation.figures(DataRole::Testing, r)));
        ruleArray.append(rule);
    }
    QJsonArray problemArray;
    for (const rules::RuleProblem &problem : evaluation.problems())
        problemArray.append(QJsonObject{{QStringLiteral("line"), problem.line},
                                        {QStringLiteral("reason"), text(problem.reason)},
                                        {QStringLiteral("ruleRead"), problem.ruleRead}});
    const QJsonObject root{
        {QStringLiteral("format"), QStringLiteral("ondrel-rules")},
        {QStringLiteral("version"), 1},
        {QStringLiteral("ruleFile"), text(evaluation.rulePath())},
        {QStringLiteral("trainingFile"), pathValue(evaluation, DataRole::Training)},
        {QStringLiteral("testingFile"), pathValue(evaluation, DataRole::Testing)},
        {QStringLiteral("rules"), ruleArray},
        {QStringLiteral("problems"), problemArray}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

} // namespace RulesExport
