#pragma once

#include "experiment/CrossValidationTables.h"

class QValueAxis;
class QTableWidget;
class QWidget;

// The controls that the results windows share, built alike.

// A read-only table widget without row numbers, for the results windows.
QTableWidget *makeResultsTable(int id, QWidget *parent);
// Fills the table from text rows whose first row is the header. A cell of several lines shows
// its first in the table and the whole text in its tooltip; numbers are right-aligned.
void fillTable(QTableWidget *table, const CrossValidationTables::Table &rows);
// An axis of accuracy in percent, from 0 to 100.
QValueAxis *makeAccuracyAxis();
