#include "dialogs/AcrossDataFilesPanel.h"
#include "dialogs/CExperimentDlg.h"
#include "dialogs/CriticalDifferenceView.h"
#include "experiment/CrossValidationFixtures.h"
#include "experiment/ExperimentFixtures.h"
#include "experiment/ExperimentFolder.h"
#include "experiment/ExperimentSummary.h"
#include "experiment/ExperimentTables.h"
#include "platform/DataExchange.h"
#include "platform/FolderLock.h"
#include "platform/SafeFolder.h"
#include "session/SessionSettings.h"
#include "support/DialogControls.h"
#include "support/FakeTool.h"
#include "support/ScriptedUi.h"
#include "support/TestFiles.h"

#include <QBoxPlotSeries>
#include <QChart>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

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
    void openedVariantIsKeptWhenADataFileIsAdded();
    void dataFilesAreAddedSeveralAtOnceOrByFolder();
    void runShowsMarkedResultsChartCopiesAndSaves();
    void cancelStopsEveryToolAndStartDoesTheRest();
    void badVariantIsRefusedBeforeAnythingRuns();
    void runHoldsItsFolderAndAFolderInUseIsRefused();
    void experimentFileSavedAndOpenedAgain();
    void closeAsksBeforeDroppingTheSetUp_data();
    void closeAsksBeforeDroppingTheSetUp();
    void closeDuringARunAsksBeforeStoppingIt();
    void setUpIsReadOnlyDuringARun();
    void resultsFolderIsTypedAndSavedBesideTheFile();
    void experimentFileIsNeverSavedIntoAResultsFolder();
    void removedVariantsRecordsGoOnlyWhenAsked();
    void bundledToolsRunASmallExperiment();
    void acrossDataFilesExportsAsTheCommandLineReports();

private:
    // Two variants: the file's own parameters and "ten", with maxstar(10).
    void describe(CExperimentDlg &dlg, const QString &repetitionCount, const QString &foldCount);
    void runToEnd(CExperimentDlg &dlg);
    // What ondrel-experiment report --stats --format prints for the folder.
    static QByteArray commandLineReport(const QString &folder, const QString &format);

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

QByteArray TestExperimentDlg::commandLineReport(const QString &folder, const QString &format)
{
    QProcess program;
    program.start(QStringLiteral(ONDREL_EXPERIMENT_PATH),
                  {QStringLiteral("report"), folder, QStringLiteral("--stats"),
                   QStringLiteral("--format"), format});
    if (!program.waitForFinished(runTimeout) || program.exitStatus() != QProcess::NormalExit ||
        program.exitCode() != 0)
        return "failed: " + program.readAllStandardError();
    return program.readAllStandardOutput();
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

// An experiment file without data files yet: the data file added next is one more file of it,
// and does not lend its parameters to the file's only variant.
void TestExperimentDlg::openedVariantIsKeptWhenADataFileIsAdded()
{
    Experiment planned;
    planned.variants = {{QStringLiteral("nine"), {"maxstar(9)."}}};
    const QString file = dir->filePath(QStringLiteral("planned.json"));
    writeTestFile(file, ExperimentFile::toJson(planned, file));
    CExperimentDlg dlg{QString()};
    dlg.show();
    dlg.loadExperiment(file);
    ui->fileAnswers << dataFile;
    click(dlg, Id::AddDataFileButton);
    QCOMPARE(findControl<QPlainTextEdit>(&dlg, Id::StatementsEdit)->toPlainText(),
             QStringLiteral("maxstar(9)."));
    QCOMPARE(dlg.currentExperiment().variants, planned.variants);
    QCOMPARE(dlg.currentExperiment().dataFiles, QStringList(dataFile));
}

void TestExperimentDlg::dataFilesAreAddedSeveralAtOnceOrByFolder()
{
    const QDir more(dir->filePath(QStringLiteral("more")));
    QVERIFY(more.mkpath(QStringLiteral(".")));
    for (const char *name : {"b.dat", "a.DAT", "notes.txt"})
        writeTestFile(more.filePath(QLatin1String(name)), "object(a).\r\n");
    const QString other = dir->filePath(QStringLiteral("other.dat"));
    writeTestFile(other, "object(a).\r\n");
    CExperimentDlg dlg(dataFile);
    dlg.show();
    // Both chosen in the one dialog, which opens where the data file is.
    ui->fileAnswers << other + QLatin1Char('\n') + more.filePath(QStringLiteral("b.dat"));
    click(dlg, Id::AddDataFileButton);
    ui->fileAnswers << more.path();
    click(dlg, Id::AddDataFolderButton);
    QCOMPARE(ui->openFolders, (QStringList{dir->path(), more.path()}));
    QCOMPARE(dlg.currentExperiment().dataFiles,
             (QStringList{dataFile, other, more.filePath(QStringLiteral("b.dat")),
                          more.filePath(QStringLiteral("a.DAT"))}));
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
    // The provenance lines, then the tables.
    const QByteArray saved = testFileContent(csv + QStringLiteral(".csv"));
    QVERIFY2(saved.endsWith("\r\n\r\n" + ExperimentTables::toCsv(summary)), saved.constData());
    const QList<QByteArray> head = saved.left(saved.indexOf("\r\n\r\n")).split('\n');
    QVERIFY(head[0].startsWith("# Ondrel experiment,"));
    const QByteArray digest =
        QCryptographicHash::hash(testFileContent(dataFile), QCryptographicHash::Sha256).toHex();
    QCOMPARE(head[1], "# data file," + dataFile.toUtf8() + ",sha256:" + digest + '\r');
    QVERIFY2(head.contains("# variant,ten,maxstar(10).\r"), saved.constData());
    QVERIFY(head.contains("# seed,1\r"));
    QVERIFY(head.contains("# repetitions,2\r"));
    QCOMPARE(head.last(), QByteArray("# folds,3"));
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
    // A cell short of r·k pairs says so and is not marked better, as it would be on these.
    QCOMPARE(cell(dlg, Id::ResultsTable, 0, 2), QStringLiteral("66.67 ± 0.00 (3 of 6 pairs)"));
    QCOMPARE(cell(dlg, Id::ScoreTable, 0, 1), QStringLiteral("0"));

    kova->setScript(kovaScript());
    runToEnd(dlg);
    QVERIFY(findControl<QLabel>(&dlg, Id::StatusLabel)
                ->text()
                .startsWith(QStringLiteral("12 of 12 units succeeded")));
    QCOMPARE(cell(dlg, Id::ResultsTable, 0, 2), QStringLiteral("66.67 ± 0.00"));
}

void TestExperimentDlg::badVariantIsRefusedBeforeAnythingRuns()
{
    CExperimentDlg dlg(dataFile);
    // Two problems of the set-up and one of its data file, all said at once.
    describe(dlg, QStringLiteral("2"), QStringLiteral("4"));
    findControl<QPlainTextEdit>(&dlg, Id::StatementsEdit)
        ->setPlainText(QStringLiteral("maxstar(10).\nmaxstr(3).\nconsistnt(1)."));
    click(dlg, Id::StartButton);
    QVERIFY(!dlg.isRunning());
    QCOMPARE(ui->messages.size(), 1);
    const QString text = ui->messages[0].text;
    QVERIFY2(text.startsWith(QStringLiteral("The experiment cannot run:\n")), qPrintable(text));
    // The variant by its name and the statement by its number from 1, not by a JSON place.
    const QStringList lines = text.split(QLatin1Char('\n'));
    QVERIFY2(lines.filter(QStringLiteral("maxstr is not a learning parameter statement"))
                     .filter(QStringLiteral("\"ten\""))
                     .filter(QStringLiteral("statement 2"))
                     .size() == 1,
             qPrintable(text));
    QVERIFY2(lines.filter(dataFile).filter(QStringLiteral("fewer than the 4 folds")).size() == 1,
             qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("variants[")), qPrintable(text));
    // The problem says where by the variant's name, and names no file the user never made.
    QVERIFY2(ui->messages[0].text.contains(
                 QStringLiteral("\nvariant \"ten\", statement 2: maxstr is not a learning "
                                "parameter statement")),
             qPrintable(ui->messages[0].text));
    QVERIFY2(!ui->messages[0].text.contains(QStringLiteral("experiment.json")),
             qPrintable(ui->messages[0].text));
    QVERIFY(findControl<QPlainTextEdit>(&dlg, Id::ProblemsEdit)
                ->toPlainText()
                .contains(QStringLiteral("maxstr is not")));
    QVERIFY(!QFileInfo::exists(dir->filePath(QStringLiteral("weather_experiment"))));

    // Mended, the run starts with an empty problems pane and ends with nothing in it.
    findControl<QPlainTextEdit>(&dlg, Id::StatementsEdit)
        ->setPlainText(QStringLiteral("maxstar(10)."));
    findControl<QLineEdit>(&dlg, Id::FoldsEdit)->setText(QStringLiteral("3"));
    click(dlg, Id::StartButton);
    QCOMPARE(findControl<QPlainTextEdit>(&dlg, Id::ProblemsEdit)->toPlainText(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isRunning(), runTimeout);
    QCOMPARE(findControl<QPlainTextEdit>(&dlg, Id::ProblemsEdit)->toPlainText(), QString());
    QCOMPARE(ui->messages.size(), 1);
}

void TestExperimentDlg::runHoldsItsFolderAndAFolderInUseIsRefused()
{
    kova->setScript(kovaScript("await release\n"));
    CExperimentDlg dlg(dataFile);
    describe(dlg, QStringLiteral("2"), QStringLiteral("3"));
    click(dlg, Id::StartButton);
    QVERIFY(dlg.isRunning());
    SafeFolder results;
    QVERIFY(results.open(dir->filePath(QStringLiteral("weather_experiment"))));
    FolderLock other;
    QVERIFY(!other.lock(results, "run.lock", QStringLiteral("the test")));
    QVERIFY2(other.holder().startsWith(QStringLiteral("tst_experimentdlg, process ")),
             qPrintable(other.holder()));
    click(dlg, Id::StopButton);
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isRunning(), runTimeout);

    // The ended run let the folder go; another run's folder is refused.
    QVERIFY(other.lock(results, "run.lock", QStringLiteral("ondrel-experiment, process 1")));
    ui->messages.clear();
    click(dlg, Id::StartButton);
    QVERIFY(!dlg.isRunning());
    QCOMPARE(ui->messages.size(), 1);
    QVERIFY2(ui->messages[0].text.contains(
                 QStringLiteral(": another run uses the folder: ondrel-experiment, process 1 "
                                "holds it")),
             qPrintable(ui->messages[0].text));
}

void TestExperimentDlg::experimentFileSavedAndOpenedAgain()
{
    CExperimentDlg dlg(dataFile);
    describe(dlg, QStringLiteral("3"), QStringLiteral("2"));
    findControl<QComboBox>(&dlg, Id::BaselineCombo)->setCurrentIndex(1);
    findControl<QLineEdit>(&dlg, Id::SignificanceEdit)->setText(QStringLiteral("0.01"));
    findControl<QCheckBox>(&dlg, Id::HolmCorrectionCheck)->click();
    QVERIFY(dlg.hasUnsavedChanges());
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
    QVERIFY(saved.experiment.holmCorrection);
    QCOMPARE(saved.experiment.folder, dir->filePath(QStringLiteral("compare_experiment")));

    CExperimentDlg other{QString()};
    ui->fileAnswers << file;
    other.show();
    click(other, Id::OpenButton);
    const Experiment opened = other.currentExperiment();
    QVERIFY(opened.sameUnits(saved.experiment));
    QCOMPARE(opened.baseline, 1);
    QCOMPARE(opened.significance, 0.01);
    QVERIFY(opened.holmCorrection);
    QVERIFY(findControl<QCheckBox>(&other, Id::HolmCorrectionCheck)->isChecked());
    QCOMPARE(opened.folder, saved.experiment.folder);
    QCOMPARE(findControl<QLineEdit>(&other, Id::FoldsEdit)->text(), QStringLiteral("2"));
    QVERIFY(ui->messages.isEmpty());
}

void TestExperimentDlg::closeAsksBeforeDroppingTheSetUp_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("savedFile");
    QTest::newRow("cancel keeps the window") << int(Ui::Button::Cancel) << false << false;
    QTest::newRow("no drops the set-up") << int(Ui::Button::No) << true << false;
    QTest::newRow("yes saves, then closes") << int(Ui::Button::Yes) << true << true;
}

void TestExperimentDlg::closeAsksBeforeDroppingTheSetUp()
{
    QFETCH(int, answer);
    QFETCH(bool, closed);
    QFETCH(bool, savedFile);
    {
        // Untouched, or saved since the last change: no question.
        CExperimentDlg untouched(dataFile);
        untouched.show();
        QTest::keyClick(&untouched, Qt::Key_Escape);
        QVERIFY(!untouched.isVisible());
        QVERIFY(ui->messages.isEmpty());
    }
    CExperimentDlg dlg(dataFile);
    describe(dlg, QStringLiteral("2"), QStringLiteral("3"));
    ui->answers << Ui::Button(answer);
    const QString file = dir->filePath(QStringLiteral("compare.json"));
    ui->fileAnswers << file;
    click(dlg, Id::CloseButton);
    QCOMPARE(ui->messages.size(), 1);
    QCOMPARE(ui->messages[0].text,
             QStringLiteral("The experiment's set-up has changes that are not saved.\nDo you "
                            "want to save them before closing?"));
    QCOMPARE(ui->messages[0].buttons, Ui::Buttons::YesNoCancel);
    QCOMPARE(!dlg.isVisible(), closed);
    QCOMPARE(QFileInfo::exists(file), savedFile);
    if (closed)
        return;
    ui->answers << Ui::Button::No;
    QVERIFY(dlg.close());
    QCOMPARE(ui->messages.size(), 2);
}

void TestExperimentDlg::closeDuringARunAsksBeforeStoppingIt()
{
    kova->setScript(kovaScript("await release\n"));
    CExperimentDlg dlg(dataFile);
    dlg.show();
    findControl<QLineEdit>(&dlg, Id::RepetitionsEdit)->setText(QStringLiteral("1"));
    findControl<QLineEdit>(&dlg, Id::FoldsEdit)->setText(QStringLiteral("3"));
    findControl<QLineEdit>(&dlg, Id::JobsEdit)->setText(QStringLiteral("2"));
    click(dlg, Id::StartButton);
    QList<qint64> tools;
    QTRY_VERIFY_WITH_TIMEOUT(
        (tools = childProcesses(QCoreApplication::applicationPid())).size() == 2, runTimeout);
    const QString question = QStringLiteral("The experiment is running.\nDo you want to stop it "
                                            "and close the window? The units that have ended "
                                            "are kept.");
    // No keeps the window and the run.
    ui->answers << Ui::Button::No;
    QTest::keyClick(&dlg, Qt::Key_Escape);
    QCOMPARE(ui->texts(), QStringList(question));
    QVERIFY(dlg.isVisible());
    QVERIFY(dlg.isRunning());
    // Yes, then No to saving the changed set-up: the tools stop and the window closes.
    ui->answers << Ui::Button::Yes << Ui::Button::No;
    QVERIFY(!dlg.close());
    QCOMPARE(ui->messages.size(), 3);
    QCOMPARE(ui->messages[1].text, question);
    QCOMPARE(ui->messages[1].buttons, Ui::Buttons::YesNo);
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isVisible(), runTimeout);
    QVERIFY(!dlg.isRunning());
    for (qint64 tool : std::as_const(tools))
        QVERIFY(processGone(tool));
    QCOMPARE(ui->messages.size(), 3);
}

void TestExperimentDlg::setUpIsReadOnlyDuringARun()
{
    kova->setScript(kovaScript("await release\n"));
    CExperimentDlg dlg(dataFile);
    describe(dlg, QStringLiteral("1"), QStringLiteral("3"));
    click(dlg, Id::StartButton);
    QVERIFY(dlg.isRunning());
    auto *statements = findControl<QPlainTextEdit>(&dlg, Id::StatementsEdit);
    QVERIFY(statements->isReadOnly());
    statements->setFocus();
    QTest::keyClicks(statements, QStringLiteral("maxstar(20)."));
    QCOMPARE(statements->toPlainText(), QStringLiteral("maxstar(10)."));
    for (int id : {Id::VariantNameEdit, Id::RepetitionsEdit, Id::FoldsEdit, Id::SignificanceEdit,
                   Id::ResultsFolderEdit})
        QVERIFY2(findControl<QLineEdit>(&dlg, id)->isReadOnly(), qPrintable(QString::number(id)));
    for (int id : {Id::AddDataFileButton, Id::RemoveDataFileButton, Id::AddVariantButton,
                   Id::RemoveVariantButton, Id::OpenButton, Id::BaselineCombo, Id::RunOnCombo,
                   Id::HolmCorrectionCheck}) {
        const QWidget *control = findControl<QWidget>(&dlg, id);
        QVERIFY2(control && !control->isEnabled(), qPrintable(QString::number(id)));
    }
    // Other variants can be looked at, not changed.
    findControl<QListWidget>(&dlg, Id::VariantList)->setCurrentRow(0);
    QVERIFY(statements->toPlainText().contains(QStringLiteral("maxstar(7).")));
    dlg.addVariant();
    QCOMPARE(dlg.currentExperiment().variants.size(), 2);
    QVERIFY(dlg.currentExperiment().sameUnits(dlg.currentExperiment()));

    dlg.cancel();
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isRunning(), runTimeout);
    QVERIFY(!statements->isReadOnly());
    QVERIFY(findControl<QPushButton>(&dlg, Id::AddVariantButton)->isEnabled());
}

void TestExperimentDlg::resultsFolderIsTypedAndSavedBesideTheFile()
{
    CExperimentDlg dlg(dataFile);
    describe(dlg, QStringLiteral("1"), QStringLiteral("3"));
    auto *folderEdit = findControl<QLineEdit>(&dlg, Id::ResultsFolderEdit);
    QCOMPARE(folderEdit->placeholderText(), dir->filePath(QStringLiteral("weather_experiment")));
    // Typed relative: from the data file's folder while the experiment has no file.
    folderEdit->setText(QStringLiteral("runs/first"));
    runToEnd(dlg);
    QVERIFY(QFileInfo::exists(dir->filePath(QStringLiteral("runs/first/experiment.json"))));

    // Saved, the folder is written relative to the file; under another name with the field
    // emptied, the results go beside that file.
    ui->fileAnswers << dir->filePath(QStringLiteral("compare.json"));
    click(dlg, Id::SaveExperimentButton);
    QVERIFY(testFileContent(dir->filePath(QStringLiteral("compare.json")))
                .contains("\"folder\": \"runs/first\""));
    QDir(dir->path()).mkpath(QStringLiteral("elsewhere"));
    folderEdit->clear();
    ui->fileAnswers << dir->filePath(QStringLiteral("elsewhere/again.json"));
    click(dlg, Id::SaveExperimentButton);
    const ExperimentFile::Parsed again =
        ExperimentFile::read(dir->filePath(QStringLiteral("elsewhere/again.json")));
    QCOMPARE(again.experiment.folder, dir->filePath(QStringLiteral("elsewhere/again_experiment")));
    QVERIFY(!testFileContent(dir->filePath(QStringLiteral("elsewhere/again.json")))
                 .contains("\"folder\""));
    QCOMPARE(folderEdit->placeholderText(),
             dir->filePath(QStringLiteral("elsewhere/again_experiment")));
    QVERIFY(ui->messages.isEmpty());
}

void TestExperimentDlg::experimentFileIsNeverSavedIntoAResultsFolder()
{
    CExperimentDlg dlg(dataFile);
    describe(dlg, QStringLiteral("1"), QStringLiteral("3"));
    runToEnd(dlg);
    const QString results = dir->filePath(QStringLiteral("weather_experiment"));
    const QByteArray copy = testFileContent(results + QStringLiteral("/experiment.json"));
    for (const QString &inside : {results + QStringLiteral("/experiment.json"),
                                  results + QStringLiteral("/records/mine.json")}) {
        ui->fileAnswers << inside;
        click(dlg, Id::SaveExperimentButton);
        QCOMPARE(ui->saveSuggestions.last(), dir->filePath(QStringLiteral("weather.json")));
        QVERIFY(ui->messages.last().text.contains(QStringLiteral("inside the results folder ") +
                                                  results));
        QCOMPARE(ui->messages.last().icon, Ui::Icon::Error);
        QVERIFY(!QFileInfo::exists(results + QStringLiteral("/records/mine.json")));
    }
    QCOMPARE(testFileContent(results + QStringLiteral("/experiment.json")), copy);
    QCOMPARE(ui->messages.size(), 2);
    // Opened from the results folder, the next save still starts outside it.
    CExperimentDlg other{QString()};
    other.show();
    other.loadExperiment(results + QStringLiteral("/experiment.json"));
    ui->fileAnswers << QString();
    click(other, Id::SaveExperimentButton);
    QVERIFY2(!ui->saveSuggestions.last().startsWith(results + QLatin1Char('/')),
             qPrintable(ui->saveSuggestions.last()));
}

// A variant removed after a run: No leaves the folder as it was and runs nothing; Yes drops
// that variant's records and runs the rest as a fresh folder would.
void TestExperimentDlg::removedVariantsRecordsGoOnlyWhenAsked()
{
    CExperimentDlg dlg(dataFile);
    describe(dlg, QStringLiteral("1"), QStringLiteral("3"));
    runToEnd(dlg);
    const QDir records(dir->filePath(QStringLiteral("weather_experiment/records")));
    QCOMPARE(records.entryList(QDir::Files).size(), 6);

    findControl<QListWidget>(&dlg, Id::VariantList)->setCurrentRow(1);
    click(dlg, Id::RemoveVariantButton);
    ui->clear();
    ui->answers << Ui::Button::No;
    click(dlg, Id::StartButton);
    QCOMPARE(ui->texts().size(), 1);
    QVERIFY2(ui->texts().constFirst().contains(QStringLiteral("holds 3 record(s)")),
             qPrintable(ui->texts().constFirst()));
    QVERIFY(!dlg.isRunning());
    QCOMPARE(records.entryList(QDir::Files).size(), 6);

    ui->clear();
    ui->answers << Ui::Button::Yes;
    runToEnd(dlg);
    QCOMPARE(ui->texts().size(), 1);
    QCOMPARE(records.entryList(QDir::Files).size(), 3);
    QVERIFY(findControl<QLabel>(&dlg, Id::StatusLabel)
                ->text()
                .startsWith(QStringLiteral("3 of 3 units succeeded")));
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

void TestExperimentDlg::acrossDataFilesExportsAsTheCommandLineReports()
{
    const QString second = dir->filePath(QStringLiteral("wind & rain.dat"));
    writeTestFile(second, testFileContent(dataFile));
    CExperimentDlg dlg(dataFile);
    describe(dlg, QStringLiteral("1"), QStringLiteral("3"));
    dlg.addDataFile(second);
    AcrossDataFilesPanel *panel = dlg.acrossDataFilesPanel();
    QVERIFY(!panel->tablesAction(ReportFormats::Format::Latex)->isEnabled());
    runToEnd(dlg);

    // "ten" recognises every object of both files: rank 1 on each, the baseline rank 2.
    const RankStatistics &shown = panel->diagram()->statistics();
    QCOMPARE(shown.averageRanks, (QList<double>{2, 1}));
    QVERIFY(panel->pictureAction(AcrossDataFilesPanel::Picture::Svg)->isEnabled());
    const QString folder = dlg.currentExperiment().folder;
    for (const auto &[format, name] :
         {std::pair{ReportFormats::Format::Tsv, QStringLiteral("tsv")},
          std::pair{ReportFormats::Format::Csv, QStringLiteral("csv")},
          std::pair{ReportFormats::Format::Markdown, QStringLiteral("markdown")},
          std::pair{ReportFormats::Format::Latex, QStringLiteral("latex")}}) {
        const QString path = dir->filePath(QStringLiteral("tables.") + name);
        ui->fileAnswers << path;
        panel->tablesAction(format)->trigger();
        const QByteArray saved = testFileContent(path);
        const QByteArray printed = commandLineReport(folder, name);
        if (format != ReportFormats::Format::Csv) {
            QCOMPARE(saved, printed);
            continue;
        }
        // The CSV file's provenance lines, then the very tables.
        QVERIFY(saved.startsWith("# Ondrel experiment,"));
        QCOMPARE(saved.mid(saved.indexOf("\r\n\r\n") + 4), printed);
    }
    QCOMPARE(ui->saveSuggestions.first(), folder + QStringLiteral("_results.tsv"));

    ui->fileAnswers << dir->filePath(QStringLiteral("ranks"));
    panel->pictureAction(AcrossDataFilesPanel::Picture::Svg)->trigger();
    QXmlStreamReader svg(testFileContent(dir->filePath(QStringLiteral("ranks.svg"))));
    QString text;
    while (!svg.atEnd()) {
        if (svg.readNext() == QXmlStreamReader::Characters)
            text += svg.text();
    }
    QVERIFY2(!svg.hasError(), qPrintable(svg.errorString()));
    QVERIFY(text.contains(QStringLiteral("Variant 1")) && text.contains(QStringLiteral("ten")));
    ui->fileAnswers << dir->filePath(QStringLiteral("ranks.pdf"));
    panel->pictureAction(AcrossDataFilesPanel::Picture::Pdf)->trigger();
    const QByteArray pdf = testFileContent(dir->filePath(QStringLiteral("ranks.pdf")));
    QVERIFY(pdf.startsWith("%PDF-") && pdf.trimmed().endsWith("%%EOF"));
    QVERIFY(ui->messages.isEmpty());

    // The results folder holds the runs' files only.
    const QString inside = folder + QStringLiteral("/ranks.svg");
    ui->fileAnswers << inside;
    panel->pictureAction(AcrossDataFilesPanel::Picture::Svg)->trigger();
    QVERIFY(!QFileInfo::exists(inside));
    // Nor through a link that leads into it.
    const QString link = dir->filePath(QStringLiteral("link"));
    QVERIFY(QFile::link(folder + QStringLiteral("/records"), link));
    ui->fileAnswers << link + QStringLiteral("/ranks.tex");
    panel->tablesAction(ReportFormats::Format::Latex)->trigger();
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/records/ranks.tex")));
    QCOMPARE(ui->messages.size(), 2);
    for (const ScriptedUi::Message &message : std::as_const(ui->messages))
        QVERIFY(message.text.contains(QStringLiteral("lies inside the results folder")));
}

QTEST_MAIN(TestExperimentDlg)
#include "tst_experimentdlg.moc"
