#include "dialogs/CExperimentDlg.h"

#include "commands/SessionCommands.h"
#include "dialogs/AcrossDataFilesPanel.h"
#include "dialogs/ExportFile.h"
#include "dialogs/ResultsControls.h"
#include "dialogs/RunPanel.h"
#include "executors/ExecutorFactory.h"
#include "executors/ProgressText.h"
#include "experiment/ExperimentFolder.h"
#include "experiment/ExperimentLayout.h"
#include "experiment/ExperimentSummary.h"
#include "experiment/ExperimentTables.h"
#include "experiment/ExperimentUnit.h"
#include "experiment/ExportProvenance.h"
#include "params/ParameterStatements.h"
#include "params/ParameterVariant.h"
#include "platform/Controls.h"
#include "platform/FileIo.h"
#include "platform/FileName.h"
#include "platform/FileSystem.h"
#include "platform/Messages.h"
#include "platform/TextCodec.h"
#include "platform/Ui.h"
#include "session/SessionSettings.h"

#include <QAbstractButton>
#include <QBarCategoryAxis>
#include <QBoxPlotSeries>
#include <QBoxSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>

namespace {

const QString experimentFilter = QStringLiteral("Experiment file (*.json)|*.json||");
const QString csvFilter = QStringLiteral("CSV file (*.csv)|*.csv||");
// The least time between two redraws of the tables and the chart during a run, since each redraw
// reads the unit records again.
constexpr int resultsInterval = 300; // ms
// Both ends stay clear of 0 and 1, so the significance level is a proper fraction.
constexpr double minSignificance = 0.0001;
constexpr double maxSignificance = 0.9999;

// The results with their marks: a better cell green, a worse one red, so that they stand out.
void showTable(QTableWidget *table, const ExperimentTables::Table &rows)
{
    // The items must exist before they can be coloured, and the marks are recognised by the end of
    // the text fillTable has put in them.
    fillTable(table, rows);
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 0; column < table->columnCount(); ++column) {
            // A cell without an item gives null here and is passed over.
            QTableWidgetItem *item = table->item(row, column);
            if (item && item->text().endsWith(QStringLiteral(" better")))
                item->setForeground(QColor(0x1b, 0x7a, 0x2e));
            else if (item && item->text().endsWith(QStringLiteral(" worse")))
                item->setForeground(QColor(0xb0, 0x20, 0x20));
        }
    }
}

// The data file's own parameters as a variant's statements, one on each line.
QList<QByteArray> ownStatements(const QString &dataFile)
{
    const FileIo::ReadResult file = FileIo::readWholeFile(dataFile);
    // Without a path, or when the file cannot be read, the variant gets the default parameters
    // instead of an error.
    if (dataFile.isEmpty() || file.status != FileIo::ReadStatus::Ok)
        return statementsOf(LearningParameters());
    // Just the parameter part of the data file is parsed, so the objects in it play no role here.
    return statementsOf(readLearningParameters(splitDataFile(file.data).parameterPart));
}

// The results folder that holds path (the folder itself or one above it): a folder with the
// copy of an experiment that its runs keep, and its records. Empty when there is none.
QString resultsFolderHolding(const QString &path)
{
    for (QDir folder = QFileInfo(path).absoluteDir();;) {
        const ExperimentLayout layout(folder.absolutePath());
        if (QFileInfo::exists(layout.experimentCopy()) && QFileInfo(layout.recordsFolder()).isDir())
            return folder.absolutePath();
        if (!folder.cdUp())
            return QString();
    }
}

// A problem as the user named things in the window: a variant by its name and 1-based number,
// a statement by its number, and only the files the user made or chose (the experiment file
// once saved, a data file, the results folder).
QString problemText(const ExperimentFile::Problem &problem, const Experiment &experiment)
{
    static const QRegularExpression variantPlace(
        QStringLiteral("^variants\\[(\\d+)\\](?:\\.statements\\[(\\d+)\\]|\\.(\\w+))?$"));
    QString place = problem.place;
    if (const QRegularExpressionMatch match = variantPlace.match(place); match.hasMatch()) {
        const int index = match.captured(1).toInt();
        place = QObject::tr("variant %1 (\"%2\")")
                    .arg(index + 1)
                    .arg(experiment.variants.value(index).name);
        if (!match.captured(2).isEmpty())
            place += QObject::tr(", statement %1").arg(match.captured(2).toInt() + 1);
        else if (!match.captured(3).isEmpty())
            place += QStringLiteral(", ") + match.captured(3);
    }
    QStringList parts;
    const bool named = (!experiment.filePath.isEmpty() && problem.file == experiment.filePath) ||
                       experiment.dataFiles.contains(problem.file) ||
                       problem.file == experiment.folder ||
                       problem.file.startsWith(experiment.folder + QLatin1Char('/'));
    if (named)
        parts << FileName::display(QDir::toNativeSeparators(problem.file));
    if (!place.isEmpty())
        parts << place;
    parts << problem.reason;
    return parts.join(QStringLiteral(": "));
}

// Every problem of the set-up at once: its own and its data files'. A check that gives the
// data files' problems itself leaves nothing to add here.
QList<ExperimentFile::Problem> setupProblems(const Experiment &experiment)
{
    QList<ExperimentFile::Problem> found = ExperimentFile::check(experiment);
    for (const ExperimentFile::Problem &problem : ExperimentFile::checkDataFiles(experiment)) {
        if (!found.contains(problem))
            found << problem;
    }
    return found;
}

} // namespace

CExperimentDlg::CExperimentDlg(const QString &dataFile, QWidget *owner)
    : RunWindow(owner)
    , jobs(ExecutorFactory::defaultJobs())
    , firstDataFile(dataFile)
{
    setWindowTitle(tr("Experiment"));
    buildControls();
    if (!dataFile.isEmpty())
        addDataFile(dataFile);
    addVariant();
    firstVariantUntouched = dataFile.isEmpty();
    resultsTimer.setSingleShot(true);
    resultsTimer.setInterval(resultsInterval);
    connect(&resultsTimer, &QTimer::timeout, this, &CExperimentDlg::showResults);
    showRunState();
    showDefaultFolder();
    // The controls hold the members before the first showing, so that a window closed
    // untouched has nothing to save.
    updateData(false);
    markSaved();
}

// The executor's destructor stops whatever tool still runs.
CExperimentDlg::~CExperimentDlg()
{
    // Neither kind of executor is given a parent, so the window owns it and must delete it itself;
    // before the first start the pointer is null and this does nothing.
    delete executor;
}

bool CExperimentDlg::isRunning() const
{
    // The executor outlives its run, until the next start or the window's end, so the pointer
    // alone does not tell whether anything is running.
    return executor && executor->isActive();
}

void CExperimentDlg::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(buildSetup());

    runPanel =
        new RunPanel({ProgressBar, StatusLabel, ProblemsEdit, StartButton, StopButton}, this);
    layout->addWidget(runPanel, 1);
    folder = makeControl<QLabel>(FolderLabel, runPanel);
    folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    runPanel->addStatusRow(folder);

    auto *tabs = new QTabWidget(this);
    auto *tables = new QSplitter(Qt::Vertical, tabs);
    results = makeResultsTable(ResultsTable, tables);
    scores = makeResultsTable(ScoreTable, tables);
    tables->addWidget(results);
    tables->addWidget(scores);
    tables->setStretchFactor(0, 3);
    tabs->addTab(tables, tr("Results"));
    tabs->addTab(buildChart(), tr("Accuracy chart"));
    addAcrossDataFiles(tabs);
    runPanel->setResults(tabs, tr("What stands in the way of the experiment, and the units that "
                                  "failed"));

    QPushButton *open = makeButton(OpenButton, tr("Open..."), this);
    QPushButton *saveExperimentButton =
        makeButton(SaveExperimentButton, tr("Save experiment..."), this);
    copyButton = makeButton(CopyButton, tr("Copy"), this);
    saveButton = makeButton(SaveButton, tr("Save..."), this);
    QPushButton *close = makeButton(CloseButton, tr("Close"), this);
    open->setToolTip(tr("Open an experiment file"));
    saveExperimentButton->setToolTip(tr("Save the experiment as an experiment file"));
    runPanel->startButton()->setToolTip(tr("Run the units that have no result yet"));
    runPanel->cancelButton()->setToolTip(tr("Stop every tool of the run; finished units are kept"));
    copyButton->setToolTip(tr("Put the results on the clipboard as tab-separated text"));
    saveButton->setToolTip(tr("Save the results as comma-separated values"));
    connect(open, &QPushButton::clicked, this, &CExperimentDlg::openExperiment);
    connect(saveExperimentButton, &QPushButton::clicked, this, &CExperimentDlg::saveExperiment);
    connect(runPanel->startButton(), &QPushButton::clicked, this, &CExperimentDlg::start);
    connect(runPanel->cancelButton(), &QPushButton::clicked, this, &CExperimentDlg::cancel);
    connect(copyButton, &QPushButton::clicked, this, &CExperimentDlg::copyTables);
    connect(saveButton, &QPushButton::clicked, this, &CExperimentDlg::saveTables);
    connect(close, &QPushButton::clicked, this, &CExperimentDlg::reject);
    runPanel->addButtons({open, saveExperimentButton}, {copyButton, saveButton, close});
    setWhatsThis(tr("Runs an experiment: every data file under every parameter variant, "
                    "cross-validated with k folds r times over, each repetition on its own "
                    "shuffle of the objects, and each variant compared with the baseline by the "
                    "corrected resampled t-test. Every unit's result is kept in the results "
                    "folder, so that starting a stopped experiment again runs only the rest."));
    resize(sizeHint().expandedTo(QSize(980, 760)));
}

QWidget *CExperimentDlg::buildSetup()
{
    auto *box = setupBox = new QWidget(this);
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);

    dataFiles = makeControl<QListWidget>(DataFileList, box);
    QPushButton *addData = makeButton(AddDataFileButton, tr("Add..."), box);
    QPushButton *addFolder = makeButton(AddDataFolderButton, tr("Add folder..."), box);
    QPushButton *removeData = makeButton(RemoveDataFileButton, tr("Remove"), box);
    addData->setToolTip(tr("Add one data file or several"));
    addFolder->setToolTip(tr("Add every data file (.dat) of a folder"));
    // The dialogs open where the last data file is, not where a fold's copy was opened last.
    const auto lastFolder = [this] {
        const QString last =
            !experiment.dataFiles.isEmpty() ? experiment.dataFiles.last() : firstDataFile;
        return last.isEmpty() ? QString() : QFileInfo(last).absolutePath();
    };
    connect(addData, &QPushButton::clicked, this, [this, lastFolder] {
        for (const QString &path :
             Ui::instance().openFiles(this, SessionCommands::dataFileFilter, lastFolder()))
            addDataFile(path);
    });
    connect(addFolder, &QPushButton::clicked, this, [this, lastFolder] {
        const QString chosen = Ui::instance().chooseFolder(this, lastFolder());
        if (!chosen.isEmpty())
            addDataFolder(chosen);
    });
    connect(removeData, &QPushButton::clicked, this, [this] {
        const int row = dataFiles->currentRow();
        if (row >= 0 && !isRunning()) {
            experiment.dataFiles.removeAt(row);
            delete dataFiles->takeItem(row);
        }
        showDefaultFolder();
    });
    grid->addWidget(new QLabel(tr("Data files:"), box), 0, 0);
    grid->addWidget(dataFiles, 1, 0, 3, 1);
    auto *dataButtons = new QVBoxLayout;
    for (QPushButton *button : {addData, addFolder, removeData})
        dataButtons->addWidget(button);
    dataButtons->addStretch(1);
    grid->addLayout(dataButtons, 1, 1, 3, 1);

    variantList = makeControl<QListWidget>(VariantList, box);
    QPushButton *addVariantButton = makeButton(AddVariantButton, tr("Add"), box);
    QPushButton *removeVariant = makeButton(RemoveVariantButton, tr("Remove"), box);
    QLineEdit *name = makeEdit(VariantNameEdit, box);
    statements = makeControl<QPlainTextEdit>(StatementsEdit, box);
    statements->setPlaceholderText(tr("One statement on each line, such as maxstar(10)."));
    statements->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Statements hold no tabs: Tab moves on, as in the other fields.
    statements->setTabChangesFocus(true);
    addVariantButton->setToolTip(tr("A new variant with the parameters of the first data file"));
    connect(addVariantButton, &QPushButton::clicked, this, &CExperimentDlg::addVariant);
    connect(removeVariant, &QPushButton::clicked, this, [this] {
        const int row = variantList->currentRow();
        if (row < 0 || experiment.variants.size() < 2 || isRunning())
            return;
        experiment.variants.removeAt(row);
        delete variantList->takeItem(row);
        refreshVariantNames();
    });
    connect(variantList, &QListWidget::currentRowChanged, this, &CExperimentDlg::showVariant);
    connect(name, &QLineEdit::textEdited, this, &CExperimentDlg::onVariantEdited);
    connect(statements, &QPlainTextEdit::textChanged, this, &CExperimentDlg::onVariantEdited);
    grid->addWidget(new QLabel(tr("Variants:"), box), 0, 2);
    grid->addWidget(variantList, 1, 2, 3, 1);
    grid->addWidget(addVariantButton, 1, 3);
    grid->addWidget(removeVariant, 2, 3);
    grid->addWidget(makeRightAlignedLabel(tr("Name: "), box), 0, 4);
    grid->addWidget(name, 0, 5);
    grid->addWidget(statements, 1, 4, 3, 2);

    baseline = makeControl<QComboBox>(BaselineCombo, box);
    connect(baseline, &QComboBox::currentIndexChanged, this,
            [this](int index) { experiment.baseline = qMax(0, index); });
    auto *numbers = new QHBoxLayout;
    numbers->addWidget(new QLabel(tr("Baseline: "), box));
    numbers->addWidget(baseline, 1);
    for (const auto &[id, label] : {std::pair{int(RepetitionsEdit), tr("Repetitions: ")},
                                    std::pair{int(FoldsEdit), tr("Folds: ")},
                                    std::pair{int(SignificanceEdit), tr("Significance: ")},
                                    std::pair{int(JobsEdit), tr("Units at once: ")}}) {
        QLineEdit *edit = makeEdit(id, box);
        if (id != SignificanceEdit)
            makeDigitsOnly(edit);
        edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 16);
        numbers->addWidget(makeRightAlignedLabel(label, box));
        numbers->addWidget(edit);
    }
    auto *holm = makeControl<QCheckBox>(HolmCorrectionCheck, box, tr("Holm-corrected marks"));
    holm->setToolTip(tr("Mark a variant better or worse on a data file only after Holm's "
                        "correction across the variants compared with the baseline there"));
    numbers->addWidget(holm);
    grid->addLayout(numbers, 4, 0, 1, 6);
    runOnSettings = new RunOnSettingsWidget(box);
    grid->addWidget(runOnSettings, 5, 0, 1, 6);
    folderEdit = makeEdit(ResultsFolderEdit, box);
    folderEdit->setToolTip(tr("Where the units' files and results go; a relative name is taken "
                              "from the experiment file's folder. Empty: beside the experiment "
                              "file"));
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(new QLabel(tr("Results folder: "), box));
    folderRow->addWidget(folderEdit, 1);
    grid->addLayout(folderRow, 6, 0, 1, 6);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(2, 2);
    grid->setColumnStretch(5, 4);
    return box;
}

QWidget *CExperimentDlg::buildChart()
{
    // The series are left to showResults, which builds them anew each time; the axes made here
    // stay for the window's life.
    accuracyChart = new QChart;
    accuracyChart->setTitle(tr("Mean accuracy and its standard deviation"));
    fileAxis = new QBarCategoryAxis;
    fileAxis->setTitleText(tr("Data file"));
    QValueAxis *accuracyAxis = makeAccuracyAxis();
    accuracyChart->addAxis(fileAxis, Qt::AlignBottom);
    accuracyChart->addAxis(accuracyAxis, Qt::AlignLeft);
    QChartView *view = makeControl<QChartView>(AccuracyChart, nullptr, accuracyChart);
    view->setRenderHint(QPainter::Antialiasing);
    return view;
}

void CExperimentDlg::addAcrossDataFiles(QTabWidget *tabs)
{
    acrossDataFiles = new AcrossDataFilesPanel(tabs);
    tabs->addTab(acrossDataFiles, tr("Across data files"));
}

void CExperimentDlg::exchange(DataExchange &dx)
{
    // Every field of the set-up, bound to the experiment it edits. The lists of data files and
    // variants and the baseline change it as they are edited.
    dx.integer(RepetitionsEdit, experiment.repetitions, 1, Experiment::maxRepetitions);
    dx.integer(FoldsEdit, experiment.folds, Experiment::minFolds, Experiment::maxFolds);
    dx.integer(JobsEdit, jobs, 1, maxJobs);
    dx.number(SignificanceEdit, experiment.significance, minSignificance, maxSignificance);
    dx.checkBox(HolmCorrectionCheck, experiment.holmCorrection);
    runOnSettings->exchange(dx, experiment.slurm);
    dx.text(ResultsFolderEdit, experiment.folderGiven);
}

void CExperimentDlg::addDataFile(const QString &path)
{
    if (isRunning())
        return;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (experiment.dataFiles.contains(absolute))
        return;
    experiment.dataFiles << absolute;
    dataFiles->addItem(absolute);
    if (firstDataFile.isEmpty())
        firstDataFile = absolute;
    // The first variant was to start from the data file's own parameters, which are known now.
    if (firstVariantUntouched && experiment.dataFiles.size() == 1 &&
        experiment.variants.size() == 1) {
        experiment.variants[0].statements = ownStatements(absolute);
        showVariant();
    }
    firstVariantUntouched = false;
    showDefaultFolder();
}

void CExperimentDlg::addDataFolder(const QString &folderPath)
{
    for (const QString &name : FileSystem::fileNames(folderPath)) {
        if (name.endsWith(QStringLiteral(".dat"), Qt::CaseInsensitive))
            addDataFile(QDir(folderPath).filePath(name));
    }
}

void CExperimentDlg::addVariant()
{
    if (isRunning())
        return;
    ExperimentVariant variant{tr("Variant %1").arg(experiment.variants.size() + 1),
                              ownStatements(leadingDataFile())};
    experiment.variants << variant;
    variantList->addItem(variant.name);
    refreshVariantNames();
    variantList->setCurrentRow(int(experiment.variants.size() - 1));
}

void CExperimentDlg::showVariant()
{
    const int row = variantList->currentRow();
    auto *name = findControl<QLineEdit>(this, VariantNameEdit);
    const QSignalBlocker nameBlock(name);
    const QSignalBlocker statementsBlock(statements);
    if (row < 0 || row >= experiment.variants.size()) {
        name->clear();
        statements->clear();
        return;
    }
    const ExperimentVariant &variant = experiment.variants[row];
    name->setText(variant.name);
    QStringList lines;
    for (const QByteArray &statement : variant.statements)
        lines << QString::fromUtf8(statement);
    statements->setPlainText(lines.join(QLatin1Char('\n')));
}

// Turns the editor's lines back into statements: each line is trimmed and blank ones are dropped,
// so a line of spaces adds nothing and an indented maxstar(10). is stored without its indent.
QList<QByteArray> CExperimentDlg::editedStatements() const
{
    QList<QByteArray> list;
    for (const QString &line : statements->toPlainText().split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty())
            list << line.trimmed().toUtf8();
    }
    return list;
}

void CExperimentDlg::onVariantEdited()
{
    const int row = variantList->currentRow();
    if (row < 0 || row >= experiment.variants.size() || isRunning())
        return;
    firstVariantUntouched = false;
    ExperimentVariant &variant = experiment.variants[row];
    variant.name = findControl<QLineEdit>(this, VariantNameEdit)->text();
    variant.statements = editedStatements();
    variantList->item(row)->setText(variant.name);
    refreshVariantNames();
}

void CExperimentDlg::refreshVariantNames()
{
    const int chosen = qMax(0, baseline->currentIndex());
    const QSignalBlocker block(baseline);
    baseline->clear();
    for (const ExperimentVariant &variant : std::as_const(experiment.variants))
        baseline->addItem(variant.name);
    baseline->setCurrentIndex(qMin(chosen, int(experiment.variants.size()) - 1));
    experiment.baseline = qMax(0, baseline->currentIndex());
}

// The controls from the experiment, as when it was opened.
void CExperimentDlg::showSetup()
{
    dataFiles->clear();
    dataFiles->addItems(experiment.dataFiles);
    const int chosen = experiment.baseline;
    variantList->clear();
    for (const ExperimentVariant &variant : std::as_const(experiment.variants))
        variantList->addItem(variant.name);
    refreshVariantNames();
    baseline->setCurrentIndex(chosen);
    variantList->setCurrentRow(0);
    updateData(false);
    showDefaultFolder();
}

Experiment CExperimentDlg::currentExperiment() const
{
    Experiment current = experiment;
    current.folder = folderFor(experiment.filePath, experiment.folderGiven);
    return current;
}

QString CExperimentDlg::leadingDataFile() const
{
    return !experiment.dataFiles.isEmpty() ? experiment.dataFiles.first() : firstDataFile;
}

QString CExperimentDlg::baseFolder(const QString &experimentFile) const
{
    if (!experimentFile.isEmpty())
        return QFileInfo(experimentFile).absolutePath();
    const QString first = leadingDataFile();
    return first.isEmpty() ? QDir::currentPath() : QFileInfo(first).absolutePath();
}

QString CExperimentDlg::folderFor(const QString &experimentFile, const QString &given) const
{
    const QString typed = QDir::fromNativeSeparators(given.trimmed());
    if (!typed.isEmpty())
        return QDir::cleanPath(QDir(baseFolder(experimentFile)).absoluteFilePath(typed));
    if (!experimentFile.isEmpty())
        return ExperimentFile::defaultFolder(experimentFile);
    // Unsaved: the results go beside the first data file, as a cross-validation's do.
    const QFileInfo first(leadingDataFile());
    return first.absolutePath() + QLatin1Char('/') + first.completeBaseName() +
           QStringLiteral("_experiment");
}

// The empty field shows where the results go by default.
void CExperimentDlg::showDefaultFolder()
{
    if (experiment.filePath.isEmpty() && experiment.dataFiles.isEmpty() &&
        firstDataFile.isEmpty()) {
        folderEdit->setPlaceholderText(tr("Beside the first data file, until the experiment is "
                                          "saved; then beside the experiment file"));
        return;
    }
    folderEdit->setPlaceholderText(
        FileName::display(QDir::toNativeSeparators(folderFor(experiment.filePath, QString()))));
}

// The set-up as the window shows it, fields that do not read as numbers yet included: the
// lists, then every field of the set-up but the variant's name, which the variants hold, and
// the units at once, which are this machine's and not the experiment's.
QString CExperimentDlg::setupText() const
{
    QStringList parts = experiment.dataFiles;
    for (const ExperimentVariant &variant : experiment.variants) {
        parts << QString() << variant.name;
        for (const QByteArray &statement : variant.statements)
            parts << QString::fromUtf8(statement);
    }
    parts << QString();
    const QList<QWidget *> controls = setupBox->findChildren<QWidget *>();
    for (const QWidget *control : controls) {
        const int id = controlId(control);
        if (id < 0 || id == VariantNameEdit || id == JobsEdit)
            continue;
        if (const auto *edit = qobject_cast<const QLineEdit *>(control))
            parts << edit->text();
        else if (const auto *combo = qobject_cast<const QComboBox *>(control))
            parts << QString::number(combo->currentIndex());
        else if (const auto *box = qobject_cast<const QAbstractButton *>(control);
                 box && box->isCheckable())
            parts << QString::number(box->isChecked());
    }
    return parts.join(QLatin1Char('\n'));
}

void CExperimentDlg::markSaved()
{
    savedSetup = setupText();
}

bool CExperimentDlg::hasUnsavedChanges() const
{
    return setupText() != savedSetup;
}

void CExperimentDlg::showProblems(const QList<ExperimentFile::Problem> &found)
{
    QStringList lines;
    for (const ExperimentFile::Problem &problem : found)
        lines << problemText(problem, running);
    runPanel->showProblems(lines.join(QLatin1Char('\n')));
    showCannotRun(lines.join(QLatin1Char('\n')));
}

void CExperimentDlg::showCannotRun(const QString &text)
{
    Ui::instance().message(this, tr("The experiment cannot run:\n%1").arg(text), Caption::toolError,
                           Ui::Icon::Error, Ui::Buttons::Ok);
}

std::optional<ExperimentFolder::Removed>
CExperimentDlg::askAboutRemovedUnits(const Experiment &toRun)
{
    const ExperimentFolder::Change change = ExperimentFolder::changeFrom(toRun);
    if (change.removed.isEmpty())
        return ExperimentFolder::Removed::Refuse;
    const Ui::Button answer = Ui::instance().message(
        this,
        tr("The results folder holds %n record(s) of units that this set-up no longer has: "
           "%1.\nDo you want to drop them and run?",
           nullptr, int(change.droppedRecords))
            .arg(change.removed.join(QStringLiteral("; "))),
        Caption::confirmation, Ui::Icon::Question, Ui::Buttons::YesNo);
    if (answer != Ui::Button::Yes)
        return std::nullopt;
    return ExperimentFolder::Removed::Drop;
}

void CExperimentDlg::start()
{
    if (isRunning() || !updateData(true))
        return;
    running = currentExperiment();
    QList<ExperimentFile::Problem> found = setupProblems(running);
    if (found.isEmpty()) {
        const std::optional<ExperimentFolder::Removed> removed = askAboutRemovedUnits(running);
        if (!removed)
            return;
        found = ExperimentFolder::prepare(running, *removed, &folderLock);
    }
    if (!found.isEmpty()) {
        showProblems(found);
        return;
    }
    runMessages.clear();
    runPanel->clearProblems();
    QStringList warnings;
    const QList<int> pending = ExperimentFolder::pendingUnits(running, &warnings);
    for (const QString &warning : std::as_const(warnings))
        runPanel->addProblem(warning);
    delete executor;
    executor = makeExecutor();
    connect(executor, &ExperimentExecutor::progressChanged, this, [this](int done, int all) {
        ended = done;
        total = all;
        showRunState();
        if (!resultsTimer.isActive())
            resultsTimer.start();
    });
    // The states of one look at the cluster's queue arrive together: shown once after it.
    unitStates.clear();
    connect(executor, &ExperimentExecutor::unitStateChanged, this,
            [this](int unit, const QString &state) {
                unitStates.insert(unit, state);
                if (statesToShow)
                    return;
                statesToShow = true;
                QTimer::singleShot(0, this, [this] {
                    statesToShow = false;
                    if (isRunning())
                        showRunState();
                });
            });
    connect(executor, &ExperimentExecutor::finished, this, &CExperimentDlg::onFinished);
    // Until the first unit ends, the line counts this run's units, not the last run's.
    ended = 0;
    total = int(pending.size());
    cancelling = false;
    executor->submit(running, pending);
    showRunState();
    showResults();
}

ExperimentExecutor *CExperimentDlg::makeExecutor()
{
    ExperimentTools tools;
    tools.kovaPath = sessionSettings.kovaPath;
    tools.peltrixPath = sessionSettings.peltrixPath;
    ExperimentExecutor *made = ExecutorFactory::make(running.slurm, tools, jobs).release();
    // What the executor checks and submits is said where the run's state is.
    connect(made, &ExperimentExecutor::message, this, [this](const QString &text) {
        runMessages << text;
        runPanel->addProblem(text);
    });
    return made;
}

void CExperimentDlg::cancel()
{
    if (!isRunning())
        return;
    // Set before the executor is told, so a state shown from within its cancel already reads as
    // stopping. The next start clears it.
    cancelling = true;
    executor->cancel();
    showRunState();
}

QString CExperimentDlg::stopQuestion() const
{
    return tr("The experiment is running.\nDo you want to stop it and close the window? The "
              "units that have ended are kept.");
}

// True when the set-up may go: saved, or the user does not want it kept.
bool CExperimentDlg::askToSaveSetup()
{
    const Ui::Button answer = Ui::instance().message(
        this,
        tr("The experiment's set-up has changes that are not saved.\nDo you want to save them "
           "before closing?"),
        Caption::confirmation, Ui::Icon::Question, Ui::Buttons::YesNoCancel);
    if (answer == Ui::Button::Cancel)
        return false;
    if (answer == Ui::Button::Yes)
        saveExperiment();
    // A save the user cancelled or that failed keeps the window and its set-up.
    return answer == Ui::Button::No || !hasUnsavedChanges();
}

void CExperimentDlg::stopRun()
{
    cancel();
}

bool CExperimentDlg::mayClose()
{
    return !hasUnsavedChanges() || askToSaveSetup();
}

void CExperimentDlg::onFinished()
{
    resultsTimer.stop();
    folderLock.unlock();
    if (!executor->failure().isEmpty()) {
        runMessages << executor->failure();
        runPanel->addProblem(executor->failure());
        showCannotRun(executor->failure());
    }
    showRunState();
    showResults();
    runEnded();
}

void CExperimentDlg::showRunState()
{
    const bool active = isRunning();
    runPanel->showRunning(active, cancelling);
    const bool hasResults = !active && !running.folder.isEmpty();
    copyButton->setEnabled(hasResults);
    saveButton->setEnabled(hasResults);
    acrossDataFiles->setExportsEnabled(hasResults);
    // The set-up stays as the run's results were made from it until the run has ended.
    for (int id : {RepetitionsEdit, FoldsEdit, JobsEdit, SignificanceEdit, VariantNameEdit,
                   ResultsFolderEdit})
        findControl<QLineEdit>(this, id)->setReadOnly(active);
    statements->setReadOnly(active);
    for (int id : {AddDataFileButton, AddDataFolderButton, RemoveDataFileButton, AddVariantButton,
                   RemoveVariantButton, OpenButton, HolmCorrectionCheck})
        findControl<QWidget>(this, id)->setEnabled(!active);
    baseline->setEnabled(!active);
    runOnSettings->setEditable(!active);
    if (active)
        runPanel->showProgress(ended, total);
    if (!running.folder.isEmpty())
        folder->setText(tr("Results folder: %1").arg(running.folder));
    if (active) {
        // On a cluster the line also says how many units run and how many wait in its queue.
        const QString counts = ProgressText::stateCounts(unitStates);
        runPanel->showStatus(
            cancelling ? tr("Stopping the tools...")
            : counts.isEmpty()
                ? tr("%1 of %2 units done...").arg(ended).arg(total)
                : tr("%1 of %2 units done; %3...").arg(ended).arg(total).arg(counts));
    } else if (running.folder.isEmpty()) {
        runPanel->showStatus(tr("Choose data files and variants, then press Start."));
    }
}

void CExperimentDlg::showResults()
{
    if (running.folder.isEmpty())
        return;
    const QList<std::optional<UnitRecord>> records = ExperimentFolder::records(running);
    const ExperimentSummary summary = ExperimentSummary::of(running, records);
    showTable(results, ExperimentTables::accuracyMatrix(summary));
    showTable(scores, ExperimentTables::scoreTable(summary));
    acrossDataFiles->showResults(running, summary);
    if (!isRunning()) {
        // Between runs the bar shows how much of the experiment has succeeded.
        runPanel->showProgress(summary.succeeded(), int(running.unitCount()));
        runPanel->showStatus(tr("%1 of %2 units succeeded, %3 failed, %4 not run; marks against %5 "
                                "at %6%7.")
                                 .arg(summary.succeeded())
                                 .arg(running.unitCount())
                                 .arg(summary.failed())
                                 .arg(summary.missing())
                                 .arg(running.variants.value(running.baseline).name)
                                 .arg(running.significance)
                                 .arg(running.holmCorrection ? tr(", Holm-corrected") : QString()));
    }

    QStringList failures;
    for (qsizetype index = 0; index < records.size(); ++index) {
        const std::optional<UnitRecord> &record = records[index];
        if (record && !record->succeeded)
            failures << ExperimentUnit::at(running, int(index)).description(running) +
                            QStringLiteral(": ") + record->failure;
    }
    showProblemsPane(failures);

    accuracyChart->removeAllSeries();
    QStringList categories;
    for (const QString &path : std::as_const(running.dataFiles))
        categories << QFileInfo(path).fileName();
    fileAxis->setCategories(categories);
    for (qsizetype v = 0; v < running.variants.size(); ++v) {
        // A box from mean - sd to mean + sd around the mean.
        auto *series = new QBoxPlotSeries;
        series->setName(running.variants[v].name);
        for (qsizetype d = 0; d < running.dataFiles.size(); ++d) {
            const ExperimentSummary::Cell &cell = summary.cell(int(d), int(v));
            const double low = qMax(0.0, cell.accuracyMean - cell.accuracyDeviation);
            const double high = qMin(100.0, cell.accuracyMean + cell.accuracyDeviation);
            auto *set = new QBoxSet(categories[d]);
            if (cell.units > 0)
                set->append(QList<qreal>{low, low, cell.accuracyMean, high, high});
            series->append(set);
        }
        accuracyChart->addSeries(series);
        series->attachAxis(fileAxis);
        for (QAbstractAxis *axis : accuracyChart->axes(Qt::Vertical))
            series->attachAxis(axis);
    }
}

// The run's own messages, then the units that failed; nothing left from an earlier run.
void CExperimentDlg::showProblemsPane(const QStringList &failures)
{
    runPanel->showProblems((runMessages + failures).join(QLatin1Char('\n')));
}

void CExperimentDlg::openExperiment()
{
    if (isRunning())
        return;
    if (hasUnsavedChanges() && !askToSaveSetup())
        return;
    const QString path =
        Ui::instance().openFileIn(this, experimentFilter, baseFolder(experiment.filePath));
    if (!path.isEmpty())
        loadExperiment(path);
}

bool CExperimentDlg::loadExperiment(const QString &path)
{
    const ExperimentFile::Parsed parsed = ExperimentFile::read(path);
    if (!parsed.problems.isEmpty() && parsed.experiment.variants.isEmpty()) {
        showProblems(parsed.problems);
        return false;
    }
    experiment = parsed.experiment;
    // The default folder leaves the field empty, so that the file saved under another name
    // has its results beside it.
    experiment.folderGiven.clear();
    if (parsed.experiment.folder != ExperimentFile::defaultFolder(experiment.filePath)) {
        const QDir base(baseFolder(experiment.filePath));
        const QString relative = base.relativeFilePath(parsed.experiment.folder);
        experiment.folderGiven = QDir::toNativeSeparators(
            relative.startsWith(QStringLiteral("..")) ? parsed.experiment.folder : relative);
    }
    experiment.folder.clear();
    // Its variants are the file's: a data file added later does not replace the first one's.
    firstVariantUntouched = false;
    showSetup();
    // What an earlier run of it left is shown at once.
    running = currentExperiment();
    markSaved();
    showRunState();
    showResults();
    if (!parsed.problems.isEmpty()) {
        showProblems(parsed.problems);
        return false;
    }
    return true;
}

void CExperimentDlg::saveExperiment()
{
    if (!updateData(true))
        return;
    // Never into a results folder: its copy of the experiment is the runs' own.
    QString start = baseFolder(experiment.filePath);
    if (const QString holding = resultsFolderHolding(start + QStringLiteral("/x"));
        !holding.isEmpty())
        start = QFileInfo(holding).absolutePath();
    const QString suggested =
        !experiment.filePath.isEmpty() && resultsFolderHolding(experiment.filePath).isEmpty()
            ? experiment.filePath
            : start + QLatin1Char('/') +
                  (!experiment.dataFiles.isEmpty()
                       ? QFileInfo(experiment.dataFiles.first()).completeBaseName()
                       : QStringLiteral("experiment")) +
                  QStringLiteral(".json");
    const QString path = Ui::instance().saveFile(this, experimentFilter, suggested);
    if (path.isEmpty())
        return;
    const QString target =
        QFileInfo(QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".json") : path)
            .absoluteFilePath();
    const QString holding = resultsFolderHolding(target);
    Experiment saved = currentExperiment();
    saved.folder = folderFor(target, experiment.folderGiven);
    if (!holding.isEmpty() ||
        QFileInfo(target).absolutePath().startsWith(saved.folder + QLatin1Char('/')) ||
        QFileInfo(target).absolutePath() == saved.folder) {
        showError(this,
                  tr("%1 lies inside the results folder %2.\nThe experiment file is kept apart "
                     "from its results: save it outside that folder.")
                      .arg(FileName::display(QDir::toNativeSeparators(target)),
                           FileName::display(QDir::toNativeSeparators(
                               holding.isEmpty() ? saved.folder : holding))));
        return;
    }
    const bool created = !QFileInfo::exists(target);
    if ((created && !FileIo::createEmptyFile(target)) ||
        FileIo::saveExistingFile(target, ExperimentFile::toJson(saved, target)) !=
            FileIo::WriteStatus::Ok) {
        showError(this, FileError::writeFailed);
        return;
    }
    experiment.filePath = target;
    showDefaultFolder();
    markSaved();
}

void CExperimentDlg::copyTables()
{
    // Worked out again from the records on disk for running, so the text matches the experiment
    // shown even if the setup has been edited since.
    const ExperimentSummary summary =
        ExperimentSummary::of(running, ExperimentFolder::records(running));
    QGuiApplication::clipboard()->setText(ExperimentTables::toTabSeparated(summary));
}

void CExperimentDlg::saveTables()
{
    const ExperimentSummary summary =
        ExperimentSummary::of(running, ExperimentFolder::records(running));
    // Beside the results folder, not in it: the folder holds the runs' own files only.
    const QFileInfo resultsPath(running.folder);
    saveExportFile(this, csvFilter,
                   resultsPath.absolutePath() + QLatin1Char('/') + resultsPath.fileName() +
                       QStringLiteral("_results.csv"),
                   QStringLiteral("csv"),
                   ExportProvenance::of(running).csvHead() + ExperimentTables::toCsv(summary));
}
