#include "dialogs/CCrossValidationDlg.h"

#include "commands/SessionCommands.h"
#include "dialogs/CRulesDlg.h"
#include "dialogs/ConfusionHeatMap.h"
#include "dialogs/ExportFile.h"
#include "dialogs/ObjectListModel.h"
#include "dialogs/ResultsControls.h"
#include "dialogs/RunPanel.h"
#include "experiment/CrossValidationFigures.h"
#include "experiment/CrossValidationTables.h"
#include "experiment/FoldPipeline.h"
#include "params/ParameterStatements.h"
#include "params/ParameterVariant.h"
#include "platform/Controls.h"
#include "platform/ElidedLabel.h"
#include "platform/FileIo.h"
#include "platform/FileName.h"
#include "platform/Ui.h"
#include "session/SessionSettings.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>

namespace {

const QString csvFilter = QStringLiteral("CSV file (*.csv)|*.csv||");

// A fold's label under its bar: a fold without figures says why it has no bar.
QString foldCategory(const FoldResult &fold)
{
    const auto label = [&fold](const char *text) {
        return QCoreApplication::translate("CCrossValidationDlg", text).arg(fold.fold);
    };
    switch (fold.state) {
    case FoldResult::State::Failed:
        return label(QT_TRANSLATE_NOOP("CCrossValidationDlg", "%1 (failed)"));
    case FoldResult::State::Cancelled:
        return label(QT_TRANSLATE_NOOP("CCrossValidationDlg", "%1 (cancelled)"));
    case FoldResult::State::NotRun:
        return label(QT_TRANSLATE_NOOP("CCrossValidationDlg", "%1 (not run)"));
    case FoldResult::State::Waiting:
    case FoldResult::State::Running:
    case FoldResult::State::Done:
        break;
    }
    return QString::number(fold.fold);
}

// The table is as large as its cells (scrolling when they do not fit), at the top left of
// its page: no column is stretched to the page's width and no empty table area is left.
QTableWidget *addTablePage(QTabWidget *tabs, int id, const QString &title)
{
    auto *page = new QWidget(tabs);
    QTableWidget *table = makeControl<QTableWidget>(id, page);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(false);
    table->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    table->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    auto *layout = new QGridLayout(page);
    layout->addWidget(table, 0, 0);
    layout->setRowStretch(1, 1);
    layout->setColumnStretch(1, 1);
    tabs->addTab(page, title);
    return table;
}

} // namespace

CCrossValidationDlg::CCrossValidationDlg(const QString &file, QWidget *owner)
    : RunWindow(owner)
    , dataFile(file)
    , parallel(CrossValidationRun::defaultParallel())
{
    setWindowTitle(tr("Cross-validation"));
    buildControls();
    // The folds' table follows each start as the status does, so that both say the same.
    connect(&crossValidation, &CrossValidationRun::partitioned, this,
            &CCrossValidationDlg::showProgress);
    connect(&crossValidation, &CrossValidationRun::progressed, this,
            &CCrossValidationDlg::showProgress);
    connect(&crossValidation, &CrossValidationRun::toolStarted, this,
            &CCrossValidationDlg::showProgress);
    connect(&crossValidation, &CrossValidationRun::foldFinished, this,
            &CCrossValidationDlg::showProgress);
    connect(&crossValidation, &CrossValidationRun::finished, this,
            &CCrossValidationDlg::onFinished);
    showRunState();
}

// The run's destructor stops whatever tool still runs.
CCrossValidationDlg::~CCrossValidationDlg() = default;

void CCrossValidationDlg::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    fileLabel = makeControl<ElidedLabel>(DataFileLabel, this);
    QPushButton *browser = makeButton(BrowseButton, QStringLiteral("..."), this);
    browser->setAutoDefault(false);
    browser->setFixedWidth(browser->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 24);
    browser->setToolTip(tr("Choose another data file to cross-validate"));
    connect(browser, &QPushButton::clicked, this, &CCrossValidationDlg::browse);
    QLineEdit *foldsEdit = makeEdit(FoldsEdit, this);
    QLineEdit *parallelEdit = makeEdit(ParallelEdit, this);
    parallelEdit->setToolTip(tr("At most this many folds run at once, and fewer when the "
                                "machine's free memory would not hold them"));
    // Results made with another number of folds are not this setting's.
    connect(foldsEdit, &QLineEdit::textEdited, this, &CCrossValidationDlg::clearResults);
    for (QLineEdit *edit : {foldsEdit, parallelEdit}) {
        makeDigitsOnly(edit);
        edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 16);
    }
    folder = makeControl<ElidedLabel>(FolderLabel, this);
    grid->addWidget(makeRightAlignedLabel(tr("Data file: "), this), 0, 0);
    grid->addWidget(fileLabel, 0, 1, 1, 3);
    grid->addWidget(browser, 0, 4);
    grid->addWidget(makeRightAlignedLabel(tr("Files of the folds: "), this), 1, 0);
    grid->addWidget(folder, 1, 1, 1, 4);
    grid->addWidget(makeRightAlignedLabel(tr("Number of folds: "), this), 2, 0);
    grid->addWidget(foldsEdit, 2, 1);
    grid->addWidget(makeRightAlignedLabel(tr("Folds at once: "), this), 2, 2);
    grid->addWidget(parallelEdit, 2, 3, Qt::AlignLeft);
    grid->setColumnStretch(3, 1);
    layout->addLayout(grid);

    runPanel =
        new RunPanel({ProgressBar, StatusLabel, ProblemsEdit, StartButton, StopButton}, this);
    layout->addWidget(runPanel, 1);

    auto *tabs = new QTabWidget(this);
    foldTable = addTablePage(tabs, FoldTable, tr("Folds"));
    confusionTable = addTablePage(tabs, ConfusionTable, tr("Confusion matrix"));
    tabs->addTab(buildHeatMap(), tr("Heat map"));
    tabs->addTab(buildChart(), tr("Accuracy chart"));
    runPanel->setResults(tabs, tr("What the tools reported when a fold failed"));

    copyButton = makeButton(CopyButton, tr("Copy"), this);
    saveButton = makeButton(SaveButton, tr("Save..."), this);
    closeButton = makeButton(CloseButton, tr("Close"), this);
    rulesButton = makeButton(RulesButton, tr("Rules..."), this);
    rulesButton->setToolTip(tr("The rules of all folds: how many folds learned each, and how "
                               "well each did on their testing files"));
    connect(rulesButton, &QPushButton::clicked, this, &CCrossValidationDlg::showRules);
    runPanel->startButton()->setToolTip(tr("Partition the data file and run every fold"));
    runPanel->cancelButton()->setToolTip(tr("Stop every tool of the run"));
    copyButton->setToolTip(tr("Put the tables on the clipboard as tab-separated text"));
    saveButton->setToolTip(tr("Save the tables as comma-separated values"));
    connect(runPanel->startButton(), &QPushButton::clicked, this, &CCrossValidationDlg::start);
    connect(runPanel->cancelButton(), &QPushButton::clicked, &crossValidation,
            &CrossValidationRun::cancel);
    connect(copyButton, &QPushButton::clicked, this, &CCrossValidationDlg::copyTables);
    connect(saveButton, &QPushButton::clicked, this, &CCrossValidationDlg::saveTables);
    connect(closeButton, &QPushButton::clicked, this, &CCrossValidationDlg::reject);
    runPanel->addButtons({}, {rulesButton, copyButton, saveButton, closeButton});
    foldsEdit->setFocus();
    setWhatsThis(tr("Runs a k-fold cross-validation of KOVA on the data file: PELTRIX partitions "
                    "a copy of it in a working folder beside it, then KOVA learns from each "
                    "fold's training file and recognises its testing file, several folds at "
                    "once. The files of every fold stay in the working folder."));
    showDataFile();
    resize(sizeHint().expandedTo(QSize(860, 640)));
    keepWithinScreen();
}

void CCrossValidationDlg::keepWithinScreen()
{
    const QRect available = screen()->availableGeometry();
    resize(size().boundedTo(available.size()));
}

void CCrossValidationDlg::showDataFile()
{
    fileLabel->setFullText(FileName::display(QDir::toNativeSeparators(dataFile)));
    folder->setFullText(dataFile.isEmpty() ? QString()
                                           : FileName::display(QDir::toNativeSeparators(
                                                 CrossValidationRun::workingFolderFor(dataFile))));
}

// Another file for this window only: the program's current data file stays as it is.
void CCrossValidationDlg::browse()
{
    if (crossValidation.isActive())
        return;
    const QString chosen = Ui::instance().openFileIn(
        this, SessionCommands::dataFileFilter,
        dataFile.isEmpty() ? QString() : QFileInfo(dataFile).absolutePath());
    if (chosen.isEmpty())
        return;
    if (chosen != dataFile)
        clearResults();
    dataFile = chosen;
    showDataFile();
}

QWidget *CCrossValidationDlg::buildChart()
{
    bars = new QBarSet(tr("Accuracy (%)"));
    auto *series = new QBarSeries;
    series->append(bars);
    auto *chart = new QChart;
    chart->addSeries(series);
    chart->legend()->hide();
    chart->setTitle(tr("Accuracy of each fold"));
    foldAxis = new QBarCategoryAxis;
    foldAxis->setTitleText(tr("Fold"));
    QValueAxis *accuracyAxis = makeAccuracyAxis();
    chart->addAxis(foldAxis, Qt::AlignBottom);
    chart->addAxis(accuracyAxis, Qt::AlignLeft);
    series->attachAxis(foldAxis);
    series->attachAxis(accuracyAxis);
    QChartView *view = makeControl<QChartView>(AccuracyChart, nullptr, chart);
    view->setRenderHint(QPainter::Antialiasing);
    return view;
}

void CCrossValidationDlg::exchange(DataExchange &dx)
{
    dx.integer(FoldsEdit, folds, minFolds, maxFolds);
    dx.integer(ParallelEdit, parallel, 1, maxParallel);
}

void CCrossValidationDlg::start()
{
    if (crossValidation.isActive() || !updateData(true))
        return;
    CrossValidationRun::Setup setup;
    setup.dataFile = dataFile;
    setup.folds = folds;
    setup.parallel = parallel;
    setup.kovaPath = sessionSettings.kovaPath;
    setup.peltrixPath = sessionSettings.peltrixPath;
    setup.memory = memory;
    setup.estimatedPeak = FoldPipeline::estimatedPeak(QFileInfo(dataFile).size());
    // What the export will say the results came from: the file as the run copies it.
    provenance = ExportProvenance();
    provenance.kind = QStringLiteral("cross-validation");
    provenance.folds = folds;
    provenance.dataFiles << ExportProvenance::DataFile{dataFile,
                                                       ExportProvenance::digestOf(dataFile)};
    const FileIo::ReadResult text = FileIo::readWholeFile(dataFile);
    provenance.variants << ExperimentVariant{
        QString(), statementsOf(readLearningParameters(splitDataFile(text.data).parameterPart))};
    crossValidation.start(setup);
    showRunState();
    showResults();
}

bool CCrossValidationDlg::isRunning() const
{
    return crossValidation.isActive();
}

void CCrossValidationDlg::stopRun()
{
    crossValidation.cancel();
    showRunState();
}

QString CCrossValidationDlg::stopQuestion() const
{
    return tr("The cross-validation is running.\nDo you want to stop it and close the window?");
}

void CCrossValidationDlg::clearResults()
{
    if (crossValidation.isActive() || crossValidation.state() == CrossValidationRun::State::Idle)
        return;
    crossValidation.clear();
    showRunState();
    showResults();
}

void CCrossValidationDlg::showProgress()
{
    showRunState();
    showResults();
}

void CCrossValidationDlg::onFinished()
{
    showRunState();
    showResults();
    showHeatMap();
    runEnded();
}

void CCrossValidationDlg::showRunState()
{
    const bool active = crossValidation.isActive();
    const bool cancelling =
        active && crossValidation.state() == CrossValidationRun::State::Cancelled;
    const bool completed = crossValidation.state() == CrossValidationRun::State::Completed;
    const CrossValidationFigures figures(crossValidation.folds());
    // A cancelled run keeps the folds that finished before it, and they are worth keeping.
    const bool hasResults = !active && (completed || figures.foldsDone() > 0);
    runPanel->showRunning(active, cancelling);
    copyButton->setEnabled(hasResults);
    saveButton->setEnabled(hasResults);
    rulesButton->setEnabled(hasResults && figures.foldsDone() > 0);
    for (int id : {FoldsEdit, ParallelEdit})
        findControl<QLineEdit>(this, id)->setReadOnly(active);

    const int total = int(crossValidation.folds().size());
    // Runs, not folds: the bar is full only when the last fold's recognition run has ended.
    runPanel->showProgress(crossValidation.runsEnded(), crossValidation.runsTotal());
    findControl<QPushButton>(this, BrowseButton)->setEnabled(!active);
    switch (crossValidation.state()) {
    case CrossValidationRun::State::Idle:
        runPanel->showStatus(tr("Press Start to partition the data file and run the folds."));
        break;
    case CrossValidationRun::State::Partitioning:
        runPanel->showStatus(tr("PELTRIX is partitioning the data file..."));
        break;
    case CrossValidationRun::State::RunningFolds:
        runPanel->showStatus(runningText());
        break;
    case CrossValidationRun::State::Completed: {
        if (figures.foldsDone() == 0) {
            runPanel->showStatus(tr("None of the %1 folds succeeded, so there is no accuracy: see "
                                    "what the tools reported below.")
                                     .arg(total));
            break;
        }
        runPanel->showStatus(
            tr("%1 of %2 folds succeeded; pooled accuracy %3 % (%4 of %5 objects), in %6 s")
                .arg(figures.foldsDone())
                .arg(total)
                .arg(CrossValidationTables::formatNumber(figures.pooledAccuracy(), 2))
                .arg(figures.correct())
                .arg(figures.objects())
                .arg(CrossValidationTables::formatNumber(crossValidation.elapsedSeconds(), 1)));
        break;
    }
    case CrossValidationRun::State::Failed:
        runPanel->showStatus(tr("The cross-validation could not be run."));
        break;
    case CrossValidationRun::State::Cancelled:
        if (active)
            runPanel->showStatus(tr("Stopping the tools..."));
        else if (figures.foldsDone() == 0)
            runPanel->showStatus(tr("Cancelled."));
        else
            runPanel->showStatus(
                tr("Cancelled: %1 of %2 folds succeeded before the run was stopped.")
                    .arg(figures.foldsDone())
                    .arg(total));
        break;
    }
}

QString CCrossValidationDlg::runningText() const
{
    const int total = int(crossValidation.folds().size());
    QString text = tr("%1 of %2 folds done, %3 running")
                       .arg(crossValidation.foldsEnded())
                       .arg(total)
                       .arg(crossValidation.foldsRunning());
    if (crossValidation.waitingForMemory() && crossValidation.peakMemory() == 0)
        text += tr("; more start once the first has shown how much memory KOVA takes");
    else if (crossValidation.waitingForMemory())
        text += tr("; the next waits for free memory (each KOVA takes up to %1 MB)")
                    .arg(crossValidation.peakMemory() / (1024 * 1024));
    return text + QStringLiteral("...");
}

void CCrossValidationDlg::showResults()
{
    const QList<FoldResult> &results = crossValidation.folds();
    const CrossValidationFigures figures(results);
    // Before a run, or once its results have been cleared, the tables are empty as at opening:
    // summary rows of no folds would read as a run in which none succeeded.
    const bool none = results.isEmpty();
    fillTable(foldTable, none ? CrossValidationTables::Table()
                              : CrossValidationTables::foldTable(results, figures,
                                                                 crossValidation.elapsedSeconds()));
    fillTable(confusionTable, none ? CrossValidationTables::Table()
                                   : CrossValidationTables::confusionTable(figures));

    QStringList texts;
    if (!crossValidation.failure().isEmpty())
        texts << crossValidation.failure();
    QStringList categories;
    bars->remove(0, bars->count());
    for (const FoldResult &fold : results) {
        const bool done = fold.state == FoldResult::State::Done;
        categories << foldCategory(fold);
        bars->append(done ? fold.accuracy() : 0.0);
        if (!fold.failure.isEmpty())
            texts << fold.failure;
    }
    runPanel->showProblems(texts.join(QStringLiteral("\n\n")));
    foldAxis->setCategories(categories);
}

QWidget *CCrossValidationDlg::buildHeatMap()
{
    auto *page = new QWidget(this);
    heatMap = makeControl<ConfusionHeatMap>(HeatMap, page);
    cellObjects = new ObjectListModel(page);
    cellObjectTable = makeControl<QTableView>(CellObjectTable, page);
    cellObjectTable->setModel(cellObjects);
    cellObjectTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cellObjectTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    cellObjectTable->verticalHeader()->hide();
    cellObjectTable->verticalHeader()->setDefaultSectionSize(
        cellObjectTable->fontMetrics().height() + 6);
    cellObjectTable->setAccessibleName(tr("Objects of the chosen cell"));
    connect(heatMap, &ConfusionHeatMap::cellChosen, this, &CCrossValidationDlg::showCellObjects);
    auto *layout = new QHBoxLayout(page);
    layout->addWidget(heatMap, 1);
    layout->addWidget(cellObjectTable, 1);
    return page;
}

// The decisions of the folds that finished, each fold's rules on its testing file.
void CCrossValidationDlg::showHeatMap()
{
    std::vector<rules::FoldFiles> files;
    for (const FoldResult &fold : crossValidation.folds()) {
        if (fold.state != FoldResult::State::Done)
            continue;
        const QString stem = crossValidation.foldStem(fold.fold);
        files.push_back({fold.fold,
                         FileName::toNative(stem + QStringLiteral("_train.rul")).toStdString(),
                         FileName::toNative(stem + QStringLiteral("_test.dat")).toStdString()});
    }
    foldDecisions.emplace(files);
    heatMap->setMatrix(foldDecisions->matrix());
    cellObjects->clear();
}

void CCrossValidationDlg::showCellObjects(int given, int predicted)
{
    std::vector<rules::ObjectDecision> decisions;
    for (std::size_t object :
         foldDecisions->matrix().cells[std::size_t(given)][std::size_t(predicted)])
        decisions.push_back(foldDecisions->decisions()[object]);
    cellObjects->showDecisions(std::move(decisions));
    cellObjectTable->resizeColumnsToContents();
}

void CCrossValidationDlg::showRules()
{
    CRulesDlg dlg(CRulesDlg::CrossValidationFolder{crossValidation.workingFolder()}, this);
    Ui::instance().runModal(&dlg);
}

void CCrossValidationDlg::copyTables()
{
    const CrossValidationFigures figures(crossValidation.folds());
    QGuiApplication::clipboard()->setText(CrossValidationTables::toTabSeparated(
        crossValidation.folds(), figures, crossValidation.elapsedSeconds()));
}

void CCrossValidationDlg::saveTables()
{
    // Named after the file the results are of, which the window may have left since.
    const QString resultsFile = provenance.dataFiles.value(0).path;
    const QString suggested = crossValidation.workingFolder() + QLatin1Char('/') +
                              QFileInfo(resultsFile).completeBaseName() +
                              QStringLiteral("_crossval.csv");
    saveExportFile(this, csvFilter, suggested, QStringLiteral("csv"),
                   provenance.csvHead() +
                       CrossValidationTables::toCsv(crossValidation.folds(),
                                                    CrossValidationFigures(crossValidation.folds()),
                                                    crossValidation.elapsedSeconds()));
}
