#pragma once

#include "experiment/Experiment.h"
#include "experiment/ExperimentSummary.h"
#include "experiment/ReportFormats.h"

#include <QList>
#include <QWidget>

class CriticalDifferenceView;
class QAction;
class QTextBrowser;
class QToolButton;

// The Experiment window's comparison of the variants across the data files: the
// critical-difference diagram over the rank tests' tables, and the exports of the diagram
// (SVG, PDF) and of every table (TSV, CSV, Markdown, LaTeX, as ondrel-experiment report
// --stats --format prints them, the CSV file after its provenance lines). Exports go beside
// the results folder, never into it.
class AcrossDataFilesPanel : public QWidget
{
    Q_OBJECT

public:
    enum class Picture { Svg, Pdf };

    explicit AcrossDataFilesPanel(QWidget *parent = nullptr);

    // The experiment's results as they are now; the exports read its folder again.
    void showResults(const Experiment &experiment, const ExperimentSummary &summary);
    // While a run lasts or before there are results, nothing is exported.
    void setExportsEnabled(bool enabled);

    CriticalDifferenceView *diagram() const { return view; }
    QAction *pictureAction(Picture picture) const;
    QAction *tablesAction(ReportFormats::Format format) const;

    void exportPicture(Picture picture);
    void exportTables(ReportFormats::Format format);

private:
    void makeActions();
    QToolButton *makeMenuButton(const QString &text, const QList<QAction *> &actions);
    QString suggestedPath(const QString &ending) const;

    Experiment experiment;
    bool exportsEnabled = false;
    CriticalDifferenceView *view = nullptr;
    QTextBrowser *tables = nullptr;
    QList<QAction *> pictureActions; // in the order of Picture
    QList<QAction *> tableActions;   // in the order of ReportFormats::Format
};
