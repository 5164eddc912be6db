#include "dialogs/ObjectListModel.h"

namespace {

QString text(const std::string &value)
{
    return QString::fromUtf8(value.data(), qsizetype(value.size()));
}

} // namespace

ObjectListModel::ObjectListModel(QObject *parent)
    : QAbstractTableModel(parent)
{}

void ObjectListModel::showCovered(std::vector<rules::CoveredObject> covered)
{
    beginResetModel();
    objects = std::move(covered);
    forRule = true;
    endResetModel();
}

void ObjectListModel::showDecisions(std::vector<rules::ObjectDecision> decisions)
{
    beginResetModel();
    objects.clear();
    objects.reserve(decisions.size());
    for (rules::ObjectDecision &decision : decisions)
        objects.push_back({std::move(decision), false});
    forRule = false;
    endResetModel();
}

void ObjectListModel::clear()
{
    showDecisions({});
}

QString ObjectListModel::countText(std::size_t count)
{
    return count == 1 ? tr("1 object") : tr("%1 objects").arg(count);
}

int ObjectListModel::lineOf(int row) const
{
    return row >= 0 && row < int(objects.size()) ? objects[std::size_t(row)].decision.line : 0;
}

int ObjectListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(objects.size());
}

int ObjectListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : (forRule ? ForRule + 1 : ForRule);
}

QVariant ObjectListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const rules::CoveredObject &object = objects[std::size_t(index.row())];
    if (role == Qt::TextAlignmentRole && index.column() == Line)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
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
    }
    return {};
}

QVariant ObjectListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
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
    }
    return {};
}
