#include "dialogs/ObjectListModel.h"

#include <algorithm>

namespace {

QString text(const std::string &value)
{
    return QString::fromUtf8(value.data(), qsizetype(value.size()));
}

} // namespace

ObjectListModel::ObjectListModel(QObject *parent)
    : QAbstractTableModel(parent)
{}

void ObjectListModel::show(std::vector<rules::CoveredObject> shown, bool ofRule)
{
    beginResetModel();
    objects = std::move(shown);
    forRule = ofRule;
    withFolds = std::any_of(objects.begin(), objects.end(),
                            [](const rules::CoveredObject &o) { return o.decision.fold > 0; });
    endResetModel();
}

void ObjectListModel::showCovered(std::vector<rules::CoveredObject> covered)
{
    show(std::move(covered), true);
}

void ObjectListModel::showDecisions(std::vector<rules::ObjectDecision> decisions)
{
    std::vector<rules::CoveredObject> shown;
    shown.reserve(decisions.size());
    for (rules::ObjectDecision &decision : decisions)
        shown.push_back({std::move(decision), false});
    show(std::move(shown), false);
}

void ObjectListModel::clear()
{
    show({}, false);
}

QList<ObjectListModel::Column> ObjectListModel::shownColumns() const
{
    QList<Column> columns{Object, Line, Given, Predicted};
    if (forRule)
        columns.append(ForRule);
    if (withFolds)
        columns.append(Fold);
    return columns;
}

QString ObjectListModel::countText(std::size_t count)
{
    return count == 1 ? tr("1 object") : tr("%1 objects").arg(count);
}

int ObjectListModel::lineOf(int row) const
{
    return row >= 0 && row < int(objects.size()) ? objects[std::size_t(row)].decision.line : 0;
}

int ObjectListModel::foldOf(int row) const
{
    return row >= 0 && row < int(objects.size()) ? objects[std::size_t(row)].decision.fold : 0;
}

int ObjectListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(objects.size());
}

int ObjectListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(shownColumns().size());
}

QVariant ObjectListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const rules::CoveredObject &object = objects[std::size_t(index.row())];
    const Column column = shownColumns().value(index.column());
    if (role == Qt::TextAlignmentRole && (column == Line || column == Fold))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (column) {
    case Object:
        return text(object.decision.id);
    case Line:
        return object.decision.line;
    case Given:
        return text(object.decision.given);
    case Predicted:
        return text(object.decision.predicted);
    case ForRule:
        if (object.decision.given == "?")
            return tr("not an example");
        return object.positive ? tr("positive") : tr("negative");
    case Fold:
        return object.decision.fold;
    }
    return {};
}

QVariant ObjectListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (shownColumns().value(section)) {
    case Object:
        return tr("Object");
    case Line:
        return tr("Line");
    case Given:
        return tr("Given");
    case Predicted:
        return tr("Predicted");
    case ForRule:
        return tr("For this rule");
    case Fold:
        return tr("Fold");
    }
    return {};
}
