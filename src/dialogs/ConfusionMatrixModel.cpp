#include "dialogs/ConfusionMatrixModel.h"

#include "dialogs/ObjectListModel.h"

#include <QColor>
#include <QPalette>

namespace {

QString text(const std::string &value)
{
    return QString::fromUtf8(value.data(), qsizetype(value.size()));
}

QColor mixed(const QColor &from, const QColor &to, double share)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * share),
                            float(from.greenF() + (to.greenF() - from.greenF()) * share),
                            float(from.blueF() + (to.blueF() - from.blueF()) * share));
}

} // namespace

ConfusionMatrixModel::ConfusionMatrixModel(QObject *parent)
    : QAbstractTableModel(parent)
{}

void ConfusionMatrixModel::setMatrix(rules::ConfusionMatrix matrix)
{
    beginResetModel();
    shownMatrix = std::move(matrix);
    largest = 0;
    for (const auto &row : shownMatrix.cells) {
        for (const auto &cell : row)
            largest = std::max(largest, cell.size());
    }
    endResetModel();
}

void ConfusionMatrixModel::setShown(Shown shown)
{
    shownAs = shown;
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int ConfusionMatrixModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(shownMatrix.values.size());
}

int ConfusionMatrixModel::columnCount(const QModelIndex &parent) const
{
    return rowCount(parent);
}

std::size_t ConfusionMatrixModel::rowTotal(std::size_t row) const
{
    std::size_t total = 0;
    for (std::size_t column = 0; column < shownMatrix.values.size(); ++column)
        total += shownMatrix.count(row, column);
    return total;
}

std::size_t ConfusionMatrixModel::columnTotal(std::size_t column) const
{
    std::size_t total = 0;
    for (std::size_t row = 0; row < shownMatrix.values.size(); ++row)
        total += shownMatrix.count(row, column);
    return total;
}

// The cell's share of what the colours compare it with: its row, its column, or the largest
// cell when counts are shown.
double ConfusionMatrixModel::share(const QModelIndex &index) const
{
    const auto row = std::size_t(index.row());
    const auto column = std::size_t(index.column());
    const double count = double(shownMatrix.count(row, column));
    double whole = double(largest);
    if (shownAs == Shown::RowPercentages)
        whole = double(rowTotal(row));
    else if (shownAs == Shown::ColumnPercentages)
        whole = double(columnTotal(column));
    return whole > 0 ? count / whole : 0;
}

QVariant ConfusionMatrixModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const auto row = std::size_t(index.row());
    const auto column = std::size_t(index.column());
    const std::size_t count = shownMatrix.count(row, column);
    switch (role) {
    case Qt::DisplayRole:
        if (shownAs == Shown::Counts)
            return QString::number(count);
        return QStringLiteral("%1 %").arg(100 * share(index), 0, 'f', 1);
    case Qt::AccessibleTextRole:
    case Qt::ToolTipRole:
        return tr("given %1, predicted %2: %3")
            .arg(text(shownMatrix.values[row]), text(shownMatrix.values[column]),
                 ObjectListModel::countText(count));
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::BackgroundRole: {
        const QPalette palette;
        return mixed(palette.color(QPalette::Base), palette.color(QPalette::Highlight),
                     share(index));
    }
    case Qt::ForegroundRole: {
        const QPalette palette;
        return palette.color(share(index) > 0.5 ? QPalette::HighlightedText : QPalette::Text);
    }
    case Qt::UserRole:
        return qulonglong(count);
    }
    return {};
}

QVariant ConfusionMatrixModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section < 0 || section >= rowCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    const QString value = text(shownMatrix.values[std::size_t(section)]);
    if (role == Qt::DisplayRole)
        return value;
    if (role == Qt::ToolTipRole || role == Qt::AccessibleTextRole)
        return orientation == Qt::Vertical ? tr("given %1").arg(value)
                                           : tr("predicted %1").arg(value);
    return QAbstractTableModel::headerData(section, orientation, role);
}
