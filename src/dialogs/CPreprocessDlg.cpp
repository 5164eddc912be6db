/*
 * Builds the pre-processing window and turns its choices into one partition run. Fields and
 * controls trade values only through updateData, which runs exchange: false shows the members,
 * true reads the edits back. initDialog disables everything past the file row; browse opens the
 * information button and the three radio buttons once a data file is named, and chooseMethod then
 * opens the edits that its method needs. accept reads the fields, closes the window and hands over
 * to runPartition, which picks the preprocessorLink call from the partitionMethod that
 * chooseMethod stored.
 */
#include "dialogs/CPreprocessDlg.h"

#include "commands/SessionCommands.h"
#include "platform/Controls.h"
#include "platform/Messages.h"
#include "platform/Ui.h"
#include "session/SessionSettings.h"
#include "toollink/PreprocessorLink.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <limits>

namespace {

// The label gets a control id so that enableControls can find it. The greying itself is done by
// initDialog, and chooseMethod leaves both labels grey whichever method is picked.
QLabel *makeDisabledLabel(int id, const QString &text, QWidget *parent)
{
    QLabel *label = makeRightAlignedLabel(text, parent);
    setControlId(label, id);
    return label;
}

} // namespace

CPreprocessDlg::CPreprocessDlg(QWidget *owner)
    : ExchangeDialog(owner)
{
    setWindowTitle(QStringLiteral("Data Pre-Processing"));
    buildControls();
}

void CPreprocessDlg::buildControls()
{
    QLineEdit *source = makeEdit(SourceFileEdit, this);
    QPushButton *browser = makeButton(BrowseButton, QStringLiteral("..."), this);
    browser->setAutoDefault(false);
    fitWidthTo(browser, QStringLiteral("..."), 24);
    auto *sourceRow = new QHBoxLayout;
    sourceRow->addWidget(makeRightAlignedLabel(QStringLiteral("Source data file: "), this));
    sourceRow->addWidget(source, 1);
    sourceRow->addWidget(browser);

    QPushButton *information =
        makeButton(InformationButton, QStringLiteral("Get information on data"), this);
    information->setAutoDefault(false);
    // Some styles size a button to its text with hardly a margin, and a long text then runs
    // into the frame: leave it a character's room on either side.
    information->setMinimumWidth(information->sizeHint().width() +
                                 2 * information->fontMetrics().averageCharWidth());
    auto *informationRow = new QHBoxLayout;
    informationRow->addStretch(1);
    informationRow->addWidget(information);

    // The three radio buttons share this group as parent, and Qt makes sibling radio buttons
    // exclusive by default, so choosing one clears the others without a QButtonGroup.
    auto *group = new QGroupBox(QStringLiteral(" Data Partition method "), this);
    auto *kFold = makeControl<QRadioButton>(KFoldRadio, group, QStringLiteral("K-Fold"));
    auto *leaveOneOut =
        makeControl<QRadioButton>(LeaveOneOutRadio, group, QStringLiteral("Leave One Out"));
    auto *split = makeControl<QRadioButton>(SplitRadio, group, QStringLiteral("Split"));
    QPushButton *fewer = makeStepButton(FewerFoldsButton, QStringLiteral("<"), group);
    QLineEdit *foldsEdit = makeCentredEdit(FoldsEdit, group);
    fitWidthTo(foldsEdit, QStringLiteral("00000000"));
    // folds is an integer, so the edit takes digits only; the training rate below has no such
    // filter and is checked after each edit in onTrainingRateEdited.
    makeDigitsOnly(foldsEdit);
    QPushButton *more = makeStepButton(MoreFoldsButton, QStringLiteral(">"), group);
    // Enter in the dialog means OK, whichever step button was pressed last.
    for (QPushButton *step : {fewer, more})
        step->setAutoDefault(false);
    QLineEdit *rate = makeCentredEdit(TrainingRateEdit, group);
    fitWidthTo(rate, QStringLiteral("0.000000"));

    auto *foldsRow = new QHBoxLayout;
    foldsRow->setSpacing(2);
    foldsRow->addWidget(fewer);
    foldsRow->addWidget(foldsEdit);
    foldsRow->addWidget(more);
    foldsRow->addStretch(1);
    auto *grid = new QGridLayout(group);
    grid->setColumnStretch(1, 1);
    grid->addWidget(kFold, 0, 0);
    grid->addWidget(makeDisabledLabel(FoldsLabel, QStringLiteral("Number of folds:   "), group), 0,
                    1);
    grid->addLayout(foldsRow, 0, 2);
    grid->addWidget(leaveOneOut, 1, 0);
    grid->addWidget(split, 2, 0);
    grid->addWidget(
        makeDisabledLabel(TrainingRateLabel, QStringLiteral("Training rate:   "), group), 2, 1);
    grid->addWidget(rate, 2, 2, Qt::AlignLeft);

    QPushButton *ok = makeButton(OkButton, QStringLiteral("OK"), this);
    // Enter presses this button as long as no auto-default button has the focus, which is why the
    // other push buttons set here have autoDefault switched off.
    ok->setDefault(true);
    QPushButton *cancel = makeButton(CancelButton, QStringLiteral("Cancel"), this);
    cancel->setAutoDefault(false);
    QHBoxLayout *buttonRow = makeButtonRow({ok, cancel});

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(sourceRow);
    layout->addLayout(informationRow);
    layout->addWidget(group);
    layout->addStretch(1);
    layout->addLayout(buttonRow);

    // The order of the window's template.
    chainTabOrder({source, browser, information, kFold, leaveOneOut, split, fewer, foldsEdit, more,
                   rate, ok, cancel});
    // 306 x 171 dialog units at the usual base units.
    resize(sizeHint().expandedTo(QSize(459, 278)));

    connect(browser, &QPushButton::clicked, this, &CPreprocessDlg::browse);
    connect(information, &QPushButton::clicked, this, &CPreprocessDlg::describeData);
    // clicked comes from the user's choice and not from setChecked, so chooseMethod runs only for
    // a real selection, and again if the chosen button is clicked once more.
    connect(kFold, &QRadioButton::clicked, this, [this] { chooseMethod(KFold); });
    connect(leaveOneOut, &QRadioButton::clicked, this, [this] { chooseMethod(LeaveOneOut); });
    connect(split, &QRadioButton::clicked, this, [this] { chooseMethod(Split); });
    connect(fewer, &QPushButton::clicked, this, &CPreprocessDlg::fewerFolds);
    connect(more, &QPushButton::clicked, this, &CPreprocessDlg::moreFolds);
    // Only the user's own typing: pushing the members into the controls raises no signal.
    connect(rate, &QLineEdit::textEdited, this, &CPreprocessDlg::onTrainingRateEdited);
    connect(ok, &QPushButton::clicked, this, &CPreprocessDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CPreprocessDlg::reject);
}

// Used in both directions. The method is not here, because the radio buttons report to
// chooseMethod directly. sourceFile is, so a path typed by hand reaches the member at the next
// updateData(true).
void CPreprocessDlg::exchange(DataExchange &dx)
{
    dx.text(SourceFileEdit, sourceFile);
    dx.integer(FoldsEdit, folds);
    dx.number(TrainingRateEdit, trainingRate);
}

// Gives the members their starting values first and pushes them into the edits last; with
// updateData before the assignments, the edits would show the values left from before. sourceFile
// is not reset.
void CPreprocessDlg::initDialog()
{
    ExchangeDialog::initDialog();
    partitionMethod = NoMethod;
    folds = 10;
    trainingRate = 0.7f;
    enableControls({InformationButton, KFoldRadio, LeaveOneOutRadio, SplitRadio, FewerFoldsButton,
                    MoreFoldsButton, FoldsEdit, FoldsLabel, TrainingRateLabel, TrainingRateEdit},
                   false);
    updateData(false);
}

// Ids are looked up at each call, and one without a control is passed over, so a list may name a
// control that the window does not have.
void CPreprocessDlg::enableControls(std::initializer_list<int> ids, bool enabled)
{
    for (int id : ids) {
        if (QWidget *control = findControl(this, id))
            control->setEnabled(enabled);
    }
}

// For example "iris.DAT", "iris.dat" and "iris.data" pass, while "iris.txt" does not.
bool CPreprocessDlg::isDataFileName(const QString &name)
{
    return name.contains(QLatin1String(".dat"), Qt::CaseInsensitive);
}

void CPreprocessDlg::browse()
{
    const QString chosen = Ui::instance().openFile(this, SessionCommands::dataFileFilter);
    // An empty name means that the choice was cancelled: the member keeps the earlier file, and
    // the test below then judges that one.
    if (!chosen.isEmpty()) {
        sourceFile = chosen;
        updateData(false);
    }
    // Once enabled, they stay so for the rest of the showing.
    if (isDataFileName(sourceFile))
        enableControls({InformationButton, KFoldRadio, LeaveOneOutRadio, SplitRadio}, true);
}

// The file chosen, not what may have been typed into the edit since.
void CPreprocessDlg::describeData()
{
    if (isDataFileName(sourceFile))
        preprocessorLink.describeData(SessionSettings::toolFileArgument(sourceFile));
}

// K-Fold opens the folds edit with its two arrows, Split opens the rate, and Leave One Out closes
// both. The push that follows rewrites the edits from the members, so text not read since it was
// typed gives way to the held value.
void CPreprocessDlg::chooseMethod(PartitionMethod method)
{
    enableControls({FoldsEdit, FewerFoldsButton, MoreFoldsButton}, method == KFold);
    enableControls({TrainingRateEdit}, method == Split);
    updateData(false);
    partitionMethod = method;
}

// The arrows step the member, not what the edit shows.
void CPreprocessDlg::fewerFolds()
{
    // Stops at 1: from 2 a press gives 1, and the next press leaves it there.
    if (folds > 1)
        --folds;
    updateData(false);
}

void CPreprocessDlg::moreFolds()
{
    // Stepping past the largest qint32 would be signed overflow, which is undefined in C++, so the
    // value stays at the limit.
    if (folds < std::numeric_limits<qint32>::max())
        ++folds;
    updateData(false);
}

// Runs at each keystroke, so a half-typed number is judged too: "0", "0." and "0.7" pass one after
// another, while a leading "7" is refused at once.
void CPreprocessDlg::onTrainingRateEdited()
{
    // Must be taken before updateData(true), which overwrites the member; it is what the edit goes
    // back to when the new rate lies outside 0 to 1. Both ends are allowed.
    const float previous = trainingRate;
    updateData(true);
    if (trainingRate < 0 || trainingRate > 1) {
        Ui::instance().message(this,
                               QStringLiteral("The training rate parameter has a wrong value.\n"
                                              "It must be between 0 and 1."),
                               Caption::toolError, Ui::Icon::Error);
        trainingRate = previous;
        updateData(false);
    }
}

void CPreprocessDlg::accept()
{
    // Values that could not be read have been told; nothing runs with the old ones, and the
    // window stays open for the user to mend them.
    if (!updateData(true))
        return;
    // The window closes before the partition starts, so a failure is told after it has gone. A
    // name that fails isDataFileName also closes it, with no run and no message.
    QDialog::accept();
    if (!isDataFileName(sourceFile))
        return;
    if (!runPartition(SessionSettings::toolFileArgument(sourceFile)))
        showError(this,
                  QStringLiteral("An error occurred while performing the pre-processing of data."),
                  Caption::toolError);
}

// Whether PELTRIX was reached; true when no method was chosen, since then nothing failed.
bool CPreprocessDlg::runPartition(const QString &base)
{
    // Each method passes on only its own parameter, so a changed rate has no effect on a K-Fold
    // run, nor the number of folds on a Split.
    switch (partitionMethod) {
    case KFold:
        return preprocessorLink.partitionKFold(base, folds);
    case LeaveOneOut:
        return preprocessorLink.partitionLeaveOneOut(base);
    case Split:
        return preprocessorLink.partitionSplit(base, trainingRate);
    default:
        return true;
    }
}
