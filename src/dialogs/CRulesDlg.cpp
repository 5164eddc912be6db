#include "dialogs/CRulesDlg.h"

#include "dialogs/CDataFileDlg.h"
#include "dialogs/ConfusionHeatMap.h"
#include "dialogs/ConfusionMatrixModel.h"
#include "dialogs/ExportFile.h"
#include "dialogs/ObjectListModel.h"
#include "dialogs/RulesTableModel.h"
#include "platform/Controls.h"
#include "platform/ElidedLabel.h"
#include "platform/FileName.h"
#include "platform/Ui.h"
#include "rules/RulesExport.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace {

using rules::DataRole;

QString text(const std::string &value)
{
    return QString::fromUtf8(value.data(), qsizetype(value.size()));
}

// A reason may quote any bytes of a damaged file: control characters are shown as escapes.
QString shownReason(const std::string &reason)
{
    QString shown;
    for (const QChar c : text(reason)) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

std::string nativePath(const QString &path)
{
    return FileName::toNative(path).toStdString();
}

// Evaluation counts every object against every rule; the window waits for it.
class WaitCursor
{
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// Columns as wide as their contents, but long conditions no wider than would leave the
// figures in sight; the tooltip shows the whole rule.
void fitRuleColumns(QTableView *table)
{
    table->resizeColumnsToContents();
    const int widest = 28 * table->fontMetrics().averageCharWidth();
    if (table->columnWidth(RulesTableModel::Conditions) > widest)
        table->setColumnWidth(RulesTableModel::Conditions, widest);
}

QTableView *makeTable(int id, QWidget *parent, const QString &name)
{
    auto *view = makeControl<QTableView>(id, parent);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->setWordWrap(false);
    view->setAccessibleName(name);
    return view;
}

} // namespace

CRulesDlg::CRulesDlg(const QString &ruleFilePath, const QString &dataFilePath, QWidget *owner)
    : ExchangeDialog(owner)
    , ruleFile(ruleFilePath)
    , dataFile(dataFilePath)
{
    buildControls();
    load();
}

CRulesDlg::CRulesDlg(const CrossValidationFolder &folder, QWidget *owner)
    : ExchangeDialog(owner)
{
    buildControls();
    loadFolds(folder.path);
}

// The models point into the evaluation, which goes before the widgets that ask them.
CRulesDlg::~CRulesDlg()
{
    ruleModel->setEvaluation(nullptr);
    objectModel->clear();
}

void CRulesDlg::buildControls()
{
    setWindowTitle(tr("Rules"));
    setSizeGripEnabled(true);
    resize(980, 700);

    ruleLabel = makeControl<ElidedLabel>(RuleFileLabel, this);
    dataLabel = makeControl<ElidedLabel>(DataFileLabel, this);
    testLabel = makeControl<ElidedLabel>(TestFileLabel, this);
    auto *testButton = makeButton(TestFileButton, tr("&Testing file..."), this);
    testButton->setToolTip(tr("Give the rules' figures on a testing data file too"));
    connect(testButton, &QPushButton::clicked, this, &CRulesDlg::chooseTestFile);

    concepts = makeControl<QComboBox>(ConceptCombo, this);
    concepts->setAccessibleName(tr("Concept shown"));
    find = makeEdit(FindEdit, this);
    find->setPlaceholderText(tr("Text in the concept or the conditions"));
    find->setClearButtonEnabled(true);
    find->setAccessibleName(tr("Find rules"));

    ruleModel = new RulesTableModel(this);
    ruleFilter = new RulesFilterModel(this);
    ruleFilter->setSourceModel(ruleModel);
    table = makeTable(RuleTable, this, tr("Rules"));
    table->setModel(ruleFilter);
    table->setSortingEnabled(true);
    table->sortByColumn(-1, Qt::AscendingOrder); // the file's order until a header is clicked
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table->horizontalHeader()->setStretchLastSection(false);
    connect(concepts, &QComboBox::currentIndexChanged, this, [this] {
        ruleFilter->setConcept(concepts->currentData().toString());
        showMatrix();
    });
    connect(find, &QLineEdit::textChanged, ruleFilter, &RulesFilterModel::setText);
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CRulesDlg::showRuleObjects);

    objectsOf = makeControl<QComboBox>(ObjectsOfCombo, this);
    objectsOf->addItems({tr("Data file"), tr("Testing file")});
    objectsOf->setAccessibleName(tr("Objects and confusion matrix of"));
    connect(objectsOf, &QComboBox::currentIndexChanged, this, [this] {
        showRuleObjects();
        showMatrix();
    });
    objectsCaption = makeControl<QLabel>(ObjectsLabel, this);
    objectModel = new ObjectListModel(this);
    objects = makeTable(ObjectTable, this, tr("Objects"));
    objects->setModel(objectModel);
    showObject = makeButton(ShowObjectButton, tr("Show in &file"), this);
    showObject->setToolTip(tr("Open the data file at the chosen object's line"));
    showObject->setEnabled(false);
    connect(showObject, &QPushButton::clicked, this, &CRulesDlg::showObjectInFile);
    connect(objects, &QTableView::activated, this, &CRulesDlg::showObjectInFile);
    connect(objects->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { showObject->setEnabled(objects->selectionModel()->hasSelection()); });

    matrix = makeControl<ConfusionHeatMap>(HeatMap, this);
    connect(matrix, &ConfusionHeatMap::cellChosen, this, &CRulesDlg::showCellObjects);

    problemsCaption = new QLabel(tr("Not read, or holding for no object:"), this);
    problems = makeControl<QListWidget>(ProblemList, this);
    problems->setAccessibleName(tr("Problems of the rule file"));
    problemsCaption->setBuddy(problems);

    auto *exportCsvButton = makeButton(ExportCsvButton, tr("Export &CSV..."), this);
    auto *exportJsonButton = makeButton(ExportJsonButton, tr("Export &JSON..."), this);
    auto *closeButton = makeButton(CloseButton, tr("Close"), this);
    connect(exportCsvButton, &QPushButton::clicked, this, &CRulesDlg::exportCsv);
    connect(exportJsonButton, &QPushButton::clicked, this, &CRulesDlg::exportJson);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);

    fileRows = new QWidget(this);
    auto *files = new QGridLayout(fileRows);
    files->setContentsMargins(0, 0, 0, 0);
    files->addWidget(new QLabel(tr("Rule file:"), this), 0, 0);
    files->addWidget(ruleLabel, 0, 1, 1, 2);
    files->addWidget(new QLabel(tr("Data file:"), this), 1, 0);
    files->addWidget(dataLabel, 1, 1, 1, 2);
    files->addWidget(new QLabel(tr("Testing file:"), this), 2, 0);
    files->addWidget(testLabel, 2, 1);
    files->addWidget(testButton, 2, 2);
    files->setColumnStretch(1, 1);
    foldsLabel = new QLabel(this);
    foldsLabel->setWordWrap(true);
    foldsLabel->hide();

    auto *filters = new QHBoxLayout;
    auto *conceptLabel = new QLabel(tr("C&oncept:"), this);
    conceptLabel->setBuddy(concepts);
    auto *findLabel = new QLabel(tr("F&ind:"), this);
    findLabel->setBuddy(find);
    filters->addWidget(conceptLabel);
    filters->addWidget(concepts);
    filters->addWidget(findLabel);
    filters->addWidget(find, 1);

    auto *lower = new QWidget(this);
    objectsOfLabel = new QLabel(tr("&Objects of:"), lower);
    objectsOfLabel->setBuddy(objectsOf);
    auto *objectsRow = new QHBoxLayout;
    objectsRow->addWidget(objectsOfLabel);
    objectsRow->addWidget(objectsOf);
    objectsRow->addWidget(objectsCaption, 1);
    auto *objectColumn = new QVBoxLayout;
    objectColumn->addLayout(objectsRow);
    objectColumn->addWidget(objects, 1);
    objectColumn->addLayout(makeButtonRow({}, {showObject}));
    auto *lowerLayout = new QHBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->addLayout(objectColumn, 3);
    lowerLayout->addWidget(matrix, 2);

    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(table);
    split->addWidget(lower);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(fileRows);
    layout->addWidget(foldsLabel);
    layout->addLayout(filters);
    layout->addWidget(split, 1);
    layout->addWidget(problemsCaption);
    layout->addWidget(problems);
    layout->addLayout(makeButtonRow({closeButton}, {exportCsvButton, exportJsonButton}));
}

void CRulesDlg::exchange(DataExchange &) {}

void CRulesDlg::load()
{
    const WaitCursor wait;
    try {
        evaluated.emplace(rules::RuleSetEvaluation::fromFile(nativePath(ruleFile)));
    } catch (const tools::ToolError &error) {
        evaluated.emplace(std::string(), nativePath(ruleFile));
        fileProblems.append(shownReason(error.describe()));
    }
    if (!dataFile.isEmpty()) {
        try {
            evaluated->evaluate(DataRole::Training, nativePath(dataFile));
        } catch (const tools::ToolError &error) {
            fileProblems.append(
                tr("The data file could not be read: %1").arg(shownReason(error.describe())));
        }
    }
    ruleModel->setEvaluation(&*evaluated);
    fitRuleColumns(table);
    showFiles();
    showConcepts();
    showProblems();
    showMatrix();
}

void CRulesDlg::loadFolds(const QString &folder)
{
    const WaitCursor wait;
    setWindowTitle(tr("Rules across folds"));
    static const QRegularExpression foldRules(QStringLiteral("^(.*)_fold(\\d+)_train\\.rul$"));
    std::vector<rules::FoldFiles> files;
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("*_fold*_train.rul")}, QDir::Files)) {
        const QRegularExpressionMatch match = foldRules.match(name);
        const QString test = match.captured(1) + QStringLiteral("_fold") + match.captured(2) +
                             QStringLiteral("_test.dat");
        if (!match.hasMatch() || !dir.exists(test))
            continue;
        const int fold = match.captured(2).toInt();
        foldTestFiles.insert(fold, dir.filePath(test));
        files.push_back({fold, nativePath(dir.filePath(name)), nativePath(dir.filePath(test))});
    }
    std::sort(files.begin(), files.end(),
              [](const rules::FoldFiles &a, const rules::FoldFiles &b) { return a.fold < b.fold; });
    folds.emplace(files);
    evaluated.emplace(std::string(), std::string());
    ruleModel->setFoldRules(&*folds);
    fitRuleColumns(table);
    fileRows->hide();
    objectsOfLabel->hide();
    objectsOf->hide();
    foldsLabel->setText(
        files.empty()
            ? tr("No fold has a rule file and a testing file in %1.").arg(FileName::display(folder))
            : tr("The rules of %1 folds in %2, each counted on the testing files of the folds "
                 "that learned it.")
                  .arg(files.size())
                  .arg(FileName::display(folder)));
    foldsLabel->show();
    showConcepts();
    showProblems();
    showMatrix();
}

void CRulesDlg::showFiles()
{
    ruleLabel->setFullText(FileName::display(ruleFile));
    dataLabel->setFullText(dataFile.isEmpty() ? tr("(none)") : FileName::display(dataFile));
    testLabel->setFullText(testFile.isEmpty() ? tr("(none)") : FileName::display(testFile));
    objectsOf->setItemData(1, testFile.isEmpty() ? QVariant(0) : QVariant(), Qt::UserRole - 1);
    if (testFile.isEmpty())
        objectsOf->setCurrentIndex(0);
}

void CRulesDlg::showConcepts()
{
    const QSignalBlocker blocker(concepts);
    concepts->clear();
    concepts->addItem(tr("All concepts"), QString());
    for (int row = 0; row < ruleModel->rowCount(); ++row) {
        const QString name = ruleModel->index(row, RulesTableModel::Concept).data().toString();
        if (concepts->findData(name) < 0)
            concepts->addItem(name, name);
    }
}

void CRulesDlg::showProblems()
{
    problems->clear();
    problems->addItems(fileProblems);
    for (const rules::RuleProblem &problem : evaluated->problems())
        problems->addItem(tr("Line %1: %2").arg(problem.line).arg(shownReason(problem.reason)));
    const std::vector<rules::FoldProblem> noFoldProblems;
    for (const rules::FoldProblem &problem : folds ? folds->problems() : noFoldProblems) {
        const QString reason = shownReason(problem.reason);
        problems->addItem(
            problem.line > 0
                ? tr("Fold %1, line %2: %3").arg(problem.fold).arg(problem.line).arg(reason)
                : tr("Fold %1: %2").arg(problem.fold).arg(reason));
    }
    problemsCaption->setVisible(problems->count() > 0);
    problems->setVisible(problems->count() > 0);
}

bool CRulesDlg::setTestFile(const QString &path)
{
    const WaitCursor wait;
    fileProblems.clear();
    try {
        evaluated->evaluate(DataRole::Testing, nativePath(path));
        testFile = path;
    } catch (const tools::ToolError &error) {
        evaluated->clear(DataRole::Testing);
        testFile.clear();
        fileProblems.append(
            tr("The testing file could not be read: %1").arg(shownReason(error.describe())));
    }
    ruleModel->refresh();
    fitRuleColumns(table);
    showFiles();
    showProblems();
    if (!testFile.isEmpty())
        objectsOf->setCurrentIndex(1);
    showRuleObjects();
    showMatrix();
    return !testFile.isEmpty();
}

void CRulesDlg::chooseTestFile()
{
    const QString path = Ui::instance().openFile(this, QStringLiteral("Data file (*.dat)|*.dat||"));
    if (!path.isEmpty())
        setTestFile(path);
}

DataRole CRulesDlg::objectsRole() const
{
    return objectsOf->currentIndex() == 1 ? DataRole::Testing : DataRole::Training;
}

void CRulesDlg::showObjectsCaption(const QString &caption)
{
    objectsCaption->setText(caption);
    objects->setAccessibleDescription(caption);
}

void CRulesDlg::showRuleObjects()
{
    const QModelIndexList chosen = table->selectionModel()->selectedRows();
    if (folds && !chosen.isEmpty()) {
        const auto rule = std::size_t(ruleFilter->mapToSource(chosen.front()).row());
        objectModel->showCovered(folds->coveredObjects(rule));
        objects->resizeColumnsToContents();
        showObjectsCaption(
            tr("In the testing files of the %1 folds that learned it, the rule covers %2.")
                .arg(folds->rules()[rule].folds.size())
                .arg(ObjectListModel::countText(std::size_t(objectModel->rowCount()))));
        return;
    }
    const DataRole role = objectsRole();
    if (chosen.isEmpty() || (!folds && !evaluated->hasData(role))) {
        objectModel->clear();
        showObjectsCaption(chosen.isEmpty() ? tr("Choose a rule or a cell of the matrix.")
                                            : tr("No data file."));
        return;
    }
    const int rule = ruleFilter->mapToSource(chosen.front()).row();
    const rules::RuleEntry &entry = evaluated->rules()[std::size_t(rule)];
    objectModel->showCovered(evaluated->coveredObjects(role, std::size_t(rule)));
    objects->resizeColumnsToContents();
    showObjectsCaption(tr("Rule %1 of %2 covers %3.")
                           .arg(entry.number)
                           .arg(text(entry.target),
                                ObjectListModel::countText(std::size_t(objectModel->rowCount()))));
}

void CRulesDlg::showMatrix()
{
    if (folds) {
        matrix->setMatrix(folds->matrix());
        return;
    }
    const DataRole role = objectsRole();
    if (!evaluated->hasData(role)) {
        matrix->setMatrix({});
        return;
    }
    std::vector<rules::ConfusionMatrix> matrices = evaluated->confusionMatrices(role);
    if (matrices.empty()) {
        matrix->setMatrix({});
        return;
    }
    // The matrix of the concept shown, else the first.
    std::size_t shown = 0;
    const QString chosenConcept = concepts->currentData().toString();
    for (std::size_t m = 0; m < matrices.size(); ++m) {
        if (chosenConcept.startsWith(text(matrices[m].descriptor) + QStringLiteral("=.")))
            shown = m;
    }
    matrixShown = shown;
    matrix->setMatrix(std::move(matrices[shown]));
}

void CRulesDlg::showCellObjects(int given, int predicted)
{
    const rules::ConfusionMatrix &shown = matrix->model().matrix();
    const DataRole role = objectsRole();
    std::vector<rules::ObjectDecision> decisions;
    for (std::size_t object : shown.cells[std::size_t(given)][std::size_t(predicted)])
        decisions.push_back(folds ? folds->decisions()[object]
                                  : evaluated->decision(role, matrixShown, object));
    {
        const QSignalBlocker blocker(table->selectionModel());
        table->clearSelection();
    }
    objectModel->showDecisions(std::move(decisions));
    objects->resizeColumnsToContents();
    showObjectsCaption(tr("Given %1, predicted %2: %3.")
                           .arg(text(shown.values[std::size_t(given)]),
                                text(shown.values[std::size_t(predicted)]),
                                ObjectListModel::countText(std::size_t(objectModel->rowCount()))));
}

void CRulesDlg::showObjectInFile()
{
    const QModelIndexList chosen = objects->selectionModel()->selectedRows();
    if (chosen.isEmpty())
        return;
    const int line = objectModel->lineOf(chosen.front().row());
    QString path = objectsRole() == DataRole::Testing ? testFile : dataFile;
    if (folds)
        path = foldTestFiles.value(objectModel->foldOf(chosen.front().row()));
    CDataFileDlg viewer(QFileInfo(path).fileName(), path, false, this);
    viewer.showLine(line);
    Ui::instance().runModal(&viewer);
}

QString CRulesDlg::exportPath(const QString &suffix) const
{
    if (folds && !foldTestFiles.isEmpty()) {
        const QFileInfo first(foldTestFiles.first());
        return first.path() + QStringLiteral("/folds-rules.") + suffix;
    }
    const QFileInfo rulesInfo(ruleFile);
    return rulesInfo.path() + QLatin1Char('/') + rulesInfo.completeBaseName() +
           QStringLiteral("-rules.") + suffix;
}

void CRulesDlg::exportCsv()
{
    saveExportFile(this, QStringLiteral("CSV file (*.csv)|*.csv||"),
                   exportPath(QStringLiteral("csv")), QStringLiteral("csv"),
                   folds ? RulesExport::toCsv(*folds) : RulesExport::toCsv(*evaluated));
}

void CRulesDlg::exportJson()
{
    saveExportFile(this, QStringLiteral("JSON file (*.json)|*.json||"),
                   exportPath(QStringLiteral("json")), QStringLiteral("json"),
                   folds ? RulesExport::toJson(*folds) : RulesExport::toJson(*evaluated));
}
