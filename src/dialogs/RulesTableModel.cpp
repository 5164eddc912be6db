#include "dialogs/RulesTableModel.h"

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
    endResetModel();
}

void RulesTableModel::refresh()
{
    beginResetModel();
    endResetModel();
}

int RulesTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !evaluation ? 0 : int(evaluation->rules().size());
}

int RulesTableModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !evaluation)
        return 0;
    int columns = FirstFigure;
    for (DataRole role : {DataRole::Training, DataRole::Testing})
        columns += evaluation->hasData(role) ? figureColumns : 0;
    return columns;
}

QVariant RulesTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !evaluation)
        return {};
    const rules::RuleEntry &entry = evaluation->rules()[std::size_t(index.row())];
    if (index.column() >= FirstFigure)
        return figure(index.row(), index.column(), role);
    if (role == Qt::TextAlignmentRole && index.column() != Concept && index.column() != Conditions)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::ToolTipRole)
        return tr("%1 (line %2)").arg(text(entry.notation)).arg(entry.line);
    if (role != Qt::DisplayRole && role != Qt::UserRole)
        return {};
    switch (index.column()) {
    case Concept:
        return text(entry.target);
    case Number:
        return entry.number;
    case Conditions:
        return text(entry.conditions);
    case Literals:
        return entry.literals;
    }
    return {};
}

QVariant RulesTableModel::figure(int row, int column, int role) const
{
    const int offset = column - FirstFigure;
    // Testing figures follow the training figures; without training data they come first.
    const DataRole dataRole = offset < figureColumns && evaluation->hasData(DataRole::Training)
                                  ? DataRole::Training
                                  : DataRole::Testing;
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::UserRole)
        return {};
    const rules::RuleFigures &figures = evaluation->figures(dataRole, std::size_t(row));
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
    if (orientation != Qt::Horizontal || !evaluation)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char *const ruleNames[FirstFigure] = {QT_TR_NOOP("Concept"), QT_TR_NOOP("Rule"),
                                                       QT_TR_NOOP("Conditions"),
                                                       QT_TR_NOOP("Literals")};
    const bool training = evaluation->hasData(DataRole::Training);
    const bool testingColumn =
        section >= FirstFigure && (!training || section >= FirstFigure + figureColumns);
    if (role == Qt::DisplayRole) {
        if (section < FirstFigure)
            return tr(ruleNames[section]);
        const QString name = tr(figureNames[(section - FirstFigure) % figureColumns]);
        return testingColumn ? tr("Test %1").arg(name.toLower()) : name;
    }
    if (role == Qt::ToolTipRole && section >= FirstFigure) {
        const QString tip = tr(figureTips[(section - FirstFigure) % figureColumns]);
        return testingColumn ? tr("%1, on the testing data").arg(tip)
                             : tr("%1, on the training data").arg(tip);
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
