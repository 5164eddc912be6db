#include "dialogs/CCrossValidationDlg.h"

#include "crossval/CrossValidationFigures.h"
#include "crossval/CrossValidationTables.h"
#include "dialogs/ExportFile.h"
#include "platform/Controls.h"
#include "platform/FileIo.h"
#include "platform/Messages.h"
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
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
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

// Fills a table widget from text rows whose first row is the header.
void fillTable(QTableWidget *table, const CrossValidationTables::Table &rows)
{
    table->clear();
    table->setRowCount(rows.isEmpty() ? 0 : int(rows.size() - 1));
    table->setColumnCount(rows.isEmpty() ? 0 : int(rows.first().size()));
    if (rows.isEmpty())
        return;
    table->setHorizontalHeaderLabels(rows.first());
    for (qsizetype r = 1; r < rows.size(); ++r) {
        for (qsizetype c = 0; c < rows[r].size(); ++c) {
            const QString text = rows[r][c];
            // A failure's first line stands in the cell, the whole text in its tooltip.
            auto *item = new QTableWidgetItem(text.section(QLatin1Char('\n'), 0, 0));
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            if (text.contains(QLatin1Char('\n')))
                item->setToolTip(text);
            if (c > 0 && !text.isEmpty() && text.front().isDigit())
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(int(r - 1), int(c), item);
        }
    }
    table->resizeColumnsToContents();
}

QTableWidget *makeTable(int id, QWidget *parent)
{
    QTableWidget *table = makeControl<QTableWidget>(id, parent);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

} // namespace

CCrossValidationDlg::CCrossValidationDlg(const QString &file, QWidget *owner)
    : ExchangeDialog(owner)
    , dataFile(file)
    , parallel(CrossValidationRun::defaultParallel())
{
    setWindowTitle(tr("Cross-validation"));
    buildControls();
    connect(&crossValidation, &CrossValidationRun::partitioned, this,
            &CCrossValidationDlg::showRunState);
    connect(&crossValidation, &CrossValidationRun::foldFinished, this, [this] {
        showRunState();
        showResults();
    });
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
    QLineEdit *file = makeEdit(DataFileEdit, this);
    file->setReadOnly(true);
    QLineEdit *foldsEdit = makeEdit(FoldsEdit, this);
    QLineEdit *parallelEdit = makeEdit(ParallelEdit, this);
    for (QLineEdit *edit : {foldsEdit, parallelEdit}) {
        makeDigitsOnly(edit);
        edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 16);
    }
    grid->addWidget(makeRightAlignedLabel(tr("Data file: "), this), 0, 0);
    grid->addWidget(file, 0, 1, 1, 3);
    grid->addWidget(makeRightAlignedLabel(tr("Number of folds: "), this), 1, 0);
    grid->addWidget(foldsEdit, 1, 1);
    grid->addWidget(makeRightAlignedLabel(tr("Folds at once: "), this), 1, 2);
    grid->addWidget(parallelEdit, 1, 3, Qt::AlignLeft);
    grid->setColumnStretch(3, 1);
    layout->addLayout(grid);

    progress = makeControl<QProgressBar>(ProgressBar, this);
    status = makeControl<QLabel>(StatusLabel, this);
    status->setWordWrap(true);
    folder = makeControl<QLabel>(FolderLabel, this);
    folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(progress);
    layout->addWidget(status);
    layout->addWidget(folder);

    auto *tabs = new QTabWidget(this);
    foldTable = makeTable(FoldTable, tabs);
    confusionTable = makeTable(ConfusionTable, tabs);
    tabs->addTab(foldTable, tr("Folds"));
    tabs->addTab(confusionTable, tr("Confusion matrix"));
    tabs->addTab(buildChart(), tr("Accuracy chart"));
    problems = makeControl<QPlainTextEdit>(ProblemsEdit, this);
    problems->setReadOnly(true);
    problems->setPlaceholderText(tr("What the tools reported when a fold failed"));
    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(tabs);
    splitter->addWidget(problems);
    splitter->setStretchFactor(0, 4);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);

    startButton = makeButton(StartButton, tr("Start"), this);
    stopButton = makeButton(StopButton, tr("Cancel"), this);
    copyButton = makeButton(CopyButton, tr("Copy"), this);
    saveButton = makeButton(SaveButton, tr("Save..."), this);
    closeButton = makeButton(CloseButton, tr("Close"), this);
    startButton->setDefault(true);
    startButton->setToolTip(tr("Partition the data file and run every fold"));
    stopButton->setToolTip(tr("Stop every tool of the run"));
    copyButton->setToolTip(tr("Put the tables on the clipboard as tab-separated text"));
    saveButton->setToolTip(tr("Save the tables as comma-separated values"));
    connect(startButton, &QPushButton::clicked, this, &CCrossValidationDlg::start);
    connect(stopButton, &QPushButton::clicked, &crossValidation, &CrossValidationRun::cancel);
    connect(copyButton, &QPushButton::clicked, this, &CCrossValidationDlg::copyTables);
    connect(saveButton, &QPushButton::clicked, this, &CCrossValidationDlg::saveTables);
    connect(closeButton, &QPushButton::clicked, this, &CCrossValidationDlg::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(startButton);
    buttons->addWidget(stopButton);
    buttons->addStretch(1);
    buttons->addWidget(copyButton);
    buttons->addWidget(saveButton);
    buttons->addWidget(closeButton);
    layout->addLayout(buttons);
    foldsEdit->setFocus();
    setWhatsThis(tr("Runs a k-fold cross-validation of KOVA on the data file: PELTRIX partitions "
                    "a copy of it in a working folder beside it, then KOVA learns from each "
                    "fold's training file and recognises its testing file, several folds at "
                    "once. The files of every fold stay in the working folder."));
    resize(sizeHint().expandedTo(QSize(860, 640)));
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
    auto *accuracyAxis = new QValueAxis;
    accuracyAxis->setRange(0, 100);
    accuracyAxis->setTickCount(6);
    accuracyAxis->setLabelFormat(QStringLiteral("%d"));
    accuracyAxis->setTitleText(tr("Accuracy (%)"));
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
    dx.text(DataFileEdit, dataFile);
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
    clock.start();
    crossValidation.start(setup);
    showRunState();
    showResults();
}

void CCrossValidationDlg::reject()
{
    if (crossValidation.isActive()) {
        closeWhenEnded = true;
        crossValidation.cancel();
        showRunState();
        return;
    }
    QDialog::reject();
}

void CCrossValidationDlg::onFinished()
{
    elapsed = clock.elapsed();
    showRunState();
    showResults();
    if (closeWhenEnded)
        QDialog::reject();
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
    startButton->setEnabled(!active);
    stopButton->setEnabled(active && !cancelling);
    copyButton->setEnabled(hasResults);
    saveButton->setEnabled(hasResults);
    for (int id : {FoldsEdit, ParallelEdit})
        findControl<QLineEdit>(this, id)->setReadOnly(active);

    const int total = int(crossValidation.folds().size());
    const int ended = crossValidation.foldsEnded();
    progress->setRange(0, qMax(1, total));
    progress->setValue(ended);
    if (!crossValidation.workingFolder().isEmpty())
        folder->setText(tr("Files of the folds: %1").arg(crossValidation.workingFolder()));
    switch (crossValidation.state()) {
    case CrossValidationRun::State::Idle:
        status->setText(tr("Press Start to partition the data file and run the folds."));
        break;
    case CrossValidationRun::State::Partitioning:
        status->setText(tr("PELTRIX is partitioning the data file..."));
        break;
    case CrossValidationRun::State::RunningFolds:
        status->setText(tr("%1 of %2 folds done...").arg(ended).arg(total));
        break;
    case CrossValidationRun::State::Completed: {
        if (figures.foldsDone() == 0) {
            status->setText(tr("None of the %1 folds succeeded, so there is no accuracy: see "
                               "what the tools reported below.")
                                .arg(total));
            break;
        }
        status->setText(
            tr("%1 of %2 folds succeeded; pooled accuracy %3 % (%4 of %5 objects), in %6 s")
                .arg(figures.foldsDone())
                .arg(total)
                .arg(CrossValidationTables::formatNumber(figures.pooledAccuracy(), 2))
                .arg(figures.correct())
                .arg(figures.objects())
                .arg(CrossValidationTables::formatNumber(double(elapsed) / 1000.0, 1)));
        break;
    }
    case CrossValidationRun::State::Failed:
        status->setText(tr("The cross-validation could not be run."));
        break;
    case CrossValidationRun::State::Cancelled:
        if (active)
            status->setText(tr("Stopping the tools..."));
        else if (figures.foldsDone() == 0)
            status->setText(tr("Cancelled."));
        else
            status->setText(tr("Cancelled: %1 of %2 folds succeeded before the run was stopped.")
                                .arg(figures.foldsDone())
                                .arg(total));
        break;
    }
}

void CCrossValidationDlg::showResults()
{
    const QList<FoldResult> &results = crossValidation.folds();
    const CrossValidationFigures figures(results);
    fillTable(foldTable, CrossValidationTables::foldTable(results, figures));
    fillTable(confusionTable, CrossValidationTables::confusionTable(figures));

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
    problems->setPlainText(texts.join(QStringLiteral("\n\n")));
    foldAxis->setCategories(categories);
}

void CCrossValidationDlg::copyTables()
{
    const CrossValidationFigures figures(crossValidation.folds());
    QGuiApplication::clipboard()->setText(
        CrossValidationTables::toTabSeparated(crossValidation.folds(), figures));
}

void CCrossValidationDlg::saveTables()
{
    const QString suggested = crossValidation.workingFolder() + QLatin1Char('/') +
                              QFileInfo(dataFile).completeBaseName() +
                              QStringLiteral("_crossval.csv");
    saveExportFile(this, csvFilter, suggested, QStringLiteral("csv"),
                   CrossValidationTables::toCsv(crossValidation.folds(),
                                                CrossValidationFigures(crossValidation.folds())));
}
