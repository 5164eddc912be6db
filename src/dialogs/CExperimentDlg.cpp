#include "dialogs/CExperimentDlg.h"

#include "commands/SessionCommands.h"
#include "dialogs/ExportFile.h"
#include "dialogs/ResultsControls.h"
#include "executors/ExecutorFactory.h"
#include "experiment/ExperimentFolder.h"
#include "experiment/ExperimentSummary.h"
#include "experiment/ExperimentTables.h"
#include "experiment/ExperimentUnit.h"
#include "params/ParameterStatements.h"
#include "params/ParameterVariant.h"
#include "platform/Controls.h"
#include "platform/FileIo.h"
#include "platform/Messages.h"
#include "platform/TextCodec.h"
#include "platform/Ui.h"
#include "session/SessionSettings.h"

#include <QBarCategoryAxis>
#include <QBoxPlotSeries>
#include <QBoxSet>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include <tuple>

namespace {

const QString experimentFilter = QStringLiteral("Experiment file (*.json)|*.json||");
const QString csvFilter = QStringLiteral("CSV file (*.csv)|*.csv||");
constexpr int resultsInterval = 300; // ms
constexpr double minSignificance = 0.0001;
constexpr double maxSignificance = 0.9999;

// The results with their marks: a better cell green, a worse one red, so that they stand out.
void showTable(QTableWidget *table, const ExperimentTables::Table &rows)
{
    fillTable(table, rows);
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 0; column < table->columnCount(); ++column) {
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
    if (dataFile.isEmpty() || file.status != FileIo::ReadStatus::Ok)
        return statementsOf(LearningParameters());
    return statementsOf(readLearningParameters(splitDataFile(file.data).parameterPart));
}

} // namespace

CExperimentDlg::CExperimentDlg(const QString &dataFile, QWidget *owner)
    : ExchangeDialog(owner)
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
}

// The executor's destructor stops whatever tool still runs.
CExperimentDlg::~CExperimentDlg()
{
    delete executor;
}

bool CExperimentDlg::isRunning() const
{
    return executor && executor->isActive();
}

void CExperimentDlg::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(buildSetup());

    const RunStatusRows rows =
        addRunStatusRows(layout, this, ProgressBar, StatusLabel, FolderLabel);
    progress = rows.progress;
    status = rows.status;
    folder = rows.folder;

    auto *tabs = new QTabWidget(this);
    auto *tables = new QSplitter(Qt::Vertical, tabs);
    results = makeResultsTable(ResultsTable, tables);
    scores = makeResultsTable(ScoreTable, tables);
    tables->addWidget(results);
    tables->addWidget(scores);
    tables->setStretchFactor(0, 3);
    tabs->addTab(tables, tr("Results"));
    tabs->addTab(buildChart(), tr("Accuracy chart"));
    problems = addResultsAndProblems(layout, this, tabs, ProblemsEdit,
                                     tr("What stands in the way of the experiment, and the units "
                                        "that failed"));

    QPushButton *open = makeButton(OpenButton, tr("Open..."), this);
    QPushButton *saveExperimentButton =
        makeButton(SaveExperimentButton, tr("Save experiment..."), this);
    startButton = makeButton(StartButton, tr("Start"), this);
    stopButton = makeButton(StopButton, tr("Cancel"), this);
    copyButton = makeButton(CopyButton, tr("Copy"), this);
    saveButton = makeButton(SaveButton, tr("Save..."), this);
    QPushButton *close = makeButton(CloseButton, tr("Close"), this);
    startButton->setDefault(true);
    open->setToolTip(tr("Open an experiment file"));
    saveExperimentButton->setToolTip(tr("Save the experiment as an experiment file"));
    startButton->setToolTip(tr("Run the units that have no result yet"));
    stopButton->setToolTip(tr("Stop every tool of the run; finished units are kept"));
    copyButton->setToolTip(tr("Put the results on the clipboard as tab-separated text"));
    saveButton->setToolTip(tr("Save the results as comma-separated values"));
    connect(open, &QPushButton::clicked, this, &CExperimentDlg::openExperiment);
    connect(saveExperimentButton, &QPushButton::clicked, this, &CExperimentDlg::saveExperiment);
    connect(startButton, &QPushButton::clicked, this, &CExperimentDlg::start);
    connect(stopButton, &QPushButton::clicked, this, &CExperimentDlg::cancel);
    connect(copyButton, &QPushButton::clicked, this, &CExperimentDlg::copyTables);
    connect(saveButton, &QPushButton::clicked, this, &CExperimentDlg::saveTables);
    connect(close, &QPushButton::clicked, this, &CExperimentDlg::reject);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {open, saveExperimentButton, startButton, stopButton})
        buttons->addWidget(button);
    buttons->addStretch(1);
    for (QPushButton *button : {copyButton, saveButton, close})
        buttons->addWidget(button);
    layout->addLayout(buttons);
    setWhatsThis(tr("Runs an experiment: every data file under every parameter variant, "
                    "cross-validated with k folds r times over, each repetition on its own "
                    "shuffle of the objects, and each variant compared with the baseline by the "
                    "corrected resampled t-test. Every unit's result is kept in the results "
                    "folder, so that starting a stopped experiment again runs only the rest."));
    resize(sizeHint().expandedTo(QSize(980, 760)));
}

QWidget *CExperimentDlg::buildSetup()
{
    auto *box = new QWidget(this);
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);

    dataFiles = makeControl<QListWidget>(DataFileList, box);
    QPushButton *addData = makeButton(AddDataFileButton, tr("Add..."), box);
    QPushButton *removeData = makeButton(RemoveDataFileButton, tr("Remove"), box);
    connect(addData, &QPushButton::clicked, this, [this] {
        const QString path = Ui::instance().openFile(this, SessionCommands::dataFileFilter);
        if (!path.isEmpty())
            addDataFile(path);
    });
    connect(removeData, &QPushButton::clicked, this, [this] { delete dataFiles->currentItem(); });
    grid->addWidget(new QLabel(tr("Data files:"), box), 0, 0);
    grid->addWidget(dataFiles, 1, 0, 3, 1);
    grid->addWidget(addData, 1, 1);
    grid->addWidget(removeData, 2, 1);

    variantList = makeControl<QListWidget>(VariantList, box);
    QPushButton *addVariantButton = makeButton(AddVariantButton, tr("Add"), box);
    QPushButton *removeVariant = makeButton(RemoveVariantButton, tr("Remove"), box);
    QLineEdit *name = makeEdit(VariantNameEdit, box);
    statements = makeControl<QPlainTextEdit>(StatementsEdit, box);
    statements->setPlaceholderText(tr("One statement on each line, such as maxstar(10)."));
    statements->setLineWrapMode(QPlainTextEdit::NoWrap);
    addVariantButton->setToolTip(tr("A new variant with the parameters of the first data file"));
    connect(addVariantButton, &QPushButton::clicked, this, &CExperimentDlg::addVariant);
    connect(removeVariant, &QPushButton::clicked, this, [this] {
        const int row = variantList->currentRow();
        if (row < 0 || variants.size() < 2)
            return;
        variants.removeAt(row);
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
    grid->addLayout(numbers, 4, 0, 1, 6);
    grid->addLayout(buildRunOn(box), 5, 0, 1, 6);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(2, 2);
    grid->setColumnStretch(5, 4);
    return box;
}

QLayout *CExperimentDlg::buildRunOn(QWidget *box)
{
    auto *row = new QHBoxLayout;
    runOnCombo = makeControl<QComboBox>(RunOnCombo, box);
    runOnCombo->addItems({tr("this machine"), tr("Slurm cluster")});
    runOnCombo->setToolTip(tr("Run the units here, or submit them to a Slurm cluster as one job "
                              "array (the folder and the tools must be on storage the nodes "
                              "share)"));
    connect(runOnCombo, &QComboBox::currentIndexChanged, this, &CExperimentDlg::showRunOn);
    row->addWidget(new QLabel(tr("Run on: "), box));
    row->addWidget(runOnCombo);
    for (const auto &[id, label, tip] :
         {std::tuple{int(PartitionEdit), tr("Partition: "), tr("Empty: the cluster's default")},
          std::tuple{int(TimeLimitEdit), tr("Time per unit: "),
                     tr("As sbatch --time takes it: minutes, HH:MM:SS or D-HH:MM")},
          std::tuple{int(MemoryEdit), tr("Memory per unit: "), tr("Such as 500M or 2G")},
          std::tuple{int(MaxRunningEdit), tr("At most at once: "),
                     tr("0: as the cluster allows")}}) {
        QLineEdit *edit = makeEdit(id, box);
        edit->setToolTip(tip);
        if (id == MaxRunningEdit)
            makeDigitsOnly(edit);
        QLabel *caption = makeRightAlignedLabel(label, box);
        row->addWidget(caption);
        row->addWidget(edit, 1);
        clusterControls << caption << edit;
    }
    showRunOn();
    return row;
}

void CExperimentDlg::showRunOn()
{
    for (QWidget *control : std::as_const(clusterControls))
        control->setEnabled(runOnCombo->currentIndex() == 1 && !isRunning());
}

QWidget *CExperimentDlg::buildChart()
{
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

void CExperimentDlg::exchange(DataExchange &dx)
{
    dx.integer(RepetitionsEdit, repetitions, 1, Experiment::maxRepetitions);
    dx.integer(FoldsEdit, folds, Experiment::minFolds, Experiment::maxFolds);
    dx.integer(JobsEdit, jobs, 1, maxJobs);
    dx.number(SignificanceEdit, significance, minSignificance, maxSignificance);
    dx.comboIndex(RunOnCombo, runOn);
    dx.text(PartitionEdit, partition);
    dx.text(TimeLimitEdit, timeLimit);
    dx.text(MemoryEdit, memoryPerUnit);
    dx.integer(MaxRunningEdit, maxRunning, 0, maxJobs * 1000);
}

void CExperimentDlg::addDataFile(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (!dataFiles->findItems(absolute, Qt::MatchExactly).isEmpty())
        return;
    dataFiles->addItem(absolute);
    if (firstDataFile.isEmpty())
        firstDataFile = absolute;
    // The first variant was to start from the data file's own parameters, which are known now.
    if (firstVariantUntouched && dataFiles->count() == 1 && variants.size() == 1) {
        variants[0].statements = ownStatements(absolute);
        showVariant();
    }
    firstVariantUntouched = false;
}

void CExperimentDlg::addVariant()
{
    const QString source = dataFiles->count() > 0 ? dataFiles->item(0)->text() : firstDataFile;
    ExperimentVariant variant{tr("Variant %1").arg(variants.size() + 1), ownStatements(source)};
    variants << variant;
    variantList->addItem(variant.name);
    refreshVariantNames();
    variantList->setCurrentRow(int(variants.size() - 1));
}

void CExperimentDlg::showVariant()
{
    const int row = variantList->currentRow();
    auto *name = findControl<QLineEdit>(this, VariantNameEdit);
    const QSignalBlocker nameBlock(name);
    const QSignalBlocker statementsBlock(statements);
    if (row < 0 || row >= variants.size()) {
        name->clear();
        statements->clear();
        return;
    }
    name->setText(variants[row].name);
    QStringList lines;
    for (const QByteArray &statement : variants[row].statements)
        lines << QString::fromUtf8(statement);
    statements->setPlainText(lines.join(QLatin1Char('\n')));
}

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
    if (row < 0 || row >= variants.size())
        return;
    firstVariantUntouched = false;
    variants[row].name = findControl<QLineEdit>(this, VariantNameEdit)->text();
    variants[row].statements = editedStatements();
    variantList->item(row)->setText(variants[row].name);
    refreshVariantNames();
}

void CExperimentDlg::refreshVariantNames()
{
    const int chosen = qMax(0, baseline->currentIndex());
    const QSignalBlocker block(baseline);
    baseline->clear();
    for (const ExperimentVariant &variant : std::as_const(variants))
        baseline->addItem(variant.name);
    baseline->setCurrentIndex(qMin(chosen, int(variants.size()) - 1));
}

Experiment CExperimentDlg::currentExperiment()
{
    Experiment experiment = setup;
    experiment.dataFiles.clear();
    for (int row = 0; row < dataFiles->count(); ++row)
        experiment.dataFiles << dataFiles->item(row)->text();
    experiment.variants = variants;
    experiment.baseline = qMax(0, baseline->currentIndex());
    experiment.repetitions = repetitions;
    experiment.folds = folds;
    experiment.significance = significance;
    experiment.slurm.runOnCluster = runOn == 1;
    experiment.slurm.partition = partition.trimmed();
    experiment.slurm.timeLimit = timeLimit.trimmed();
    experiment.slurm.memoryPerUnit = memoryPerUnit.trimmed();
    experiment.slurm.maxRunning = maxRunning;
    if (experiment.folder.isEmpty()) {
        // Unsaved: the results go beside the first data file, as a cross-validation's do.
        const QFileInfo first(experiment.dataFiles.value(0, firstDataFile));
        experiment.folder = first.absolutePath() + QLatin1Char('/') + first.completeBaseName() +
                            QStringLiteral("_experiment");
    }
    return experiment;
}

void CExperimentDlg::showProblems(const QList<ExperimentFile::Problem> &found)
{
    QStringList lines;
    for (const ExperimentFile::Problem &problem : found)
        lines << problem.text();
    problems->setPlainText(lines.join(QLatin1Char('\n')));
    showCannotRun(lines.join(QLatin1Char('\n')));
}

void CExperimentDlg::showCannotRun(const QString &text)
{
    Ui::instance().message(this, tr("The experiment cannot run:\n%1").arg(text), Caption::toolError,
                           Ui::Icon::Error, Ui::Buttons::Ok);
}

void CExperimentDlg::start()
{
    if (isRunning() || !updateData(true))
        return;
    running = currentExperiment();
    QList<ExperimentFile::Problem> found = ExperimentFile::check(running);
    if (found.isEmpty())
        found = ExperimentFolder::prepare(running);
    if (!found.isEmpty()) {
        showProblems(found);
        return;
    }
    problems->clear();
    delete executor;
    executor = makeExecutor();
    connect(executor, &ExperimentExecutor::progressChanged, this, [this](int done, int all) {
        ended = done;
        total = all;
        showRunState();
        if (!resultsTimer.isActive())
            resultsTimer.start();
    });
    connect(executor, &ExperimentExecutor::finished, this, &CExperimentDlg::onFinished);
    cancelling = false;
    const QList<int> pending = ExperimentFolder::pendingUnits(running);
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
    connect(made, &ExperimentExecutor::message, this,
            [this](const QString &text) { problems->appendPlainText(text); });
    return made;
}

void CExperimentDlg::cancel()
{
    if (!isRunning())
        return;
    cancelling = true;
    executor->cancel();
    showRunState();
}

void CExperimentDlg::reject()
{
    if (isRunning()) {
        closeWhenEnded = true;
        cancel();
        return;
    }
    QDialog::reject();
}

void CExperimentDlg::onFinished()
{
    resultsTimer.stop();
    if (!executor->failure().isEmpty()) {
        problems->appendPlainText(executor->failure());
        showCannotRun(executor->failure());
    }
    showRunState();
    showResults();
    if (closeWhenEnded)
        QDialog::reject();
}

void CExperimentDlg::showRunState()
{
    const bool active = isRunning();
    startButton->setEnabled(!active);
    stopButton->setEnabled(active && !cancelling);
    const bool hasResults = !active && !running.folder.isEmpty();
    copyButton->setEnabled(hasResults);
    saveButton->setEnabled(hasResults);
    for (int id : {RepetitionsEdit, FoldsEdit, JobsEdit})
        findControl<QLineEdit>(this, id)->setReadOnly(active);
    runOnCombo->setEnabled(!active);
    showRunOn();
    progress->setRange(0, qMax(1, total));
    progress->setValue(ended);
    if (!running.folder.isEmpty())
        folder->setText(tr("Results folder: %1").arg(running.folder));
    if (active)
        status->setText(cancelling ? tr("Stopping the tools...")
                                   : tr("%1 of %2 units done...").arg(ended).arg(total));
    else if (running.folder.isEmpty())
        status->setText(tr("Choose data files and variants, then press Start."));
}

void CExperimentDlg::showResults()
{
    if (running.folder.isEmpty())
        return;
    const QList<std::optional<UnitRecord>> records = ExperimentFolder::records(running);
    const ExperimentSummary summary = ExperimentSummary::of(running, records);
    showTable(results, ExperimentTables::accuracyMatrix(summary));
    showTable(scores, ExperimentTables::scoreTable(summary));
    if (!isRunning())
        status->setText(tr("%1 of %2 units succeeded, %3 failed, %4 not run; marks against %5 "
                           "at %6.")
                            .arg(summary.succeeded())
                            .arg(running.unitCount())
                            .arg(summary.failed())
                            .arg(summary.missing())
                            .arg(running.variants.value(running.baseline).name)
                            .arg(running.significance));

    QStringList failures;
    for (const std::optional<UnitRecord> &record : records) {
        if (record && !record->succeeded)
            failures << ExperimentUnit::at(running, record->unit).description(running) +
                            QStringLiteral(": ") + record->failure;
    }
    if (!failures.isEmpty())
        problems->setPlainText(failures.join(QLatin1Char('\n')));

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

void CExperimentDlg::openExperiment()
{
    if (isRunning())
        return;
    const QString path = Ui::instance().openFile(this, experimentFilter);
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
    setup = parsed.experiment;
    dataFiles->clear();
    for (const QString &file : parsed.experiment.dataFiles)
        dataFiles->addItem(file);
    variants = parsed.experiment.variants;
    variantList->clear();
    for (const ExperimentVariant &variant : std::as_const(variants))
        variantList->addItem(variant.name);
    refreshVariantNames();
    baseline->setCurrentIndex(parsed.experiment.baseline);
    variantList->setCurrentRow(0);
    repetitions = parsed.experiment.repetitions;
    folds = parsed.experiment.folds;
    significance = parsed.experiment.significance;
    runOn = parsed.experiment.slurm.runOnCluster ? 1 : 0;
    partition = parsed.experiment.slurm.partition;
    timeLimit = parsed.experiment.slurm.timeLimit;
    memoryPerUnit = parsed.experiment.slurm.memoryPerUnit;
    maxRunning = parsed.experiment.slurm.maxRunning;
    updateData(false);
    // What an earlier run of it left is shown at once.
    running = currentExperiment();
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
    const Experiment experiment = currentExperiment();
    const QString suggested =
        setup.filePath.isEmpty()
            ? QFileInfo(experiment.folder).absolutePath() + QStringLiteral("/experiment.json")
            : setup.filePath;
    // Written against the chosen file's folder; its results then go beside it.
    Experiment saved = experiment;
    if (setup.folder.isEmpty())
        saved.folder.clear();
    const QString path = Ui::instance().saveFile(this, experimentFilter, suggested);
    if (path.isEmpty())
        return;
    const QString target =
        QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".json") : path;
    const bool created = !QFileInfo::exists(target);
    if ((created && !FileIo::createEmptyFile(target)) ||
        FileIo::saveExistingFile(target, ExperimentFile::toJson(saved, target)) !=
            FileIo::WriteStatus::Ok) {
        showError(this, FileError::writeFailed);
        return;
    }
    setup.filePath = QFileInfo(target).absoluteFilePath();
    setup.folder = saved.folder.isEmpty() ? ExperimentFile::defaultFolder(target) : saved.folder;
}

void CExperimentDlg::copyTables()
{
    const ExperimentSummary summary =
        ExperimentSummary::of(running, ExperimentFolder::records(running));
    QGuiApplication::clipboard()->setText(ExperimentTables::toTabSeparated(summary));
}

void CExperimentDlg::saveTables()
{
    const ExperimentSummary summary =
        ExperimentSummary::of(running, ExperimentFolder::records(running));
    saveExportFile(this, csvFilter, running.folder + QStringLiteral("/results.csv"),
                   QStringLiteral("csv"), ExperimentTables::toCsv(summary));
}
