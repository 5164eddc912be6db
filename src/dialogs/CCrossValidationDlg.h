#pragma once

#include "crossval/CrossValidationRun.h"
#include "dialogs/RunWindow.h"
#include "experiment/ExportProvenance.h"
#include "rules/FoldRuleSet.h"

#include <optional>

class ConfusionHeatMap;
class ElidedLabel;
class ObjectListModel;
class QBarCategoryAxis;
class QBarSet;
class QPushButton;
class QTableView;
class QTableWidget;
class RunPanel;

// The "Cross-validation" window: PELTRIX's k-fold partition of the data file, then KOVA's
// learning and recognition runs of every fold, several folds at once, with the figures per
// fold and over all folds, a confusion matrix and a chart of the folds' accuracies. The runs
// never block the window; Cancel, Close and closing the window stop every tool the run started.
//
//     CCrossValidationDlg dlg(sessionSettings.dataFile, this);
//     Ui::instance().runModal(&dlg);
class CCrossValidationDlg : public RunWindow
{
    Q_OBJECT

public:
    enum ControlId {
        DataFileLabel = 1201,
        FoldsEdit = 1202,
        ParallelEdit = 1203,
        StartButton = 1204,
        StopButton = 1205,
        CopyButton = 1206,
        SaveButton = 1207,
        ProgressBar = 1208,
        StatusLabel = 1209,
        FoldTable = 1210,
        ConfusionTable = 1211,
        AccuracyChart = 1212,
        ProblemsEdit = 1213,
        FolderLabel = 1214,
        BrowseButton = 1215,
        HeatMap = 1216,
        CellObjectTable = 1217,
        RulesButton = 1218,
        CloseButton = 2,
    };

    static constexpr qint32 minFolds = 2;
    static constexpr qint32 maxFolds = 10000;
    static constexpr qint32 maxParallel = 1024;

    explicit CCrossValidationDlg(const QString &dataFile, QWidget *owner = nullptr);
    ~CCrossValidationDlg() override;

    QString dataFile;
    qint32 folds = 10;
    qint32 parallel = 1;
    // Where the runs read the machine's free memory; tests give figures of their own.
    RunSlots::MemoryReader memory = RunSlots::systemMemory;

    const CrossValidationRun &run() const { return crossValidation; }
    // The accuracy bars of the chart, one per fold; failed folds show none.
    const QBarSet *accuracyBars() const { return bars; }

    void start();
    // The Rules window on the folds' rules.
    void showRules();
    const ConfusionHeatMap *heatMapOfFolds() const { return heatMap; }
    void copyTables();
    void saveTables();
    bool isRunning() const override;

protected:
    void exchange(DataExchange &dx) override;
    void stopRun() override;
    QString stopQuestion() const override;

private:
    void buildControls();
    void keepWithinScreen();
    void showDataFile();
    void browse();
    QWidget *buildChart();
    QWidget *buildHeatMap();
    void showHeatMap();
    void showCellObjects(int given, int predicted);
    void showRunState();
    QString runningText() const;
    void showResults();
    void showProgress();
    void clearResults();
    void onFinished();

    CrossValidationRun crossValidation;
    RunPanel *runPanel = nullptr;
    QPushButton *copyButton = nullptr;
    QPushButton *saveButton = nullptr;
    QPushButton *closeButton = nullptr;
    ElidedLabel *fileLabel = nullptr;
    ElidedLabel *folder = nullptr;
    QTableWidget *foldTable = nullptr;
    QTableWidget *confusionTable = nullptr;
    QBarSet *bars = nullptr;
    ConfusionHeatMap *heatMap = nullptr;
    ObjectListModel *cellObjects = nullptr;
    QTableView *cellObjectTable = nullptr;
    QPushButton *rulesButton = nullptr;
    // The finished folds' decisions, as their rules decide on their testing files.
    std::optional<rules::FoldRuleSet> foldDecisions;
    QBarCategoryAxis *foldAxis = nullptr;
    ExportProvenance provenance; // of the results shown: the run's data file as it started
};
