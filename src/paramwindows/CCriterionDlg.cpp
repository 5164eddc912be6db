/*
 * Lets the user pick a goal and a tolerance for a given criterion and turns them into one
 * criterion entry. Values travel between controls and members through updateData: true reads the
 * controls, false writes them. The step buttons read, change the tolerance and write it back;
 * accept reads, validates and builds the entry, and reject empties it.
 */
#include "paramwindows/CCriterionDlg.h"

#include "params/CriterionEntry.h"
#include "platform/Controls.h"
#include "platform/Messages.h"
#include "platform/TextCodec.h"
#include "platform/Ui.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The name is kept twice: decoded for display, and as the original bytes, which go into the entry
// without a round trip through the decoder. The same encoding flag serves the tolerance when it is
// turned back into bytes.
CCriterionDlg::CCriterionDlg(const QByteArray &name, bool textAsUtf8, QWidget *owner)
    : ExchangeDialog(owner)
    , nameBytes(name)
    , asUtf8(textAsUtf8)
{
    criterionName = TextCodec::decodeAs(name, asUtf8);
    setWindowTitle(QStringLiteral("BestLef / PsLef parameter definition"));
    buildControls();
}

void CCriterionDlg::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    auto *fields = new QGridLayout;
    QLineEdit *name = makeCentredEdit(NameEdit, this, true);
    auto *goals = makeControl<QComboBox>(GoalCombo, this);
    // The goal is exchanged as the index in this list and compared with Minimize in accept, so the
    // item order and the goal constants must agree.
    goals->addItems({QStringLiteral("Minimize"), QStringLiteral("Maximize")});
    fields->addWidget(makeRightAlignedLabel(QStringLiteral("Criterion to add: "), this), 0, 0);
    fields->addWidget(name, 0, 1);
    fields->addWidget(makeRightAlignedLabel(QStringLiteral("Goal: "), this), 1, 0);
    fields->addWidget(goals, 1, 1);
    layout->addLayout(fields);

    auto *group = new QGroupBox(QStringLiteral("Tolerance value"), this);
    auto *stepRow = new QHBoxLayout(group);
    QPushButton *down = makeStepButton(DecreaseButton, QStringLiteral("<"), group);
    QLineEdit *toleranceEdit = makeCentredEdit(ToleranceEdit, group);
    QPushButton *up = makeStepButton(IncreaseButton, QStringLiteral(">"), group);
    stepRow->addWidget(down);
    stepRow->addWidget(toleranceEdit, 1);
    stepRow->addWidget(up);
    layout->addWidget(group);
    layout->addStretch(1);

    QPushButton *cancel = nullptr;
    QPushButton *ok = nullptr;
    // Supplies the two button pointers, so it has to run before the tab chain and the connections
    // that use them.
    layout->addLayout(makeCancelOkRow(this, cancel, ok));

    // The order of the window's template.
    chainTabOrder({name, goals, down, toleranceEdit, up, cancel, ok});

    connect(down, &QPushButton::clicked, this, &CCriterionDlg::decrease);
    connect(up, &QPushButton::clicked, this, &CCriterionDlg::increase);
    connect(cancel, &QPushButton::clicked, this, &CCriterionDlg::reject);
    connect(ok, &QPushButton::clicked, this, &CCriterionDlg::accept);
    // 262 x 99 dialog units at the usual base units.
    resize(sizeHint().expandedTo(QSize(393, 161)));
}

// Starts with no goal chosen, which makes the user pick one before accept lets the dialog close.
void CCriterionDlg::initDialog()
{
    tolerance = QStringLiteral("0.0");
    goal = NoGoal;
    ExchangeDialog::initDialog();
}

void CCriterionDlg::exchange(DataExchange &dx)
{
    dx.text(NameEdit, criterionName);
    dx.comboIndex(GoalCombo, goal);
    dx.text(ToleranceEdit, tolerance);
}

QByteArray CCriterionDlg::toleranceBytes() const
{
    return TextCodec::encode(tolerance, asUtf8);
}

// Reads the field first so that a value just typed is the one stepped. With no lower value the
// tolerance stays and is still written back, whereas increase returns without touching the
// controls.
void CCriterionDlg::decrease()
{
    updateData(true);
    if (const std::optional<QByteArray> lower = decreasedTolerance(toleranceBytes()))
        tolerance = QString::fromLatin1(*lower);
    updateData(false);
}

void CCriterionDlg::increase()
{
    updateData(true);
    const std::optional<QByteArray> higher = increasedTolerance(toleranceBytes());
    if (!higher)
        return;
    tolerance = QString::fromLatin1(*higher);
    updateData(false);
}

// Closes only when a goal is chosen and the tolerance is in range; otherwise the dialog stays open
// and the entry is left as it was.
void CCriterionDlg::accept()
{
    if (!updateData(true))
        return;
    // Worked out before the goal is tested because both branches need it: with no goal and a bad
    // tolerance, the two messages appear one after the other.
    const bool inRange = toleranceInRange(toleranceBytes());
    if (goal == NoGoal) {
        Ui::instance().message(
            this,
            QStringLiteral("You must select the goal (minimize/maximize) of choosen criterion"),
            Caption::missingInformation, Ui::Icon::Exclamation);
    } else if (inRange) {
        criterionEntryText = criterionEntry(
            nameBytes, goal == Minimize ? CriterionGoal::Minimize : CriterionGoal::Maximize,
            toleranceBytes());
        QDialog::accept();
        return;
    }
    if (!inRange) {
        Ui::instance().message(
            this, QStringLiteral("Tolerance value of choosen criterion is out of range"),
            Caption::wrongInformation, Ui::Icon::Exclamation);
    }
}

void CCriterionDlg::reject()
{
    // Leaves no entry behind after a cancel, so the caller cannot pick up text from an earlier
    // accept.
    criterionEntryText.clear();
    ExchangeDialog::reject();
}
