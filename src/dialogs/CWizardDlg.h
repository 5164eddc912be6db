#pragma once

#include "platform/ExchangeDialog.h"

#include <QList>
#include <QString>
#include <array>

class QObject;
class QPushButton;
class QRadioButton;
class QWidget;

// "Ondrel Wizard": a learning or testing task in five steps in one window: the task, the
// files, a look at them, the learning parameters (learning only) and the run. The files chosen
// become the session's current files at once; OK at the last step closes the wizard and runs
// the task. Shown modally by the main window's "Start Wizard":
//
//     CWizardDlg wizard(this);
//     Ui::instance().runModal(&wizard);
class CWizardDlg : public ExchangeDialog
{
    Q_OBJECT

public:
    enum ControlId {
        OkButton = 1,
        CancelButton = 2,
        BackButton = 1064,
        NextButton = 1065,
        TaskSelectionGroup = 1066,
        TaskQuestionLabel = 1067,
        LearnRadio = 1068,
        TestRadio = 1069,
        ReportGroup = 1070,
        TaskEdit = 1071,
        DataFileEdit = 1072,
        RuleFileEdit = 1073,
        FileSpecificationGroup = 1076,
        SelectDataButton = 1077,
        SelectRuleButton = 1078,
        FileSpecificationLabel = 1079,
        FileExaminationGroup = 1080,
        FileExaminationLabel = 1081,
        ViewDataButton = 1082,
        ViewRuleButton = 1083,
        ParametersGroup = 1084,
        ParametersLabel = 1085,
        ParametersButton = 1086,
        PerformGroup = 1087,
        PerformLabel = 1088,
        PerformNoteLabel = 1089,
    };

    static constexpr int stepCount = 5;

    // The task's name once step 1 has been left.
    static inline const QString learnTask = QStringLiteral("LEARN");
    static inline const QString testTask = QStringLiteral("TEST");

    // Null for no owner; the main window passes itself.
    explicit CWizardDlg(QWidget *owner = nullptr);

    int currentStep() const { return step; }

    // OK at the last step: the wizard closes first, then the task runs; returns when the run
    // and its closing message are done.
    void accept() override;

protected:
    void exchange(DataExchange &dx) override;
    void initDialog() override;

private:
    void buildControls();
    QWidget *buildReportGroup();
    QWidget *buildStepArea();
    QWidget *buildStepGroup(int number, int groupId, const QString &title, int labelId,
                            const QString &text, const QList<QWidget *> &controls);

    void showStep(int shown);
    void keepFocusOnAButton(int shown);
    void showCaption();
    void goNext();
    void goBack();
    void selectDataFile();
    void selectRuleFile();
    void selectFile(QString (*select)(QObject *owner), QString &chosen);
    void viewDataFile();
    void viewRuleFile();
    void viewFile(const QString &path, bool editable);
    void setLearningParameters();

    bool isLearning() const { return task == learnTask; }
    // Whether the files the task needs have been chosen in this wizard.
    bool hasTaskFiles() const;

    QString task;
    QString dataFile;
    QString ruleFile;
    int step = 1;

    // Each step's controls, shown while it is current; the rule file's buttons only for tests.
    std::array<QList<QWidget *>, stepCount> stepControls;
    QPushButton *okButton = nullptr;
    QPushButton *backButton = nullptr;
    QPushButton *nextButton = nullptr;
    QRadioButton *learnRadio = nullptr;
    QPushButton *selectRuleButton = nullptr;
    QPushButton *viewRuleButton = nullptr;
};
