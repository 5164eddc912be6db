#include "platform/CsvCell.h"

#include <QRegularExpression>

namespace CsvCell {

namespace {

bool isNumber(const QString &cell)
{
    static const QRegularExpression number(
        QStringLiteral("^[-+]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][-+]?[0-9]+)?$"));
    return number.match(cell).hasMatch();
}

bool wouldRun(const QString &cell)
{
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    return !cell.isEmpty() && formulaStarts.contains(cell.front()) && !isNumber(cell);
}

} // namespace

QString text(const QString &cell)
{
    const QString value = wouldRun(cell) ? QLatin1Char('\'') + cell : cell;
    if (!value.contains(QLatin1Char(',')) && !value.contains(QLatin1Char('"')) &&
        !value.contains(QLatin1Char('\n')) && !value.contains(QLatin1Char('\r')))
        return value;
    QString quoted = value;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace CsvCell
