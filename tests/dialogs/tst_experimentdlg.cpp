#include "dialogs/CExperimentDlg.h"
#include "experiment/CrossValidationFixtures.h"
#include "experiment/ExperimentFixtures.h"
#include "experiment/ExperimentFolder.h"
#include "experiment/ExperimentSummary.h"
#include "experiment/ExperimentTables.h"
#include "platform/DataExchange.h"
#include "session/SessionSettings.h"
#include "support/DialogControls.h"
#include "support/FakeTool.h"
#include "support/ScriptedUi.h"
#include "support/TestFiles.h"

#include <QBoxPlotSeries>
#include <QChart>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace CrossValidationFixtures;
using namespace ExperimentFixtures;
using Id = CExperimentDlg::ControlId;

namespace {

constexpr int runTimeout = 120000;

} // namespace

class TestExperimentDlg : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void firstVariantHasTheDataFilesOwnParameters();
    void runShowsMarkedResultsChartCopiesAndSaves();
    void cancelStopsEveryToolAndStartDoesTheRest();
    void badVariantIsRefusedBeforeAnythingRuns();
    void experimentFileSavedAndOpenedAgain();
    void bundledToolsRunASmallExperiment();

private:
    // Two variants: the file's own parameters and "ten", with maxstar(10).
    void describe(CExperimentDlg &dlg, const QString &repetitionCount, const QString &foldCount);
    void runToEnd(CExperimentDlg &dlg);

    QTemporaryDir *dir = nullptr;
    ScriptedUi *ui = nullptr;
    FakeTool *kova = nullptr;
    FakeTool *peltrix = nullptr;
    QString dataFile;
};

void TestExperimentDlg::init()
{
    dir = new QTemporaryDir;
    ui = new ScriptedUi;
    QDir(dir->path()).mkpath(QStringLiteral("tools"));
    kova = new FakeTool(dir->filePath(QStringLiteral("tools")), QStringLiteral("kova.exe"),
                        secondVariantPerfectScript());
    peltrix = new FakeTool(dir->filePath(QStringLiteral("tools")), QStringLiteral("peltrix.exe"),
                           partitionScript(3));
    sessionSettings = SessionSettings();
    sessionSettings.kovaPath = kova->path();
    sessionSettings.peltrixPath = peltrix->path();
    dataFile = dir->filePath(QStringLiteral("weather.dat"));
    writeTestFile(dataFile, "concept_list([play(X)=.yes,play(X)=.no]).\r\n\r\nmaxstar(7).\r\n"
                            "consistent(0).\r\nobject(a).\r\nobject(b).\r\nobject(c).\r\n");
}

void TestExperimentDlg::cleanup()
{
    delete kova;
    delete peltrix;
    delete ui;
    delete dir;
}

void TestExperimentDlg::describe(CExperimentDlg &dlg, const QString &repetitionCount,
                                 const QString &foldCount)
{
    dlg.show();
    click(dlg, Id::AddVariantButton);
    QLineEdit *name = findControl<QLineEdit>(&dlg, Id::VariantNameEdit);
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("ten"));
    findControl<QPlainTextEdit>(&dlg, Id::StatementsEdit)
        ->setPlainText(QStringLiteral("maxstar(10)."));
    findControl<QLineEdit>(&dlg, Id::RepetitionsEdit)->setText(repetitionCount);
    findControl<QLineEdit>(&dlg, Id::FoldsEdit)->setText(foldCount);
}

void TestExperimentDlg::runToEnd(CExperimentDlg &dlg)
{
    click(dlg, Id::StartButton);
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isRunning(), runTimeout);
}

void TestExperimentDlg::firstVariantHasTheDataFilesOwnParameters()
{
    CExperimentDlg dlg(dataFile);
    dlg.show();
    QCOMPARE(findControl<QListWidget>(&dlg, Id::DataFileList)->item(0)->text(), dataFile);
    const QString statements = findControl<QPlainTextEdit>(&dlg, Id::StatementsEdit)->toPlainText();
    QVERIFY(statements.contains(QStringLiteral("maxstar(7).\nconsistent(0).\n")));
    QCOMPARE(findControl<QComboBox>(&dlg, Id::BaselineCombo)->currentText(),
             QStringLiteral("Variant 1"));
    QCOMPARE(findControl<QLineEdit>(&dlg, Id::RepetitionsEdit)->text(), QStringLiteral("10"));

    // Opened without a data file, the first variant takes the first one added.
    CExperimentDlg empty{QString()};
    empty.show();
    QVERIFY(findControl<QPlainTextEdit>(&empty, Id::StatementsEdit)
                ->toPlainText()
                .contains(QStringLiteral("maxstar(5).\nconsistent(1).\n")));
    ui->fileAnswers << dataFile;
    click(empty, Id::AddDataFileButton);
    QVERIFY(findControl<QPlainTextEdit>(&empty, Id::StatementsEdit)
                ->toPlainText()
                .contains(QStringLiteral("maxstar(7).\nconsistent(0).\n")));
}

void TestExperimentDlg::runShowsMarkedResultsChartCopiesAndSaves()
{
    CExperimentDlg dlg(dataFile);
    describe(dlg, QStringLiteral("2"), QStringLiteral("3"));
    QCOMPARE(findControl<QComboBox>(&dlg, Id::BaselineCombo)->itemText(1), QStringLiteral("ten"));
    QVERIFY(!findControl<QPushButton>(&dlg, Id::CopyButton)->isEnabled());
    runToEnd(dlg);

    const Experiment experiment = dlg.currentExperiment();
    QCOMPARE(experiment.folder, dir->filePath(QStringLiteral("weather_experiment")));
    QCOMPARE(findControl<QLabel>(&dlg, Id::StatusLabel)->text(),
             QStringLiteral("12 of 12 units succeeded, 0 failed, 0 not run; marks against "
                            "Variant 1 at 0.05."));
    QCOMPARE(cell(dlg, Id::ResultsTable, 0, 0), QStringLiteral("weather.dat"));
    QCOMPARE(cell(dlg, Id::ResultsTable, 0, 1), QStringLiteral("66.67 ± 0.00"));
    QCOMPARE(cell(dlg, Id::ResultsTable, 0, 2), QStringLiteral("100.00 ± 0.00 better"));
    QCOMPARE(cell(dlg, Id::ScoreTable, 0, 1), QStringLiteral("1"));
    QCOMPARE(dlg.chart()->series().size(), 2);
    const auto *ten = qobject_cast<QBoxPlotSeries *>(dlg.chart()->series().at(1));
    QCOMPARE(ten->name(), QStringLiteral("ten"));
    QCOMPARE(ten->boxSets().at(0)->at(QBoxSet::Median), 100.0);

    const ExperimentSummary summary =
        ExperimentSummary::of(experiment, ExperimentFolder::records(experiment));
    click(dlg, Id::CopyButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), ExperimentTables::toTabSeparated(summary));
    const QString csv = dir->filePath(QStringLiteral("results"));
    ui->fileAnswers << csv;
    click(dlg, Id::SaveButton);
    QCOMPARE(testFileContent(csv + QStringLiteral(".csv")), ExperimentTables::toCsv(summary));
    QVERIFY(ui->messages.isEmpty());
}

void TestExperimentDlg::cancelStopsEveryToolAndStartDoesTheRest()
{
    kova->setScript(kovaScript("if variant2_rep2_: await release\n"));
    CExperimentDlg dlg(dataFile);
    describe(dlg, QStringLiteral("2"), QStringLiteral("3"));
    findControl<QLineEdit>(&dlg, Id::JobsEdit)->setText(QStringLiteral("3"));
    click(dlg, Id::StartButton);
    QList<qint64> tools;
    // The second variant's second repetition waits, every unit before it ends.
    QTRY_VERIFY_WITH_TIMEOUT((tools = childProcesses(QCoreApplication::applicationPid())).size() ==
                                     3 &&
                                 QDir(dir->filePath(QStringLiteral("weather_experiment/records")))
                                         .entryList(QDir::Files)
                                         .size() == 9,
                             runTimeout);
    click(dlg, Id::StopButton);
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isRunning(), runTimeout);
    for (qint64 tool : std::as_const(tools))
        QVERIFY2(processGone(tool), qPrintable(QString::number(tool)));
    QVERIFY2(findControl<QLabel>(&dlg, Id::StatusLabel)->text() ==
                 QStringLiteral("9 of 12 units succeeded, 0 failed, 3 not run; marks against "
                                "Variant 1 at 0.05."),
             qPrintable(findControl<QPlainTextEdit>(&dlg, Id::ProblemsEdit)->toPlainText()));

    kova->setScript(kovaScript());
    runToEnd(dlg);
    QVERIFY(findControl<QLabel>(&dlg, Id::StatusLabel)
                ->text()
                .startsWith(QStringLiteral("12 of 12 units succeeded")));
}

void TestExperimentDlg::badVariantIsRefusedBeforeAnythingRuns()
{
    CExperimentDlg dlg(dataFile);
    describe(dlg, QStringLiteral("2"), QStringLiteral("3"));
    findControl<QPlainTextEdit>(&dlg, Id::StatementsEdit)
        ->setPlainText(QStringLiteral("maxstar(10).\nmaxstr(3)."));
    click(dlg, Id::StartButton);
    QVERIFY(!dlg.isRunning());
    QCOMPARE(ui->messages.size(), 1);
    QVERIFY2(ui->messages[0].text.contains(
                 QStringLiteral(": variants[1].statements[1]: maxstr is not a learning parameter "
                                "statement")),
             qPrintable(ui->messages[0].text));
    QVERIFY(findControl<QPlainTextEdit>(&dlg, Id::ProblemsEdit)
                ->toPlainText()
                .contains(QStringLiteral("maxstr is not")));
    QVERIFY(!QFileInfo::exists(dir->filePath(QStringLiteral("weather_experiment"))));
}

void TestExperimentDlg::experimentFileSavedAndOpenedAgain()
{
    CExperimentDlg dlg(dataFile);
    describe(dlg, QStringLiteral("3"), QStringLiteral("2"));
    findControl<QComboBox>(&dlg, Id::BaselineCombo)->setCurrentIndex(1);
    findControl<QLineEdit>(&dlg, Id::SignificanceEdit)->setText(QStringLiteral("0.01"));
    const QString file = dir->filePath(QStringLiteral("compare.json"));
    ui->fileAnswers << dir->filePath(QStringLiteral("compare"));
    click(dlg, Id::SaveExperimentButton);
    const ExperimentFile::Parsed saved = ExperimentFile::read(file);
    QCOMPARE(saved.problems, QList<ExperimentFile::Problem>());
    QCOMPARE(saved.experiment.variants[1],
             (ExperimentVariant{QStringLiteral("ten"), {"maxstar(10)."}}));
    QCOMPARE(saved.experiment.baseline, 1);
    QCOMPARE(saved.experiment.repetitions, 3);
    QCOMPARE(saved.experiment.folds, 2);
    QCOMPARE(saved.experiment.significance, 0.01);
    QCOMPARE(saved.experiment.folder, dir->filePath(QStringLiteral("compare_experiment")));

    CExperimentDlg other{QString()};
    ui->fileAnswers << file;
    other.show();
    click(other, Id::OpenButton);
    const Experiment opened = other.currentExperiment();
    QVERIFY(opened.sameUnits(saved.experiment));
    QCOMPARE(opened.baseline, 1);
    QCOMPARE(opened.significance, 0.01);
    QCOMPARE(opened.folder, saved.experiment.folder);
    QCOMPARE(findControl<QLineEdit>(&other, Id::FoldsEdit)->text(), QStringLiteral("2"));
    QVERIFY(ui->messages.isEmpty());
}

void TestExperimentDlg::bundledToolsRunASmallExperiment()
{
    sessionSettings.kovaPath = QStringLiteral(ONDREL_KOVA_PATH);
    sessionSettings.peltrixPath = QStringLiteral(ONDREL_PELTRIX_PATH);
    const QString vote = dir->filePath(QStringLiteral("vote.dat"));
    QVERIFY(QFile::copy(QStringLiteral(ONDREL_EXAMPLES_DIR "/vote.dat"), vote));
    CExperimentDlg dlg(vote);
    describe(dlg, QStringLiteral("1"), QStringLiteral("5"));
    runToEnd(dlg);
    const Experiment experiment = dlg.currentExperiment();
    const ExperimentSummary summary =
        ExperimentSummary::of(experiment, ExperimentFolder::records(experiment));
    QCOMPARE(summary.succeeded(), 10);
    QCOMPARE(cell(dlg, Id::ResultsTable, 0, 1), ExperimentTables::accuracyMatrix(summary)[1][1]);
    QVERIFY(summary.cell(0, 0).accuracyMean > 80);
    QVERIFY(ui->messages.isEmpty());
}

QTEST_MAIN(TestExperimentDlg)
#include "tst_experimentdlg.moc"
