#include "dialogs/CWizardDlg.h"

#include "commands/SessionCommands.h"
#include "dialogs/CDataFileDlg.h"
#include "paramwindows/CLearnParamsDlg.h"
#include "platform/Controls.h"
#include "platform/Ui.h"
#include "session/SessionSettings.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QLabel *makeTextLabel(int id, const QString &text, QWidget *parent)
{
    auto *label = makeControl<QLabel>(id, parent, text);
    // "<OK>" and the like are words here, not markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

CWizardDlg::CWizardDlg(QWidget *owner)
    : ExchangeDialog(owner)
{
    buildControls();
    showCaption();
}

void CWizardDlg::buildControls()
{
    backButton = makeButton(BackButton, QStringLiteral("<<"), this);
    nextButton = makeButton(NextButton, QStringLiteral(">>"), this);
    okButton = makeButton(OkButton, QStringLiteral("OK"), this);
    okButton->setDefault(true);
    QPushButton *cancelButton = makeButton(CancelButton, QStringLiteral("Cancel"), this);
    for (QPushButton *button : {okButton, backButton, nextButton})
        button->setEnabled(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(buildReportGroup());
    layout->addWidget(buildStepArea(), 1);
    layout->addLayout(makeButtonRow({okButton, cancelButton}, {backButton, nextButton}));

    connect(backButton, &QPushButton::clicked, this, &CWizardDlg::goBack);
    connect(nextButton, &QPushButton::clicked, this, &CWizardDlg::goNext);
    connect(okButton, &QPushButton::clicked, this, &CWizardDlg::accept);
    connect(cancelButton, &QPushButton::clicked, this, &CWizardDlg::reject);

    // The buttons first, then what the steps show, as the window's template lists them.
    chainTabOrder({okButton, cancelButton, backButton, nextButton});
    // 367 x 182 dialog units at the usual base units.
    resize(sizeHint().expandedTo(QSize(551, 296)));
}

QWidget *CWizardDlg::buildReportGroup()
{
    auto *group = makeControl<QGroupBox>(ReportGroup, this, QStringLiteral("Report informations"));
    auto *grid = new QGridLayout(group);
    grid->setColumnStretch(1, 1);
    const struct
    {
        const char *label;
        int id;
    } fields[] = {{"Task: ", TaskEdit}, {"Data file:", DataFileEdit}, {"Rule file:", RuleFileEdit}};
    int row = 0;
    for (const auto &field : fields) {
        QLineEdit *edit = makeEdit(field.id, group);
        edit->setReadOnly(true);
        grid->addWidget(makeRightAlignedLabel(QString::fromLatin1(field.label), group), row, 0);
        grid->addWidget(edit, row++, 1);
    }
    findControl<QLineEdit>(group, TaskEdit)->setAlignment(Qt::AlignCenter);
    return group;
}

// The five steps' groups lie on one area; only the current step's group is shown.
QWidget *CWizardDlg::buildStepArea()
{
    auto *area = new QWidget(this);
    auto *stack = new QGridLayout(area);
    stack->setContentsMargins(0, 0, 0, 0);

    learnRadio = makeControl<QRadioButton>(LearnRadio, this, QStringLiteral("Learn task"));
    auto *testRadio = makeControl<QRadioButton>(TestRadio, this, QStringLiteral("Test task"));
    QPushButton *selectData = makeButton(SelectDataButton, QStringLiteral("Select DAT file"), this);
    selectRuleButton = makeButton(SelectRuleButton, QStringLiteral("Select RUL file"), this);
    QPushButton *viewData = makeButton(ViewDataButton, QStringLiteral("View DAT file"), this);
    viewRuleButton = makeButton(ViewRuleButton, QStringLiteral("View RUL file"), this);
    QPushButton *parameters =
        makeButton(ParametersButton, QStringLiteral("Set learning parameters"), this);

    const QList<QWidget *> groups{
        buildStepGroup(1, TaskSelectionGroup, QStringLiteral("Task selection"), TaskQuestionLabel,
                       QStringLiteral("What task do you want to perform?"),
                       {learnRadio, testRadio}),
        buildStepGroup(2, FileSpecificationGroup, QStringLiteral("File specification"),
                       FileSpecificationLabel,
                       QStringLiteral("Please, click on following button(s) to choose the file(s) "
                                      "to be used in current task"),
                       {selectData, selectRuleButton}),
        buildStepGroup(3, FileExaminationGroup, QStringLiteral("File examination"),
                       FileExaminationLabel,
                       QStringLiteral("In this step you can view (and edit, in case of DAT file) "
                                      "the selected files clicking on the appropriate button"),
                       {viewData, viewRuleButton}),
        buildStepGroup(4, ParametersGroup, QStringLiteral("Learning parameter setting"),
                       ParametersLabel,
                       QStringLiteral("In this step you can set the learning parameters.\n"
                                      "Please, click on <Set learning parameters> button if you "
                                      "want to set such parameters."),
                       {parameters}),
        buildStepGroup(
            5, PerformGroup, QStringLiteral("Perform task"), PerformLabel,
            QStringLiteral("Now it's all ready to perform the selected task.\n"
                           "Click on <OK> button to launch KOVA."),
            {makeTextLabel(PerformNoteLabel,
                           QStringLiteral("NOTE: Clicking on <OK> button this window will close "
                                          "and the task will be run. While this task is "
                                          "executing, you can see the program output on the "
                                          "main window. At the end of execution you can see the "
                                          "produced report file by the View menu."),
                           this)}),
    };
    // The area is as large as its largest group, so that the window keeps its size.
    QSize largest;
    for (QWidget *group : groups) {
        stack->addWidget(group, 0, 0);
        largest = largest.expandedTo(group->sizeHint());
    }
    area->setMinimumSize(largest);
    for (const QList<QWidget *> &controls : stepControls) {
        for (QWidget *control : controls)
            control->hide();
    }

    connect(learnRadio, &QRadioButton::clicked, nextButton,
            [this] { nextButton->setEnabled(true); });
    connect(testRadio, &QRadioButton::clicked, nextButton,
            [this] { nextButton->setEnabled(true); });
    connect(selectData, &QPushButton::clicked, this, &CWizardDlg::selectDataFile);
    connect(selectRuleButton, &QPushButton::clicked, this, &CWizardDlg::selectRuleFile);
    connect(viewData, &QPushButton::clicked, this, &CWizardDlg::viewDataFile);
    connect(viewRuleButton, &QPushButton::clicked, this, &CWizardDlg::viewRuleFile);
    connect(parameters, &QPushButton::clicked, this, &CWizardDlg::setLearningParameters);
    return area;
}

// A step's group: its text, then its controls; radio buttons one below the other, push
// buttons side by side.
QWidget *CWizardDlg::buildStepGroup(int number, int groupId, const QString &title, int labelId,
                                    const QString &text, const QList<QWidget *> &controls)
{
    auto *group = makeControl<QGroupBox>(groupId, this, title);
    auto *column = new QVBoxLayout(group);
    QLabel *label = makeTextLabel(labelId, text, group);
    column->addWidget(label);
    auto *row = new QHBoxLayout;
    for (QWidget *control : controls) {
        control->setParent(group);
        if (qobject_cast<QPushButton *>(control))
            row->addWidget(control);
        else
            column->addWidget(control);
    }
    row->addStretch(1);
    column->addLayout(row);
    column->addStretch(1);
    stepControls[number - 1] = QList<QWidget *>{group, label} + controls;
    return group;
}

void CWizardDlg::initDialog()
{
    updateData(false);
    step = 1;
    showStep(step);
}

void CWizardDlg::exchange(DataExchange &dx)
{
    dx.text(TaskEdit, task);
    dx.text(DataFileEdit, dataFile);
    dx.text(RuleFileEdit, ruleFile);
}

bool CWizardDlg::hasTaskFiles() const
{
    return !dataFile.isEmpty() && (isLearning() || !ruleFile.isEmpty());
}

void CWizardDlg::showStep(int shown)
{
    for (int i = 1; i <= stepCount; ++i) {
        for (QWidget *control : stepControls[i - 1])
            control->setVisible(i == shown);
    }
    selectRuleButton->setVisible(shown == 2 && !isLearning());
    viewRuleButton->setVisible(shown == 3 && !isLearning());
    switch (shown) {
    case 2:
        if (dataFile.isEmpty())
            nextButton->setEnabled(false);
        break;
    case 3:
    case 4:
        nextButton->setEnabled(true);
        break;
    case 5:
        nextButton->setEnabled(false);
        break;
    default:
        break;
    }
    keepFocusOnAButton(shown);
}

// A button that has just been disabled or hidden hands the focus on to the next control, a
// read-only field; the keyboard goes on from the step's first button, or OK, instead.
void CWizardDlg::keepFocusOnAButton(int shown)
{
    const QWidget *focused = focusWidget();
    if (focused && qobject_cast<const QAbstractButton *>(focused) && focused->isVisible() &&
        focused->isEnabled())
        return;
    if (shown == stepCount) {
        okButton->setFocus(Qt::OtherFocusReason);
        return;
    }
    for (QWidget *control : stepControls[shown - 1]) {
        auto *button = qobject_cast<QAbstractButton *>(control);
        if (button && button->isVisibleTo(this) && button->isEnabled()) {
            button->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

void CWizardDlg::showCaption()
{
    setWindowTitle(QStringLiteral("Ondrel Wizard - Step %1").arg(step));
}

void CWizardDlg::goNext()
{
    // The task is fixed each time the first step is left.
    if (step == 1) {
        task = learnRadio->isChecked() ? learnTask : testTask;
        updateData(false);
    }
    ++step;
    // A test has no learning parameters.
    if (task == testTask && step == 4)
        step = 5;
    showCaption();
    if (step == stepCount) {
        nextButton->setEnabled(false);
        okButton->setEnabled(true);
    }
    if (step > 1)
        backButton->setEnabled(true);
    showStep(step);
}

void CWizardDlg::goBack()
{
    if (step == stepCount)
        okButton->setEnabled(false);
    --step;
    if (task == testTask && step == 4)
        step = 3;
    showCaption();
    if (step == 1)
        backButton->setEnabled(false);
    if (step < stepCount)
        nextButton->setEnabled(true);
    showStep(step);
}

void CWizardDlg::selectDataFile()
{
    selectFile(SessionCommands::selectDataFile, dataFile);
}

void CWizardDlg::selectRuleFile()
{
    selectFile(SessionCommands::selectRuleFile, ruleFile);
}

// The choice becomes the session's current file at once and stays so when the wizard is
// cancelled; no result name and no pane changes, unlike the main window's Open commands.
void CWizardDlg::selectFile(QString (*select)(QObject *owner), QString &chosen)
{
    const QString path = select(this);
    if (path.isEmpty())
        return;
    chosen = path;
    if (hasTaskFiles())
        nextButton->setEnabled(true);
    updateData(false);
}

void CWizardDlg::viewDataFile()
{
    viewFile(sessionSettings.dataFile, true);
}

void CWizardDlg::viewRuleFile()
{
    viewFile(sessionSettings.ruleFile, false);
}

void CWizardDlg::viewFile(const QString &path, bool editable)
{
    CDataFileDlg viewer(path, path, editable, this);
    Ui::instance().runModal(&viewer);
}

// Over the wizard, which stays at its step; the window works on the session's current data
// file, and how it was closed does not matter.
void CWizardDlg::setLearningParameters()
{
    CLearnParamsDlg parameters(this);
    Ui::instance().runModal(&parameters);
}

void CWizardDlg::accept()
{
    // OK is only enabled at the last step; nothing else may start the task.
    if (step != stepCount || !updateData(true))
        return;
    // Closed first, so that the run is watched in the main window; the wizard's owner, in
    // front by then, owns the closing message.
    QDialog::accept();
    SessionCommands::runTask(isLearning() ? SessionCommands::Task::Learning
                                          : SessionCommands::Task::Testing,
                             SessionCommands::TaskOrigin::Wizard, parentWidget());
}
