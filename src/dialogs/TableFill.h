#pragma once

#include "crossval/CrossValidationTables.h"

class QTableWidget;
class QWidget;

// A read-only table widget without row numbers, for the results windows.
QTableWidget *makeResultsTable(int id, QWidget *parent);
// Fills the table from text rows whose first row is the header. A cell of several lines shows
// its first in the table and the whole text in its tooltip; numbers are right-aligned.
void fillTable(QTableWidget *table, const CrossValidationTables::Table &rows);
