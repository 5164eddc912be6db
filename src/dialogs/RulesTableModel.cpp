#include "dialogs/RulesTableModel.h"

#include "rules/FoldRuleSet.h"
#include "rules/RuleSetEvaluation.h"
#include "rules/RulesExport.h"

namespace {

using rules::DataRole;

QString text(const std::string &value)
{
    return QString::fromUtf8(value.data(), qsizetype(value.size()));
}

const char *const figureNames[RulesTableModel::figureColumns] = {
    QT_TRANSLATE_NOOP("RulesTableModel", "Positives"),
    QT_TRANSLATE_NOOP("RulesTableModel", "Negatives"),
    QT_TRANSLATE_NOOP("RulesTableModel", "Precision"),
    QT_TRANSLATE_NOOP("RulesTableModel", "Laplace"),
    QT_TRANSLATE_NOOP("RulesTableModel", "Coverage"),
    QT_TRANSLATE_NOOP("RulesTableModel", "Lift")};

const char *const testFigureNames[RulesTableModel::figureColumns] = {
    QT_TRANSLATE_NOOP("RulesTableModel", "Test positives"),
    QT_TRANSLATE_NOOP("RulesTableModel", "Test negatives"),
    QT_TRANSLATE_NOOP("RulesTableModel", "Test precision"),
    QT_TRANSLATE_NOOP("RulesTableModel", "Test Laplace"),
    QT_TRANSLATE_NOOP("RulesTableModel", "Test coverage"),
    QT_TRANSLATE_NOOP("RulesTableModel", "Test lift")};

const char *const figureTips[RulesTableModel::figureColumns] = {
    QT_TRANSLATE_NOOP("RulesTableModel", "Positive examples the rule covers"),
    QT_TRANSLATE_NOOP("RulesTableModel", "Negative examples the rule covers"),
    QT_TRANSLATE_NOOP("RulesTableModel", "p / (p + n)"),
    QT_TRANSLATE_NOOP("RulesTableModel",
                      "Laplace accuracy (p + 1) / (p + n + 2), by which recognition chooses"),
    QT_TRANSLATE_NOOP("RulesTableModel", "Share of the concept's positives the rule covers"),
    QT_TRANSLATE_NOOP("RulesTableModel", "Precision over the concept's share of the examples")};

} // namespace

RulesTableModel::RulesTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{}

void RulesTableModel::setEvaluation(const rules::RuleSetEvaluation *shown)
{
    beginResetModel();
    evaluation = shown;
    foldRules = nullptr;
    endResetModel();
}

void RulesTableModel::setFoldRules(const rules::FoldRuleSet *shown)
{
    beginResetModel();
    evaluation = nullptr;
    foldRules = shown;
    endResetModel();
}

void RulesTableModel::refresh()
{
    beginResetModel();
    endResetModel();
}

int RulesTableModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    if (foldRules)
        return int(foldRules->rules().size());
    return evaluation ? int(evaluation->rules().size()) : 0;
}

// The sets of figures the columns show: training and testing data, whichever there is.
int RulesTableModel::figureSets() const
{
    if (foldRules)
        return 1;
    if (!evaluation)
        return 0;
    return (evaluation->hasData(DataRole::Training) ? 1 : 0) +
           (evaluation->hasData(DataRole::Testing) ? 1 : 0);
}

bool RulesTableModel::isTestingSet(int set) const
{
    return foldRules || set > 0 || !evaluation->hasData(DataRole::Training);
}

const rules::RuleFigures &RulesTableModel::figuresOf(int row, int set) const
{
    if (foldRules)
        return foldRules->rules()[std::size_t(row)].testing;
    return evaluation->figures(isTestingSet(set) ? DataRole::Testing : DataRole::Training,
                               std::size_t(row));
}

int RulesTableModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid() || (!evaluation && !foldRules))
        return 0;
    return FirstFigure + figureColumns * figureSets();
}

QVariant RulesTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (!evaluation && !foldRules))
        return {};
    if (index.column() >= FirstFigure)
        return figure(index.row(), index.column(), role);
    if (role == Qt::TextAlignmentRole && index.column() != Concept && index.column() != Conditions)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return ruleData(index.row(), index.column(), role);
}

QVariant RulesTableModel::ruleData(int row, int column, int role) const
{
    if (foldRules) {
        const rules::FoldRule &rule = foldRules->rules()[std::size_t(row)];
        if (role == Qt::ToolTipRole) {
            QStringList folds;
            for (int fold : rule.folds)
                folds.append(QString::number(fold));
            return tr("%1 (learned by folds %2)").arg(text(rule.notation), folds.join(", "));
        }
        if (role != Qt::DisplayRole && role != Qt::UserRole)
            return {};
        const QVariant cells[FirstFigure] = {text(rule.target), int(rule.folds.size()),
                                             text(rule.conditions), rule.literals};
        return cells[column];
    }
    const rules::RuleEntry &entry = evaluation->rules()[std::size_t(row)];
    if (role == Qt::ToolTipRole)
        return tr("%1 (line %2)").arg(text(entry.notation)).arg(entry.line);
    if (role != Qt::DisplayRole && role != Qt::UserRole)
        return {};
    const QVariant cells[FirstFigure] = {text(entry.target), entry.number, text(entry.conditions),
                                         entry.literals};
    return cells[column];
}

QVariant RulesTableModel::figure(int row, int column, int role) const
{
    const int offset = column - FirstFigure;
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::UserRole)
        return {};
    const rules::RuleFigures &figures = figuresOf(row, offset / figureColumns);
    const double values[figureColumns] = {double(figures.positives), double(figures.negatives),
                                          figures.precision(),       figures.laplace(),
                                          figures.coverage(),        figures.lift()};
    const int which = offset % figureColumns;
    if (role == Qt::UserRole)
        return values[which];
    if (which < 2)
        return which == 0 ? figures.positives : figures.negatives;
    return RulesExport::figureText(values[which]);
}

QVariant RulesTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char *const ruleNames[FirstFigure] = {QT_TR_NOOP("Concept"), QT_TR_NOOP("Rule"),
                                                       QT_TR_NOOP("Conditions"),
                                                       QT_TR_NOOP("Literals")};
    const bool testingColumn =
        section >= FirstFigure && isTestingSet((section - FirstFigure) / figureColumns);
    if (role == Qt::DisplayRole) {
        if (section == Number && foldRules)
            return tr("Folds");
        if (section < FirstFigure)
            return tr(ruleNames[section]);
        const int figure = (section - FirstFigure) % figureColumns;
        return tr(testingColumn ? testFigureNames[figure] : figureNames[figure]);
    }
    if (role == Qt::ToolTipRole && section == Number && foldRules)
        return tr("The number of folds that learned the rule");
    if (role == Qt::ToolTipRole && section >= FirstFigure) {
        const QString tip = tr(figureTips[(section - FirstFigure) % figureColumns]);
        if (foldRules)
            return tr("%1, on the testing files of the folds that learned it").arg(tip);
        return testingColumn ? tr("%1, on the testing file").arg(tip)
                             : tr("%1, on the data file").arg(tip);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

RulesFilterModel::RulesFilterModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    setSortRole(Qt::UserRole);
}

void RulesFilterModel::setConcept(const QString &name)
{
    conceptShown = name;
    invalidateFilter();
}

void RulesFilterModel::setText(const QString &shownText)
{
    textShown = shownText;
    invalidateFilter();
}

bool RulesFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QAbstractItemModel *model = sourceModel();
    const QString target =
        model->index(sourceRow, RulesTableModel::Concept, sourceParent).data().toString();
    if (!conceptShown.isEmpty() && target != conceptShown)
        return false;
    if (textShown.isEmpty())
        return true;
    const QString conditions =
        model->index(sourceRow, RulesTableModel::Conditions, sourceParent).data().toString();
    return target.contains(textShown, Qt::CaseInsensitive) ||
           conditions.contains(textShown, Qt::CaseInsensitive);
}
