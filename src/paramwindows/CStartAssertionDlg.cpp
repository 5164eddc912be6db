/*
 * Lets the user build one starting assertion for a concept and hands its text out through
 * statement(). The constructor settles one encoding and creates the controls; initDialog() fills
 * the literal list and sets the starting state. The handlers that change the statement or the
 * number pull the controls into the fields with updateData(true), change the fields and push them
 * back with updateData(false), and exchange() lists what moves. literalCount follows the literals
 * added to statementText, and accept() compares it with the current number before a clause may
 * close the dialog. The statement helpers work on bytes, so text passes through encoded() and
 * decoded() around them.
 */
#include "paramwindows/CStartAssertionDlg.h"

#include "params/NumberText.h"
#include "params/ParameterStatements.h"
#include "params/StartingAssertions.h"
#include "paramwindows/CArgModeDlg.h"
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
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {

// The position here is also the row in the operator list: buildControls() fills the list from this
// array and addLiteral() indexes it with the chosen row, so the order must stay the same for both.
const char *const operators[] = {"=.", " in "};

} // namespace

// UTF-8 is chosen only if all three texts are valid UTF-8. One stray byte in the parameter part is
// enough to have the concept and the number read as Latin-1 too, which keeps the pieces of a
// statement in a single encoding.
CStartAssertionDlg::CStartAssertionDlg(const QByteArray &conceptText,
                                       const QByteArray &parameterPart,
                                       const QByteArray &currentNumber, QWidget *owner)
    : CStartAssertionDlg(conceptText, parameterPart, currentNumber,
                         TextCodec::isValidUtf8(parameterPart) &&
                             TextCodec::isValidUtf8(conceptText) &&
                             TextCodec::isValidUtf8(currentNumber),
                         owner)
{}

// asUtf8 has to be set in the initialiser list because decoded() reads it in the body. The concept
// is kept twice: conceptField for display, and conceptBytes, from which the statements are made,
// so that they carry the caller's bytes.
CStartAssertionDlg::CStartAssertionDlg(const QByteArray &conceptText,
                                       const QByteArray &parameterPart,
                                       const QByteArray &currentNumber, bool textAsUtf8,
                                       QWidget *owner)
    : ExchangeDialog(owner)
    , parameterPartText(parameterPart)
    , conceptBytes(conceptText)
    , asUtf8(textAsUtf8)
{
    // One encoding for everything shown, so that what the user types joins the file's text.
    conceptField = decoded(conceptText);
    currentNumberField = decoded(currentNumber);
    setWindowTitle(QStringLiteral("Starting assertion add window"));
    buildControls();
}

// Must use the same flag as decoded(), since a statement goes through both each time a helper
// changes it.
QByteArray CStartAssertionDlg::encoded(const QString &text) const
{
    return TextCodec::encode(text, asUtf8);
}

QString CStartAssertionDlg::decoded(const QByteArray &bytes) const
{
    return TextCodec::decodeAs(bytes, asUtf8);
}

// Returns the field and not the control's text, so edits typed into the statement count once
// updateData(true) has fetched them, as accept() does first.
QByteArray CStartAssertionDlg::statement() const
{
    return encoded(statementText);
}

// Creates the controls with the ids that exchange() and enableNumberControls() look up later. A
// control made without its id would not be found by either.
void CStartAssertionDlg::buildControls()
{
    auto *layout = new QVBoxLayout(this);

    auto *known = new QHBoxLayout;
    QLineEdit *conceptEdit = makeCentredEdit(ConceptEdit, this, true);
    QLineEdit *currentEdit = makeCentredEdit(CurrentNumberEdit, this, true);
    // Room for five digits in the current font, plus 16 pixels for the frame.
    currentEdit->setFixedWidth(
        currentEdit->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 16);
    known->addWidget(new QLabel(QStringLiteral("Concept: "), this));
    known->addWidget(conceptEdit, 1);
    known->addWidget(new QLabel(QStringLiteral("Starting No of Literals: "), this));
    known->addWidget(currentEdit);
    layout->addLayout(known);

    layout->addWidget(new QLabel(QStringLiteral("What do you want to define?"), this));
    auto *choices = new QHBoxLayout;
    auto *numberChoice = makeControl<QRadioButton>(NumberChoice, this,
                                                   QStringLiteral("Starting number of literals"));
    auto *literalChoice =
        makeControl<QRadioButton>(LiteralChoice, this, QStringLiteral("Starting literal"));
    auto *clauseChoice =
        makeControl<QRadioButton>(ClauseChoice, this, QStringLiteral("Starting clause"));
    // The three buttons share the dialog as parent, and Qt makes radio buttons with one parent
    // exclusive, so no button group is needed.
    for (QRadioButton *radio : {numberChoice, literalChoice, clauseChoice})
        choices->addWidget(radio);
    choices->addStretch(1);
    layout->addLayout(choices);

    auto *fields = new QGridLayout;
    QPushButton *down = makeStepButton(DecreaseButton, QStringLiteral("<"), this);
    QLineEdit *number = makeCentredEdit(NumberEdit, this);
    // The validator keeps a minus sign out of typed input, but the field can still be left empty.
    makeDigitsOnly(number);
    QPushButton *up = makeStepButton(IncreaseButton, QStringLiteral(">"), this);
    auto *numberRow = new QHBoxLayout;
    numberRow->addWidget(down);
    numberRow->addWidget(number);
    numberRow->addWidget(up);
    fields->addWidget(new QLabel(QStringLiteral("Number of literals"), this), 0, 0);
    fields->addLayout(numberRow, 1, 0);

    auto *literalList = makeControl<QComboBox>(LiteralCombo, this);
    // Sized by a minimum of 16 characters and not by its contents, so a long literal does not
    // widen the window.
    literalList->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    literalList->setMinimumContentsLength(16);
    auto *operatorList = makeControl<QComboBox>(OperatorCombo, this);
    for (const char *op : operators)
        operatorList->addItem(QString::fromLatin1(op));
    QLineEdit *valueEdit = makeEdit(ValueEdit, this);
    QPushButton *add = makeButton(AddButton, QStringLiteral("Add"), this);
    fields->addWidget(new QLabel(QStringLiteral("Select literal to add:"), this), 0, 1);
    fields->addWidget(literalList, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("Operator"), this), 0, 2);
    fields->addWidget(operatorList, 1, 2);
    fields->addWidget(new QLabel(QStringLiteral("Value (or range)"), this), 0, 3);
    fields->addWidget(valueEdit, 1, 3);
    fields->addWidget(add, 1, 4);
    fields->setColumnStretch(1, 2);
    fields->setColumnStretch(3, 1);
    layout->addLayout(fields);

    auto *group = new QGroupBox(QStringLiteral(" Building assertion Controller "), this);
    auto *groupLayout = new QVBoxLayout(group);
    // The parent is the group box, not the dialog; the lookup by id still finds it because it
    // searches nested children.
    QLineEdit *statementEdit = makeEdit(StatementEdit, group);
    groupLayout->addWidget(statementEdit);
    layout->addWidget(group);
    layout->addStretch(1);

    QPushButton *cancel = nullptr;
    QPushButton *ok = nullptr;
    // Fills cancel and ok by reference, so it has to run before the tab order and the connections
    // use them.
    layout->addLayout(makeCancelOkRow(this, cancel, ok));

    // The order of the window's template.
    chainTabOrder({conceptEdit, currentEdit, numberChoice, literalChoice, clauseChoice, down,
                   number, up, literalList, operatorList, valueEdit, add, statementEdit, cancel,
                   ok});
    // Until a choice is made, nothing that depends on it can be used.
    for (QWidget *control :
         {static_cast<QWidget *>(down), static_cast<QWidget *>(number), static_cast<QWidget *>(up),
          static_cast<QWidget *>(literalList), static_cast<QWidget *>(operatorList),
          static_cast<QWidget *>(valueEdit), static_cast<QWidget *>(add),
          static_cast<QWidget *>(statementEdit)})
        control->setEnabled(false);

    // clicked comes from the user's action and not from setChecked(), so pushing the choice into
    // the buttons does not run these handlers. initDialog() therefore enables the controls itself.
    connect(numberChoice, &QRadioButton::clicked, this,
            &CStartAssertionDlg::chooseNumberOfLiterals);
    connect(literalChoice, &QRadioButton::clicked, this,
            [this] { chooseList(StartingForm::Literal); });
    connect(clauseChoice, &QRadioButton::clicked, this,
            [this] { chooseList(StartingForm::Clause); });
    connect(down, &QPushButton::clicked, this, &CStartAssertionDlg::decreaseNumber);
    connect(up, &QPushButton::clicked, this, &CStartAssertionDlg::increaseNumber);
    connect(add, &QPushButton::clicked, this, &CStartAssertionDlg::addLiteral);
    connect(cancel, &QPushButton::clicked, this, &CStartAssertionDlg::reject);
    connect(ok, &QPushButton::clicked, this, &CStartAssertionDlg::accept);
    // 379 x 182 dialog units at the usual base units.
    resize(sizeHint().expandedTo(QSize(569, 296)));
}

// literals and the rows of the list are filled in the same sorted order, because literalIndex is a
// row that addLiteral() uses as an index into literals. Changing one without the other would add
// the wrong literal.
void CStartAssertionDlg::fillLiterals()
{
    literals.clear();
    for (const QByteArray &line : readDescriptorLines(parameterPartText))
        literals.append(descriptorLiteral(line));
    // A sorted list, as the user reads it; equal literals keep the order of their lines.
    std::stable_sort(literals.begin(), literals.end(),
                     [this](const QByteArray &a, const QByteArray &b) {
                         // Compared as decoded text, so that letters outside ASCII are also
                         // matched without regard to case.
                         return decoded(a).compare(decoded(b), Qt::CaseInsensitive) < 0;
                     });
    auto *list = findControl<QComboBox>(this, LiteralCombo);
    list->clear();
    for (const QByteArray &literal : std::as_const(literals))
        list->addItem(decoded(literal));
    // A combo box selects its first row by itself when items are added to an empty list. The -1
    // stands for no literal chosen, and addLiteral() refuses it.
    literalIndex = -1;
}

void CStartAssertionDlg::initDialog()
{
    fillLiterals();
    numberOfLiterals = QStringLiteral("0");
    literalCount = 0;
    operatorIndex = 0;
    // A clause is measured against the current number in accept(), so a concept without one is
    // offered only the number, chosen in advance. With a number present, choice stays as it was
    // and the user has to pick.
    if (currentNumberField.isEmpty()) {
        findControl(this, LiteralChoice)->setEnabled(false);
        findControl(this, ClauseChoice)->setEnabled(false);
        choice = NumberOfLiterals;
        enableNumberControls(true);
    }
    ExchangeDialog::initDialog();
}

void CStartAssertionDlg::exchange(DataExchange &dx)
{
    dx.text(ConceptEdit, conceptField);
    dx.text(CurrentNumberEdit, currentNumberField);
    // The position in this list becomes the value of choice, so it must follow the Choice enum:
    // NumberChoice gives 0, LiteralChoice 1 and ClauseChoice 2, whatever their ids are.
    dx.radio({NumberChoice, LiteralChoice, ClauseChoice}, choice);
    dx.text(NumberEdit, numberOfLiterals);
    dx.comboIndex(LiteralCombo, literalIndex);
    dx.comboIndex(OperatorCombo, operatorIndex);
    dx.text(ValueEdit, value);
    dx.text(StatementEdit, statementText);
}

// The number's controls, or else those that build a list of literals.
void CStartAssertionDlg::enableNumberControls(bool numberChosen)
{
    for (const int id : {NumberEdit, DecreaseButton, IncreaseButton})
        findControl(this, id)->setEnabled(numberChosen);
    for (const int id : {LiteralCombo, ValueEdit, AddButton, StatementEdit, OperatorCombo})
        findControl(this, id)->setEnabled(!numberChosen);
}

// Leaves statementText alone. A list built earlier is still there if the user goes back to a
// literal or clause, and is replaced only when accept() makes the number statement.
void CStartAssertionDlg::chooseNumberOfLiterals()
{
    enableNumberControls(true);
}

// The literals added so far stay when the choice changes; only the statement's head follows.
void CStartAssertionDlg::chooseList(StartingForm form)
{
    // Fetches what the user has typed first; otherwise the push at the end would overwrite it with
    // older field values.
    updateData(true);
    enableNumberControls(false);
    statementText = decoded(withListHead(encoded(statementText), form));
    updateData(false);
}

void CStartAssertionDlg::decreaseNumber()
{
    updateData(true);
    const qint32 number = leadingDigits(encoded(numberOfLiterals));
    // Stops at zero: "3" becomes "2" and "1" becomes "0", while "0" returns before the push and
    // leaves the control untouched.
    if (number <= 0)
        return;
    numberOfLiterals = QString::number(number - 1);
    updateData(false);
}

void CStartAssertionDlg::increaseNumber()
{
    updateData(true);
    const qint32 number = leadingDigits(encoded(numberOfLiterals));
    // No bound of its own, but the count must not wrap round.
    if (number < std::numeric_limits<qint32>::max())
        numberOfLiterals = QString::number(number + 1);
    updateData(false);
}

// Checks the choice of literal and the value before asking for argument modes, so the user does
// not answer those dialogs in vain. Both refusals return before anything is changed or pushed
// back.
void CStartAssertionDlg::addLiteral()
{
    updateData(true);
    if (literalIndex < 0 || literalIndex >= literals.size()) {
        Ui::instance().message(this, QStringLiteral("Literal to add not specified"),
                               Caption::assertionWarning, Ui::Icon::None);
        return;
    }
    if (value.isEmpty()) {
        Ui::instance().message(this,
                               QStringLiteral("It is impossible to add a literal to a starting "
                                              "assertion without specifying the value."),
                               Caption::assertionWarning, Ui::Icon::None);
        return;
    }
    // A row other than 1, including -1 for no selection, falls back to the first operator, so the
    // array is never indexed out of range.
    const QByteArray item = assertionItem(askArgumentModes(literals.at(literalIndex)),
                                          operators[operatorIndex == 1 ? 1 : 0], encoded(value));
    ++literalCount;
    // The first literal creates the whole statement and replaces whatever the statement field
    // held, e.g. starting_clause(class(X)=.pos,[color(old)=.red]). for a clause. Later literals
    // are added to the current text, including what the user edited there.
    if (literalCount == 1) {
        const QByteArray first = choice == StartingLiteral
                                     ? startingLiteralAssertion(conceptBytes, {item})
                                     : startingClauseAssertion(conceptBytes, {item});
        statementText = decoded(first);
    } else {
        statementText = decoded(withItemAppended(encoded(statementText), item));
    }
    updateData(false);
}

// The literal with each argument replaced by the mode the user gives it, asked one by one.
QByteArray CStartAssertionDlg::askArgumentModes(const QByteArray &literal)
{
    // A literal without arguments skips the loop, so no dialog opens and the list of modes stays
    // empty.
    const LiteralArguments split = splitLiteralArguments(literal);
    QList<QByteArray> modes;
    for (qsizetype i = 0; i < split.arguments.size(); ++i) {
        // The first text tells the user the position, such as 2/3 for the second argument when the
        // count is 3.
        CArgModeDlg ask(QByteArray::number(i + 1) + '/' + QByteArray::number(split.count),
                        split.arguments.at(i), this);
        Ui::instance().runModal(&ask);
        // The mode is taken however the dialog was closed, which keeps one entry per argument in
        // argument order.
        modes.append(ask.mode());
    }
    return modedLiteral(split, modes);
}

void CStartAssertionDlg::accept()
{
    updateData(true);
    // Builds the statement anew from the concept and the number, so any literals collected before
    // are dropped from the result.
    if (choice == NumberOfLiterals) {
        statementText =
            decoded(startingNumberOfLiteralsAssertion(conceptBytes, encoded(numberOfLiterals)));
        updateData(false);
        QDialog::accept();
        return;
    }
    // A clause needs exactly as many literals as the current number. With 3, two additions bring
    // the first message and keep the statement so that more can be added; four bring the second
    // and start over; three close the dialog.
    if (choice == StartingClause) {
        const qint32 current = leadingInteger(encoded(currentNumberField));
        if (literalCount < current) {
            Ui::instance().message(
                this,
                QStringLiteral("The number of literals specified in such assertion is less "
                               "\nthan the number in starting_number_of_literals assertion.\n\n"
                               "Please, complete the definition or\npress <Cancel> to close the "
                               "current window."),
                Caption::assertionError, Ui::Icon::Exclamation);
            return;
        }
        if (literalCount > current) {
            Ui::instance().message(
                this,
                QStringLiteral("The number of literals specified in such assertion is more "
                               "\nthan the number in starting_number_of_literals assertion.\n\n"
                               "Please, specify this assertion with the exact number of literals "
                               "or\npress <Cancel> to close the current window."),
                Caption::assertionError, Ui::Icon::Exclamation);
            // The text and the counter are cleared together, because a counter of 0 is what makes
            // the next addLiteral() write a new statement head.
            statementText.clear();
            literalCount = 0;
            updateData(false);
            return;
        }
    }
    // Reached by a clause of the right length, by a starting literal and when nothing is chosen;
    // the last two have no length check, so the statement may be empty here.
    QDialog::accept();
}

// Clears the statement before closing, since an empty statement() is how the caller learns that
// there is nothing to add.
void CStartAssertionDlg::reject()
{
    statementText.clear();
    ExchangeDialog::reject();
}
