#pragma once

#include <QString>

// One cell of a comma-separated export, as every CSV writer of the program writes it.
namespace CsvCell {

// Text that a spreadsheet would take for a formula (it begins with =, +, -, @, a tab or a
// carriage return) gets a leading ' so that it stays text; a number stays a number. The cell
// is quoted when it holds a comma, a quote or a line break.
QString text(const QString &cell);

} // namespace CsvCell
