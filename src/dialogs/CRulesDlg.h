#pragma once

#include "platform/ExchangeDialog.h"
#include "rules/FoldRuleSet.h"
#include "rules/RuleSetEvaluation.h"

#include <QMap>

#include <QString>

#include <optional>

class ConfusionHeatMap;
class ElidedLabel;
class ObjectListModel;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableView;
class RulesFilterModel;
class RulesTableModel;

// The "Rules" window: the rules of a rule file with their figures on the data file and on a
// testing file chosen in the window, evaluated as KOVA's recognition evaluates them; the
// objects behind a rule or behind a cell of the confusion matrix, each one opened at its line
// in the text file viewer; the statements the window could not read; CSV and JSON export.
// Opened on a cross-validation's folder, the distinct rules of its folds with the number of
// folds that learned each and their testing figures pooled over those folds.
//
//     CRulesDlg dlg(sessionSettings.ruleFile, sessionSettings.dataFile, this);
//     Ui::instance().runModal(&dlg);
class CRulesDlg : public ExchangeDialog
{
    Q_OBJECT

public:
    enum ControlId {
        RuleFileLabel = 1301,
        DataFileLabel = 1302,
        TestFileLabel = 1303,
        TestFileButton = 1304,
        ConceptCombo = 1305,
        FindEdit = 1306,
        RuleTable = 1307,
        ObjectsOfCombo = 1308,
        ObjectsLabel = 1309,
        ObjectTable = 1310,
        ShowObjectButton = 1311,
        HeatMap = 1312,
        ProblemList = 1313,
        ExportCsvButton = 1314,
        ExportJsonButton = 1315,
        CloseButton = 2,
    };

    // A folder holding a cross-validation's fold files: "<stem>_fold<N>_train.rul" beside
    // "<stem>_fold<N>_test.dat".
    struct CrossValidationFolder
    {
        QString path;
    };

    CRulesDlg(const QString &ruleFile, const QString &dataFile, QWidget *owner = nullptr);
    explicit CRulesDlg(const CrossValidationFolder &folder, QWidget *owner = nullptr);
    ~CRulesDlg() override;

    QString ruleFile;
    QString dataFile;
    QString testFile; // empty: none

    // Evaluates the rules on the testing file; false, with the reason among the problems,
    // when it cannot be read.
    bool setTestFile(const QString &path);
    void chooseTestFile();
    void showObjectInFile();
    void exportCsv();
    void exportJson();

    const std::optional<rules::RuleSetEvaluation> &evaluation() const { return evaluated; }
    const std::optional<rules::FoldRuleSet> &foldRules() const { return folds; }
    QTableView *ruleTable() const { return table; }
    QTableView *objectTable() const { return objects; }
    ConfusionHeatMap *heatMap() const { return matrix; }

protected:
    void exchange(DataExchange &dx) override;

private:
    void buildControls();
    void load();
    void loadFolds(const QString &folder);
    void showFiles();
    void showConcepts();
    void showProblems();
    rules::DataRole objectsRole() const;
    void showRuleObjects();
    void showMatrix();
    void showCellObjects(int given, int predicted);
    void showObjectsCaption(const QString &text);
    QString exportPath(const QString &suffix) const;

    std::optional<rules::RuleSetEvaluation> evaluated;
    std::optional<rules::FoldRuleSet> folds; // instead, for a cross-validation
    QMap<int, QString> foldTestFiles;
    QStringList fileProblems;    // the files that could not be read, and why
    std::size_t matrixShown = 0; // which of the evaluation's matrices the heat map shows

    RulesTableModel *ruleModel = nullptr;
    RulesFilterModel *ruleFilter = nullptr;
    ObjectListModel *objectModel = nullptr;
    QWidget *fileRows = nullptr;
    QLabel *foldsLabel = nullptr;
    ElidedLabel *ruleLabel = nullptr;
    ElidedLabel *dataLabel = nullptr;
    ElidedLabel *testLabel = nullptr;
    QComboBox *concepts = nullptr;
    QLineEdit *find = nullptr;
    QTableView *table = nullptr;
    QLabel *objectsOfLabel = nullptr;
    QComboBox *objectsOf = nullptr;
    QLabel *objectsCaption = nullptr;
    QTableView *objects = nullptr;
    QPushButton *showObject = nullptr;
    ConfusionHeatMap *matrix = nullptr;
    QLabel *problemsCaption = nullptr;
    QListWidget *problems = nullptr;
};
