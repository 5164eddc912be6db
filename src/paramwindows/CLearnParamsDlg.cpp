#include "paramwindows/CLearnParamsDlg.h"

#include "params/LearnParamsRules.h"
#include "params/LearningParameters.h"
#include "params/ParameterStatements.h"
#include "paramwindows/CCriterionDlg.h"
#include "paramwindows/CStartAssertionDlg.h"
#include "platform/Controls.h"
#include "platform/DataExchange.h"
#include "platform/FileIo.h"
#include "platform/FileName.h"
#include "platform/Messages.h"
#include "platform/TextCodec.h"
#include "platform/Ui.h"
#include "session/SessionSettings.h"
#include "textview/OutputTextView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The window holds the verbosity flags as the statement has them.
static_assert(std::tuple_size_v<decltype(LearningParameters::verbosity)> ==
              LearningParameters::VerbosityFlagCount);
// The header writes its array size as a plain 5 and the table below has five rows. A flag added to
// the statement stops the build here until both follow.
static_assert(LearningParameters::VerbosityFlagCount == 5);

const QString incompleteReadError = QStringLiteral(
    "The data file could not be read completely when this window was opened.\nSaving now "
    "would replace it with the part that was read and lose the rest, so it has not been "
    "saved.\n\nClose this window, check the file and open the window again.");

// The verbosity check boxes, top to bottom, with the flag each shows.
struct VerbosityBox
{
    // Creates the check box and finds it again later, in exchange() and selectAllVerbosity().
    int id;
    const char *caption;
    // The index into the verbosity array. Rows can change places on screen without changing which
    // flag a box sets.
    LearningParameters::VerbosityFlag flag;
};
// One table drives building the boxes, exchanging their values and "Select All", so a new row
// takes part in all three.
constexpr VerbosityBox verbosityBoxes[] = {
    {CLearnParamsDlg::ObjectsCheck, "Objects", LearningParameters::Objects},
    {CLearnParamsDlg::ExamplesCheck, "Examples", LearningParameters::Examples},
    {CLearnParamsDlg::ClauseSelectionCheck, "Clause selection",
     LearningParameters::ClauseSelection},
    {CLearnParamsDlg::GeneratedClausesCheck, "Generated clauses",
     LearningParameters::GeneratedClauses},
    {CLearnParamsDlg::ConsistentAndRangeRestrictedCheck, "Clauses Consistent and Range Restricted",
     LearningParameters::ClausesConsistentAndRangeRestricted},
};

// Single selection lets selectedItem() look at the current item alone.
QListWidget *makeList(int id, QWidget *parent)
{
    auto *control = makeControl<QListWidget>(id, parent);
    control->setSelectionMode(QAbstractItemView::SingleSelection);
    return control;
}

// Qt can have a current item that is not selected, for instance after clearSelection(), so both
// are tested. Callers get null when nothing is chosen and then do nothing.
QListWidgetItem *selectedItem(const QListWidget *list)
{
    QListWidgetItem *item = list->currentItem();
    return item && item->isSelected() ? item : nullptr;
}

// Takes the item out of its list. The list would make its neighbour current and selected, and
// a second press would then act on an item the user never chose: nothing stays selected.
void takeOut(QListWidgetItem *item)
{
    // Fetched first, since the item cannot be asked once it is deleted.
    QListWidget *list = item->listWidget();
    // Deleting a QListWidgetItem also removes it from its list. The caller's pointer dangles from
    // here on, so callers copy the bytes they need before calling this.
    delete item;
    list->setCurrentItem(nullptr);
    list->clearSelection();
}

// The file's own bytes, kept beside the text shown. Names and statements are taken from here and
// not encoded again from the display text.
QByteArray bytesOf(const QListWidgetItem *item)
{
    return item->data(Qt::UserRole).toByteArray();
}

// The new item belongs to no list yet; the list it is added to takes ownership.
QListWidgetItem *itemFor(const QString &text, const QByteArray &bytes)
{
    auto *item = new QListWidgetItem(text);
    item->setData(Qt::UserRole, bytes);
    return item;
}

// Where a sorted list takes a new text: after every item that does not come later, ignoring
// case, so that equal texts keep the order in which they came.
template <class TextAt> int sortedPlace(int count, TextAt textAt, const QString &text)
{
    // Counts on the items being sorted already, as it stops at the first one that comes later.
    // With "Alpha", "beta" and "Gamma", a new "Beta" passes "Alpha" (earlier) and "beta" (equal),
    // stops at "Gamma" and gets row 2. An empty list gives row 0.
    int row = 0;
    while (row < count && QString::compare(textAt(row), text, Qt::CaseInsensitive) <= 0)
        ++row;
    return row;
}

// Keeps the order only if the list was filled this way from the start; the selected lists use
// addItem() instead, because their order is that of the entries.
void addSorted(QListWidget *list, const QString &text, const QByteArray &bytes)
{
    const int row = sortedPlace(
        list->count(), [list](int i) { return list->item(i)->text(); }, text);
    list->insertItem(row, itemFor(text, bytes));
}

// The bytes become the item's user data, which addStartingPoint() reads back with currentData().
void addSorted(QComboBox *combo, const QString &text, const QByteArray &bytes)
{
    const int row = sortedPlace(
        combo->count(), [combo](int i) { return combo->itemText(i); }, text);
    combo->insertItem(row, text, bytes);
}

// Selects the first item that begins with text, ignoring case; an empty text selects the
// first item. Nothing changes when no item begins with it.
void selectFirstBeginningWith(QListWidget *list, const QString &text)
{
    // Every text begins with the empty text, so an empty search stops at row 0. A remembered "pos"
    // would stop at the first item such as "poscov", even if a longer match follows.
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->text().startsWith(text, Qt::CaseInsensitive)) {
            // Keeps the list from announcing this as a change of selection made by the user.
            const QSignalBlocker blocker(list);
            // Makes the row both current and selected, the two conditions selectedItem() tests.
            list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
            return;
        }
    }
}

} // namespace

// Only the controls are made here. The file is not touched until initDialog(), so the same window
// object can be shown again with fresh contents.
CLearnParamsDlg::CLearnParamsDlg(QWidget *owner)
    : ExchangeDialog(owner)
{
    setWindowTitle(QStringLiteral("Learning parameters window"));
    buildControls();
}

void CLearnParamsDlg::buildControls()
{
    auto *layout = new QGridLayout(this);
    tabs = makeControl<QTabWidget>(PageTabs, this);
    // The tabs must be added in the order of the Page enum, because initDialog() selects one by
    // that number.
    tabs->addTab(buildGeneralPage(), QStringLiteral("General"));
    tabs->addTab(buildVerbosityPage(), QStringLiteral("Verbosity"));
    // Set by buildCriterionPage() through its reference parameter; the shared buttons are placed
    // in these grids.
    QGridLayout *bestLefGrid = nullptr;
    QGridLayout *psLefGrid = nullptr;
    QWidget *bestLef = buildCriterionPage(BestLefAvailableList, BestLefSelectedList, bestLefGrid);
    QWidget *psLef = buildCriterionPage(PsLefAvailableList, PsLefSelectedList, psLefGrid);
    tabs->addTab(bestLef, QStringLiteral("Best Lef"));
    tabs->addTab(psLef, QStringLiteral("Ps Lef"));
    tabs->addTab(buildStartingLiteralsPage(), QStringLiteral("Starting literals"));
    // The order follows CriterionPageIndex. Each row points at this window's own entry list, so
    // the move and show handlers need no case for which page they serve.
    criterionPages = {
        CriterionPage{bestLef, bestLefGrid, BestLefAvailableList, BestLefSelectedList,
                      &bestLefEntries, "No Best Lef criterion selected at this time",
                      "BEST LEF current settings"},
        CriterionPage{psLef, psLefGrid, PsLefAvailableList, PsLefSelectedList, &psLefEntries,
                      "No Ps Lef criterion selected at this time", "PS LEF current settings"},
    };

    // ">>", "<<" and "Show current selections" serve both criterion pages: they move to the
    // page that is shown.
    criterionMoveButtons = new QWidget(bestLef);
    auto *moveColumn = new QVBoxLayout(criterionMoveButtons);
    moveColumn->setContentsMargins(0, 0, 0, 0);
    moveRightButton = makeButton(MoveRightButton, QStringLiteral(">>"), criterionMoveButtons);
    moveLeftButton = makeButton(MoveLeftButton, QStringLiteral("<<"), criterionMoveButtons);
    moveLeftButton->setEnabled(false);
    moveColumn->addStretch(1);
    moveColumn->addWidget(moveRightButton);
    moveColumn->addWidget(moveLeftButton);
    moveColumn->addStretch(1);
    showSelectionsButton =
        makeButton(ShowSelectionsButton, QStringLiteral("Show current selections"), bestLef);
    // The buttons start on the Best Lef page, in the columns that buildCriterionPage() leaves
    // free: 1 between the lists and 3 to their right.
    bestLefGrid->addWidget(criterionMoveButtons, 0, 1);
    bestLefGrid->addWidget(showSelectionsButton, 0, 3, Qt::AlignTop);
    connect(moveRightButton, &QPushButton::clicked, this, &CLearnParamsDlg::moveToSelected);
    connect(moveLeftButton, &QPushButton::clicked, this, &CLearnParamsDlg::moveToAvailable);
    connect(showSelectionsButton, &QPushButton::clicked, this,
            &CLearnParamsDlg::showCurrentSelections);
    // Connected once the pages and shared buttons exist, since the slot uses both.
    connect(tabs, &QTabWidget::currentChanged, this, &CLearnParamsDlg::onPageChanged);

    viewer = makeControl<OutputTextView>(ObjectViewer, this);
    // Long lines keep their form and are reached with the horizontal scroll bar.
    viewer->setLineWrapping(false);
    viewer->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    layout->addWidget(tabs, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Object definitions viewer:"), this), 1, 0);
    layout->addWidget(viewer, 2, 0);
    // With 136 to 83, the tabs take about 62 percent of the height shared out and the viewer about
    // 38.
    layout->setRowStretch(0, 136);
    layout->setRowStretch(2, 83);
    buildButtonRow(layout);
    // 467 x 281 dialog units at the usual base units.
    resize(QSize(700, 457).expandedTo(minimumSizeHint()));
}

QWidget *CLearnParamsDlg::buildGeneralPage()
{
    // Made without a parent: addTab() takes the page over. The other page builders do the same.
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    const struct
    {
        int labelId;
        const char *caption;
        int downId;
        int editId;
        int upId;
        // Points at the member that exchange() shows in this field, so step() can change it
        // without knowing which number it is.
        QString *value;
    } fields[] = {
        {MaxStarLabel, "Max Star: ", MaxStarDownButton, MaxStarEdit, MaxStarUpButton, &maxstar},
        {ConsistentLabel, "Consistent: ", ConsistentDownButton, ConsistentEdit, ConsistentUpButton,
         &consistent},
        {MaxPsLabel, "Max Ps: ", MaxPsDownButton, MaxPsEdit, MaxPsUpButton, &max_ps},
    };
    int row = 0;
    for (const auto &f : fields) {
        QLabel *label = makeRightAlignedLabel(QString::fromLatin1(f.caption), page);
        setControlId(label, f.labelId);
        // Made in the order Tab moves through them: "<", the value, ">".
        QPushButton *down = makeStepButton(f.downId, QStringLiteral("<"), page);
        QLineEdit *edit = makeCentredEdit(f.editId, page);
        QPushButton *up = makeStepButton(f.upId, QStringLiteral(">"), page);
        makeDigitsOnly(edit);
        // Sets the width from seven zeros in the edit's font; it does not limit how many digits
        // can be typed.
        edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000000")));
        grid->addWidget(label, row, 0);
        grid->addWidget(down, row, 1);
        grid->addWidget(edit, row, 2);
        grid->addWidget(up, row, 3);
        // Copied into both lambdas, because the local table is gone once this function returns.
        // The pointer inside stays good, as it leads to a member of the window.
        const NumberField field{f.editId, f.value};
        connect(down, &QPushButton::clicked, this,
                [this, field] { step(field, StepDirection::Down); });
        connect(up, &QPushButton::clicked, this, [this, field] { step(field, StepDirection::Up); });
        // textEdited comes only from typing, not from setText(), so showing values from the file
        // does not count as a change.
        connect(edit, &QLineEdit::textEdited, this, &CLearnParamsDlg::markModified);
        ++row;
    }
    auto *recursionBox =
        makeControl<QCheckBox>(RecursionCheck, page, QStringLiteral("Recursion Enabled"));
    // clicked is likewise silent when code sets the box, so filling it from the file leaves the
    // window unmodified.
    connect(recursionBox, &QCheckBox::clicked, this, &CLearnParamsDlg::markModified);
    // The loop leaves row at 3, so the box sits under the three numbers and spans the "<", value
    // and ">" columns.
    grid->addWidget(recursionBox, row, 1, 1, 3);
    // The empty fifth column and the empty row below take the spare space and keep the fields
    // together at the top left.
    grid->setColumnStretch(4, 1);
    grid->setRowStretch(row + 1, 1);
    return page;
}

QWidget *CLearnParamsDlg::buildVerbosityPage()
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    for (const VerbosityBox &box : verbosityBoxes) {
        auto *check = makeControl<QCheckBox>(box.id, page, QString::fromLatin1(box.caption));
        // Reacts to the user alone; selectAllVerbosity() has to report its own change.
        connect(check, &QCheckBox::clicked, this, &CLearnParamsDlg::markModified);
        column->addWidget(check);
    }
    QPushButton *selectAll = makeButton(SelectAllButton, QStringLiteral("Select All"), page);
    connect(selectAll, &QPushButton::clicked, this, &CLearnParamsDlg::selectAllVerbosity);
    column->addWidget(selectAll, 0, Qt::AlignLeft);
    column->addStretch(1);
    return page;
}

// Available criteria on the left, the selected ones on the right; the shared buttons take
// columns 1 and 3.
QWidget *CLearnParamsDlg::buildCriterionPage(int availableId, int selectedId, QGridLayout *&grid)
{
    auto *page = new QWidget;
    // Handed back through the reference, since the caller places widgets in this grid later.
    grid = new QGridLayout(page);
    grid->addWidget(makeList(availableId, page), 0, 0);
    grid->addWidget(makeList(selectedId, page), 0, 2);
    // Both lists grow equally, and the button columns keep their natural width.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
    return page;
}

QWidget *CLearnParamsDlg::buildStartingLiteralsPage()
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    auto *concepts = makeControl<QComboBox>(ConceptCombo, page);
    // Bases the width on 24 characters, so a long concept does not widen the page.
    concepts->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    concepts->setMinimumContentsLength(24);
    QPushButton *add =
        makeButton(AddStartingPointButton, QStringLiteral("Add starting point"), page);
    QListWidget *assertions = makeList(StartingAssertionList, page);
    assertions->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    removeButton = makeButton(RemoveButton, QStringLiteral("Remove"), page);
    // Enabled by showStartingAssertions() once there is something to remove.
    removeButton->setEnabled(false);
    grid->addWidget(concepts, 0, 0);
    grid->addWidget(add, 0, 1, Qt::AlignLeft);
    grid->addWidget(assertions, 1, 0, 1, 3);
    grid->addWidget(removeButton, 2, 2, Qt::AlignRight);
    grid->setColumnStretch(2, 1);
    connect(add, &QPushButton::clicked, this, &CLearnParamsDlg::addStartingPoint);
    connect(removeButton, &QPushButton::clicked, this, &CLearnParamsDlg::removeStartingPoint);
    return page;
}

// Cancel, Save and OK from left to right along the bottom; OK is the default button.
void CLearnParamsDlg::buildButtonRow(QGridLayout *layout)
{
    const CancelSaveOkRow row = makeCancelSaveOkRow(SaveButton, this);
    // Kept as a member because markModified(), save() and initDialog() switch it.
    saveButton = row.save;
    layout->addLayout(row.layout, 3, 0);
    // reject() is not overridden here, so Cancel does not pass through the question that accept()
    // asks.
    connect(row.cancel, &QPushButton::clicked, this, &CLearnParamsDlg::reject);
    connect(row.save, &QPushButton::clicked, this, &CLearnParamsDlg::save);
    connect(row.ok, &QPushButton::clicked, this, &CLearnParamsDlg::accept);
}

// Each showing reads the file again, as a freshly opened window does.
void CLearnParamsDlg::initDialog()
{
    // The state of an earlier showing must not carry over: a stale flag would make OK ask about
    // changes that were never made to these values.
    modified = false;
    saveButton->setEnabled(false);
    {
        // Keeps onPageChanged() from running while the lists still hold what an earlier showing
        // left in them.
        const QSignalBlocker blocker(tabs);
        tabs->setCurrentIndex(GeneralPage);
    }
    // Comes before anything is shown, because it sets parts and also textAsUtf8, on which shown()
    // depends.
    readDataFile();
    viewer->setFileBytes(parts.objectPart);

    const LearningParameters read = readLearningParameters(parts.parameterPart);
    maxstar = shown(read.maxstar);
    consistent = shown(read.consistent);
    max_ps = shown(read.max_ps);
    recursion = read.recursion;
    verbosity = read.verbosity;
    // An empty remembered text makes the exchange at the end select the first item of each list.
    bestLefAvailableSelection.clear();
    psLefAvailableSelection.clear();
    psLefSelectedSelection.clear();
    bestLefSelectedSelection.clear();
    fillCriterionPage(criterionPages[BestLefCriteria], read.best_lef);
    fillCriterionPage(criterionPages[PsLefCriteria], read.ps_lef);
    // Starting states only. The window opens on the General page, and onPageChanged() sets both
    // buttons from the list counts when a criterion page is picked.
    moveRightButton->setEnabled(true);
    moveLeftButton->setEnabled(false);
    fillConcepts();
    showStartingAssertions(read.starting_assertions);
    // Last, because pushing also restores the list selections and needs the lists filled.
    updateData(false);
}

// Reads the whole file as bytes, NUL bytes included, and takes it apart.
void CLearnParamsDlg::readDataFile()
{
    const FileIo::ReadResult read = dataFile.read(sessionSettings.dataFile);
    readWhole = read.status == FileIo::ReadStatus::Ok;
    textAsUtf8 = TextCodec::isValidUtf8(read.data);
    fileIsText = TextCodec::looksLikeText(read.data);
    nonTextSaveAgreed = false;
    if (read.status == FileIo::ReadStatus::OpenFailed)
        showError(this, FileError::openFailed);
    else if (read.status == FileIo::ReadStatus::ReadFailed)
        showError(this, FileError::readFailed);
    parts = splitDataFile(read.data);
}

// Offers every known name on the left, then moves those the file already uses to the right. The
// selected list and the entries are filled in the same order, one row for each entry.
void CLearnParamsDlg::fillCriterionPage(const CriterionPage &page,
                                        const QList<QByteArray> &fileEntries)
{
    auto *available = findControl<QListWidget>(this, page.availableId);
    auto *selected = findControl<QListWidget>(this, page.selectedId);
    available->clear();
    selected->clear();
    for (const QByteArray &name : criterionNames())
        addSorted(available, shown(name), name);
    *page.entries = fileEntries;
    for (const QByteArray &entry : fileEntries) {
        const QByteArray name = criterionName(entry);
        selected->addItem(itemFor(shown(name), name));
        // Compares whole texts, ignoring case. A name from the file that is not among the known
        // ones is still listed as selected, and a repeated one finds nothing more to take away on
        // the left.
        const QList<QListWidgetItem *> offered =
            available->findItems(shown(name), Qt::MatchFixedString);
        if (!offered.isEmpty())
            delete offered.first();
    }
}

void CLearnParamsDlg::fillConcepts()
{
    auto *combo = findControl<QComboBox>(this, ConceptCombo);
    combo->clear();
    // No value means the file has no concept list, which brings the message; an empty list passes
    // quietly. Either way the box stays empty and addStartingPoint() has nothing to act on.
    const std::optional<QList<QByteArray>> concepts = readConcepts(parts.parameterPart);
    if (!concepts) {
        Ui::instance().message(
            this,
            QStringLiteral("Concept list not found in current DAT file.\nDAT files should not "
                           "be without concept list.\nIt is recommended to inspect DAT file and "
                           "add it before continue."),
            Caption::warningMessage, Ui::Icon::Error);
        return;
    }
    for (const QByteArray &conceptText : *concepts)
        addSorted(combo, shown(conceptText), conceptText);
    // An editable-free combo box selects its first item when it is filled. Clearing that makes the
    // user choose a concept before a starting point can be added.
    combo->setCurrentIndex(-1);
}

// Serves both directions: dx knows whether values go to the controls or come from them. Criterion
// entries and starting assertions are absent because their handlers change them directly.
void CLearnParamsDlg::exchange(DataExchange &dx)
{
    dx.text(MaxStarEdit, maxstar);
    dx.text(MaxPsEdit, max_ps);
    dx.checkBox(RecursionCheck, recursion);
    dx.text(ConsistentEdit, consistent);
    for (const VerbosityBox &box : verbosityBoxes)
        dx.checkBox(box.id, verbosity[box.flag]);
    exchangeRememberedSelection(dx, BestLefAvailableList, bestLefAvailableSelection);
    exchangeRememberedSelection(dx, PsLefAvailableList, psLefAvailableSelection);
    exchangeRememberedSelection(dx, PsLefSelectedList, psLefSelectedSelection);
    exchangeRememberedSelection(dx, BestLefSelectedList, bestLefSelectedSelection);
}

// Pushing selects the first item that begins with the text remembered, the first of all when
// nothing was selected, so that a list keeps its place while the values move.
void CLearnParamsDlg::exchangeRememberedSelection(DataExchange &dx, int listId, QString &remembered)
{
    // Pulling remembers the selected text and not its row, as a row number would point elsewhere
    // after items move.
    if (dx.fromControls())
        dx.listText(listId, remembered);
    else
        selectFirstBeginningWith(findControl<QListWidget>(this, listId), remembered);
}

// The flag and the button change together here, in save() and in initDialog(): Save is enabled
// exactly when OK would ask.
void CLearnParamsDlg::markModified()
{
    saveButton->setEnabled(true);
    modified = true;
}

// The starting assertions are held by their list, in its order.
QList<QByteArray> CLearnParamsDlg::startingAssertions() const
{
    const auto *assertions = findControl<QListWidget>(this, StartingAssertionList);
    QList<QByteArray> texts;
    // Top to bottom, since the rows' order is the order in which the statements are saved. The
    // bytes are taken, not the display text.
    for (int row = 0; row < assertions->count(); ++row)
        texts << bytesOf(assertions->item(row));
    return texts;
}

// Rebuilds the whole list, so an earlier selection is lost. It serves both the first filling and
// the result of an added starting point.
void CLearnParamsDlg::showStartingAssertions(const QList<QByteArray> &texts)
{
    auto *assertions = findControl<QListWidget>(this, StartingAssertionList);
    assertions->clear();
    for (const QByteArray &text : texts)
        assertions->addItem(itemFor(shown(text), text));
    removeButton->setEnabled(!texts.isEmpty());
}

// Parameter texts are cut out of the file at ASCII delimiters, so each decodes the way the whole
// file does and encodes back to the same bytes.
QString CLearnParamsDlg::shown(const QByteArray &bytes) const
{
    return TextCodec::decodeAs(bytes, textAsUtf8);
}

// The reverse of shown(), and it must use the same flag. An "é" read from a Latin-1 file is the
// byte E9; stored as UTF-8 it would become C3 A9 and no longer match the rest of the file.
QByteArray CLearnParamsDlg::stored(const QString &text) const
{
    return TextCodec::encode(text, textAsUtf8);
}

// The shared criterion buttons move to the page picked, and show what it allows.
void CLearnParamsDlg::onPageChanged()
{
    // Null on the three pages without criteria; the buttons then stay on the criterion page they
    // were last on.
    const CriterionPage *criteria = currentCriterionPage();
    if (!criteria)
        return;
    // Adding a widget to another page's grid gives it a new parent, and Qt hides a widget whose
    // parent changes. That is why both are shown again below.
    criteria->grid->addWidget(criterionMoveButtons, 0, 1);
    criteria->grid->addWidget(showSelectionsButton, 0, 3, Qt::AlignTop);
    criterionMoveButtons->show();
    showSelectionsButton->show();
    // Depends on whether the list has items, not on a selection; the move handlers check the
    // selection themselves.
    moveRightButton->setEnabled(findControl<QListWidget>(this, criteria->availableId)->count() > 0);
    moveLeftButton->setEnabled(findControl<QListWidget>(this, criteria->selectedId)->count() > 0);
}

void CLearnParamsDlg::step(const NumberField &field, StepDirection direction)
{
    // Pulls every field first. The step then starts from what is typed now, and the push below
    // does not overwrite other edits with old values.
    updateData(true);
    *field.value = shown(steppedNumber(stored(*field.value), direction));
    // Needed because setting the text from code does not send textEdited.
    markModified();
    updateData(false);
}

void CLearnParamsDlg::selectAllVerbosity()
{
    // Only the boxes change here. The verbosity array follows at the next updateData(true), which
    // save() does before it uses the flags.
    for (const VerbosityBox &box : verbosityBoxes)
        findControl<QCheckBox>(this, box.id)->setChecked(true);
    // setChecked() does not send clicked, so the change is reported by hand.
    markModified();
}

const CLearnParamsDlg::CriterionPage *CLearnParamsDlg::currentCriterionPage() const
{
    // Compares the page widgets and not tab numbers, so this holds wherever the criterion tabs
    // stand.
    for (const CriterionPage &page : criterionPages) {
        if (tabs->currentWidget() == page.page)
            return &page;
    }
    return nullptr;
}

void CLearnParamsDlg::moveToSelected()
{
    const CriterionPage *page = currentCriterionPage();
    if (!page)
        return;
    auto *available = findControl<QListWidget>(this, page->availableId);
    QListWidgetItem *item = selectedItem(available);
    if (!item)
        return;
    // Copied now, because takeOut() deletes the item that holds it.
    const QByteArray name = bytesOf(item);
    CCriterionDlg criterion(name, textAsUtf8);
    Ui::instance().runModal(&criterion);
    const QByteArray entry = criterion.entry();
    // Cancelled: the name stays on the left and the window is not marked as changed.
    if (entry.isEmpty())
        return;
    markModified();
    takeOut(item);
    findControl<QListWidget>(this, page->selectedId)->addItem(itemFor(shown(name), name));
    // Appended just as the name was added at the end of the list, which keeps rows and entries in
    // step.
    page->entries->append(entry);
    if (available->count() == 0)
        moveRightButton->setEnabled(false);
    moveLeftButton->setEnabled(true);
}

void CLearnParamsDlg::moveToAvailable()
{
    const CriterionPage *page = currentCriterionPage();
    if (!page)
        return;
    QListWidgetItem *item = selectedItem(findControl<QListWidget>(this, page->selectedId));
    if (!item)
        return;
    // Copied before takeOut() deletes the item; the name is needed both for the left list and to
    // find the entry.
    const QByteArray name = bytesOf(item);
    markModified();
    takeOut(item);
    // Goes back to its alphabetical place, not to the end. The goal and tolerance go with the
    // entry, so choosing this criterion again asks for them anew.
    addSorted(findControl<QListWidget>(this, page->availableId), shown(name), name);
    removeCriterionEntry(*page->entries, name);
    if (page->entries->isEmpty())
        moveLeftButton->setEnabled(false);
    moveRightButton->setEnabled(true);
}

void CLearnParamsDlg::showCurrentSelections()
{
    const CriterionPage *page = currentCriterionPage();
    if (!page)
        return;
    // Works from the entries, because the list on the page shows only the names.
    const QString text = page->entries->isEmpty() ? QString::fromLatin1(page->noneText)
                                                  : shown(currentSelectionsText(*page->entries));
    Ui::instance().message(this, text, QString::fromLatin1(page->caption), Ui::Icon::None);
}

void CLearnParamsDlg::addStartingPoint()
{
    const auto *concepts = findControl<QComboBox>(this, ConceptCombo);
    // No concept chosen, or none in the file.
    if (concepts->currentIndex() < 0)
        return;
    const QByteArray conceptText = concepts->currentData().toByteArray();
    // Taken once, so that the number handed to the dialog and the list the statement is added to
    // come from the same state.
    const QList<QByteArray> assertions = startingAssertions();
    CStartAssertionDlg assertion(conceptText, parts.parameterPart,
                                 currentNumberOfLiterals(assertions, conceptText), textAsUtf8);
    Ui::instance().runModal(&assertion);
    const QByteArray added = assertion.statement();
    if (added.isEmpty())
        return;
    // The list is rebuilt from the combined result, so its rows match the order
    // withStartingPointAdded() returns.
    showStartingAssertions(withStartingPointAdded(assertions, added));
    markModified();
}

void CLearnParamsDlg::removeStartingPoint()
{
    auto *assertions = findControl<QListWidget>(this, StartingAssertionList);
    QListWidgetItem *item = selectedItem(assertions);
    if (!item)
        return;
    // Nothing else has to be updated: the list itself is the stored data, and startingAssertions()
    // reads it at the next save.
    markModified();
    takeOut(item);
    if (assertions->count() == 0)
        removeButton->setEnabled(false);
}

bool CLearnParamsDlg::save()
{
    updateData(true);
    // Only what was read can be written again: a save after a failed reading would cut the
    // file down to that part.
    if (!readWhole) {
        showError(this, incompleteReadError);
        return false;
    }
    if (!fileIsText && !agreesToSaveNonText())
        return false;
    LearningParameters parameters;
    parameters.maxstar = stored(maxstar);
    parameters.consistent = stored(consistent);
    parameters.max_ps = stored(max_ps);
    parameters.recursion = recursion;
    parameters.verbosity = verbosity;
    parameters.best_lef = bestLefEntries;
    parameters.ps_lef = psLefEntries;
    parameters.starting_assertions = startingAssertions();
    if (!dataFile.save(this, savedDataFile(parts, parameters)))
        return false;
    saveButton->setEnabled(false);
    modified = false;
    return true;
}

// Statements written in front of a picture or an archive renamed ".dat" would spoil it: the
// user says first whether this file is the one to save into.
bool CLearnParamsDlg::agreesToSaveNonText()
{
    nonTextSaveAgreed =
        nonTextSaveAgreed ||
        Ui::instance().message(
            this,
            tr("%1 does not look like a data file: it holds bytes that text does not (such as "
               "NUL bytes).\nSaving writes the learning parameters in front of its contents.\n"
               "Do you want to save into it anyway?")
                .arg(FileName::display(QDir::toNativeSeparators(sessionSettings.dataFile))),
            Caption::warningQuestion, Ui::Icon::Exclamation, Ui::Buttons::YesNo) == Ui::Button::Yes;
    return nonTextSaveAgreed;
}

// A save that did not happen keeps the window open with its values, so that no edit is lost;
// only the user's own No closes it unsaved.
void CLearnParamsDlg::accept()
{
    // The order of the tests matters: nothing is asked without changes, and save() runs only after
    // Yes. A Yes followed by a failed save returns here with the window open.
    if (modified &&
        Ui::instance().message(this,
                               QStringLiteral("At least one learning parameter has been "
                                              "modified!\nDo you want to save the DAT file "
                                              "before closing this window?"),
                               Caption::confirmation, Ui::Icon::Question,
                               Ui::Buttons::YesNo) == Ui::Button::Yes &&
        !save())
        return;
    // Reached with nothing modified, after No, or after a save that succeeded.
    QDialog::accept();
}
