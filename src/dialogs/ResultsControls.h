#pragma once

#include "experiment/CrossValidationTables.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QValueAxis;
class QTableWidget;
class QVBoxLayout;
class QWidget;

// The controls that the results windows share, built alike.

struct RunStatusRows
{
    QProgressBar *progress = nullptr;
    QLabel *status = nullptr; // what the run does, or how it ended
    QLabel *folder = nullptr; // where its files are, selectable
};
// Adds the three rows under the run's settings.
RunStatusRows addRunStatusRows(QVBoxLayout *layout, QWidget *parent, int progressId, int statusId,
                               int folderId);
// Adds the results above a read-only box for what went wrong, the results taking most room.
QPlainTextEdit *addResultsAndProblems(QVBoxLayout *layout, QWidget *parent, QWidget *results,
                                      int problemsId, const QString &placeholder);

// A read-only table widget without row numbers, for the results windows.
QTableWidget *makeResultsTable(int id, QWidget *parent);
// Fills the table from text rows whose first row is the header. A cell of several lines shows
// its first in the table and the whole text in its tooltip; numbers are right-aligned.
void fillTable(QTableWidget *table, const CrossValidationTables::Table &rows);
// An axis of accuracy in percent, from 0 to 100.
QValueAxis *makeAccuracyAxis();
