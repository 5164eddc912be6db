#pragma once

#include "dialogs/RunOnSettingsWidget.h"
#include "dialogs/RunWindow.h"
#include "experiment/Experiment.h"
#include "experiment/ExperimentFile.h"
#include "experiment/ExperimentFolder.h"
#include "platform/FolderLock.h"

#include <QMap>
#include <QTimer>

#include <optional>

class AcrossDataFilesPanel;
class ExperimentExecutor;
class QBarCategoryAxis;
class QChart;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class RunPanel;

// The "Experiment" window: data files × parameter variants, each cross-validated r times with
// k folds, every variant compared with the baseline. The units run on this machine without
// blocking the window and write their records into the experiment's results folder, so that a
// cancelled or lost run is resumed by starting it again. Experiments are opened from and saved
// to experiment files. The controls edit one Experiment; Start runs a copy of it.
//
//     CExperimentDlg dlg(sessionSettings.dataFile, this);
//     Ui::instance().runModal(&dlg);
class CExperimentDlg : public RunWindow
{
    Q_OBJECT

public:
    enum ControlId {
        DataFileList = 1301,
        AddDataFileButton = 1302,
        RemoveDataFileButton = 1303,
        VariantList = 1304,
        AddVariantButton = 1305,
        RemoveVariantButton = 1306,
        VariantNameEdit = 1307,
        StatementsEdit = 1308,
        BaselineCombo = 1309,
        RepetitionsEdit = 1310,
        FoldsEdit = 1311,
        JobsEdit = 1312,
        OpenButton = 1313,
        SaveExperimentButton = 1314,
        StartButton = 1315,
        StopButton = 1316,
        CopyButton = 1317,
        SaveButton = 1318,
        ProgressBar = 1319,
        StatusLabel = 1320,
        ResultsTable = 1321,
        ScoreTable = 1322,
        AccuracyChart = 1323,
        ProblemsEdit = 1324,
        FolderLabel = 1325,
        SignificanceEdit = 1326,
        RunOnCombo = RunOnSettingsWidget::RunOnCombo,
        PartitionEdit = RunOnSettingsWidget::PartitionEdit,
        TimeLimitEdit = RunOnSettingsWidget::TimeLimitEdit,
        MemoryEdit = RunOnSettingsWidget::MemoryEdit,
        MaxRunningEdit = RunOnSettingsWidget::MaxRunningEdit,
        ResultsFolderEdit = 1332,
        AddDataFolderButton = 1333,
        HolmCorrectionCheck = 1334,
        CloseButton = 2,
    };

    static constexpr qint32 maxJobs = 1024;

    // The first variant starts from the parameters of dataFile, when there is one.
    explicit CExperimentDlg(const QString &dataFile, QWidget *owner = nullptr);
    ~CExperimentDlg() override;

    // How many units run at once on this machine; not part of the experiment.
    qint32 jobs = 1;

    // The experiment as the controls describe it, its results folder resolved.
    Experiment currentExperiment() const;
    bool isRunning() const override;
    QChart *chart() const { return accuracyChart; }
    AcrossDataFilesPanel *acrossDataFilesPanel() const { return acrossDataFiles; }

    void addDataFile(const QString &path);
    // Every ".dat" file of the folder, in the order of their names.
    void addDataFolder(const QString &folderPath);
    void addVariant();
    void openExperiment();
    // Opens the experiment file; false, with its problems shown, when it cannot be used.
    bool loadExperiment(const QString &path);
    void saveExperiment();
    void start();
    void cancel();
    void copyTables();
    void saveTables();
    // Whether the set-up differs from the one last opened or saved.
    bool hasUnsavedChanges() const;

protected:
    void exchange(DataExchange &dx) override;
    void stopRun() override;
    QString stopQuestion() const override;
    // A set-up with unsaved changes goes only when the user says so (offering to save it).
    bool mayClose() override;

private:
    void buildControls();
    QWidget *buildSetup();
    QWidget *buildChart();
    // The comparison across data files: the critical-difference diagram and the exports.
    void addAcrossDataFiles(QTabWidget *tabs);
    ExperimentExecutor *makeExecutor();
    void showVariant();
    void onVariantEdited();
    void refreshVariantNames();
    void showSetup();
    void showRunState();
    void showResults();
    void onFinished();
    void showProblems(const QList<ExperimentFile::Problem> &problems);
    void showCannotRun(const QString &text);
    // Records of units the set-up no longer has go only when the user says so: false when
    // the run is not to start, else how the folder is to treat them.
    std::optional<ExperimentFolder::Removed> askAboutRemovedUnits(const Experiment &toRun);
    void showProblemsPane(const QStringList &failures = {});
    QList<QByteArray> editedStatements() const;
    QString setupText() const;
    void markSaved();
    // The first data file of the set-up, or while it has none the one the window began with.
    QString leadingDataFile() const;
    QString baseFolder(const QString &experimentFile) const;
    // The results folder of the experiment saved as experimentFile, given as typed (empty for
    // the default).
    QString folderFor(const QString &experimentFile, const QString &given) const;
    void showDefaultFolder();
    bool askToSaveSetup();

    // What the controls edit. Its folderGiven is the results folder as typed, relative to the
    // experiment file's folder (to the first data file's while the experiment is not saved);
    // its folder is resolved by currentExperiment().
    Experiment experiment;
    QString firstDataFile;
    ExperimentExecutor *executor = nullptr;
    FolderLock folderLock; // held while a run uses the results folder
    Experiment running;    // the copy last started or opened, which the results are of
    QTimer resultsTimer;   // results are read again at most this often while units end
    int ended = 0;
    int total = 0;
    // On a cluster, each unit's state as the executor last said it: how many wait and run.
    QMap<int, QString> unitStates;
    bool statesToShow = false;          // states arrived that the status line does not show yet
    bool firstVariantUntouched = false; // made before there was a data file to start from
    bool cancelling = false;
    QString savedSetup;      // setupText() when last opened or saved
    QStringList runMessages; // what the executor said about the run as a whole

    QWidget *setupBox = nullptr;
    QListWidget *dataFiles = nullptr;
    QListWidget *variantList = nullptr;
    QPlainTextEdit *statements = nullptr;
    QComboBox *baseline = nullptr;
    RunOnSettingsWidget *runOnSettings = nullptr;
    RunPanel *runPanel = nullptr;
    QPushButton *copyButton = nullptr;
    QPushButton *saveButton = nullptr;
    QLabel *folder = nullptr;
    QLineEdit *folderEdit = nullptr;
    QTableWidget *results = nullptr;
    QTableWidget *scores = nullptr;
    QChart *accuracyChart = nullptr;
    QBarCategoryAxis *fileAxis = nullptr;
    AcrossDataFilesPanel *acrossDataFiles = nullptr;
};
