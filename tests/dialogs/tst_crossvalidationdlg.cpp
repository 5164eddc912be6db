#include "commands/SessionCommands.h"
#include "dialogs/CCrossValidationDlg.h"
#include "dialogs/CRulesDlg.h"
#include "dialogs/ConfusionHeatMap.h"
#include "experiment/CrossValidationFixtures.h"
#include "experiment/CrossValidationTables.h"
#include "platform/DataExchange.h"
#include "platform/ElidedLabel.h"
#include "session/SessionSettings.h"
#include "support/DialogControls.h"
#include "support/FakeTool.h"
#include "support/ScriptedUi.h"
#include "support/TestFiles.h"

#include <QBarSet>
#include <QClipboard>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace CrossValidationFixtures;
using Id = CCrossValidationDlg::ControlId;

namespace {

// Milliseconds, as QSignalSpy::wait and the QTRY macros take them. It is an upper bound for a hung
// run; a normal run returns as soon as its signal arrives.
constexpr int runTimeout = 60000;

// A machine whose memory figures cannot be read: the folds at once asked for, and no more.
RunSlots::Memory noFigures()
{
    // With no figures the number of folds at once is the one typed, so the tests that count
    // running tools do not depend on the memory of the machine they run on.
    return {};
}

} // namespace

class TestCrossValidationDlg : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void runShowsFiguresCopiesAndSaves();
    void closeDuringRunStopsEveryTool();
    void foldsOutsideTheRangeStartNothing();
    void noFoldSucceededShowsNoAccuracy();
    void saveAddsTheSuffixToANameWithout_data();
    void saveAddsTheSuffixToANameWithout();
    void cancelledRunKeepsTheFinishedFolds();
    void longPathKeepsTheWindowOnTheScreen();
    void anotherDataFileCanBeChosen();
    void exportSaysWhatTheResultsCameFrom();
    void resultsGoWhenTheFileOrFoldsChange_data();
    void resultsGoWhenTheFileOrFoldsChange();
    void peltrixReasonComesFirst();
    void heatMapAndRulesOfTheFolds();

private:
    // Leaves the window as it is otherwise: it neither shows it nor presses Start, so a test can
    // type numbers that are to be refused.
    void setFields(CCrossValidationDlg &dlg, const QString &foldCount, const QString &atOnce);
    // Shows the window, types the two numbers, presses Start and waits for the end.
    void runToEnd(CCrossValidationDlg &dlg, const QString &foldCount, const QString &atOnce);
    // A run in which both folds succeed, for tests that need a finished run but not its details.
    // It replaces the scripts of both tools.
    void runTwoFolds(CCrossValidationDlg &dlg);
    // Copy puts the tables on the clipboard, Save writes them to csvName in the folder.
    void copyAndSave(CCrossValidationDlg &dlg, const QString &csvName);

    // Owned by the test object, made in init and deleted in cleanup, so no test sees another's
    // files, queued answers or scripts.
    QTemporaryDir *dir = nullptr;
    ScriptedUi *ui = nullptr;
    FakeTool *kova = nullptr;
    FakeTool *peltrix = nullptr;
    // Path of the data file init writes. The long path test points it elsewhere, which is harmless
    // to later tests because init sets it again.
    QString dataFile;
};

void TestCrossValidationDlg::init()
{
    // The folder comes first, since both tools and the data file are put into it.
    dir = new QTemporaryDir;
    ui = new ScriptedUi;
    kova = new FakeTool(dir->path(), QStringLiteral("kova.exe"));
    peltrix = new FakeTool(dir->path(), QStringLiteral("peltrix.exe"));
    // The settings are global and some tests change them, a missing KOVA path for instance.
    // Starting from default values keeps such a change out of the next test.
    sessionSettings = SessionSettings();
    sessionSettings.kovaPath = kova->path();
    sessionSettings.peltrixPath = peltrix->path();
    sessionSettings.peltrixPort = 2703;
    dataFile = dir->filePath(QStringLiteral("weather.dat"));
    // One object is enough: the figures the tests expect follow from the tools' scripts, not from
    // this text.
    writeTestFile(dataFile, "object(a).\r\n");
}

void TestCrossValidationDlg::cleanup()
{
    // The reverse of init. The folder goes last because QTemporaryDir removes itself with its
    // contents when destroyed, and the tools live in it.
    delete kova;
    delete peltrix;
    delete ui;
    delete dir;
}

void TestCrossValidationDlg::setFields(CCrossValidationDlg &dlg, const QString &foldCount,
                                       const QString &atOnce)
{
    // setText replaces what is there, the default of 10 folds included, where typed keys would be
    // added to it.
    findControl<QLineEdit>(&dlg, Id::FoldsEdit)->setText(foldCount);
    findControl<QLineEdit>(&dlg, Id::ParallelEdit)->setText(atOnce);
}

void TestCrossValidationDlg::runToEnd(CCrossValidationDlg &dlg, const QString &foldCount,
                                      const QString &atOnce)
{
    dlg.show();
    setFields(dlg, foldCount, atOnce);
    // The spy has to exist before the click, or an early signal would be missed. wait counts
    // signals that arrive after it is called, so the run must end from the event loop and not
    // inside the click itself.
    QSignalSpy finished(&dlg.run(), &CrossValidationRun::finished);
    click(dlg, Id::StartButton);
    // A failed check leaves this helper only; the calling test continues with its next line.
    QVERIFY(finished.wait(runTimeout));
}

void TestCrossValidationDlg::runTwoFolds(CCrossValidationDlg &dlg)
{
    peltrix->setScript(partitionScript(2));
    kova->setScript(kovaScript());
    // Set before Start so that both folds really may run side by side.
    dlg.memory = noFigures;
    runToEnd(dlg, QStringLiteral("2"), QStringLiteral("2"));
    QCOMPARE(dlg.run().state(), CrossValidationRun::State::Completed);
}

void TestCrossValidationDlg::copyAndSave(CCrossValidationDlg &dlg, const QString &csvName)
{
    const CrossValidationFigures figures(dlg.run().folds());
    click(dlg, Id::CopyButton);
    QCOMPARE(QGuiApplication::clipboard()->text(),
             CrossValidationTables::toTabSeparated(dlg.run().folds(), figures,
                                                   dlg.run().elapsedSeconds()));
    const QString csv = dir->filePath(csvName);
    ui->fileAnswers << csv;
    click(dlg, Id::SaveButton);
    QCOMPARE(exportedTables(testFileContent(csv)),
             CrossValidationTables::toCsv(dlg.run().folds(), figures, dlg.run().elapsedSeconds()));
}

void TestCrossValidationDlg::runShowsFiguresCopiesAndSaves()
{
    peltrix->setScript(partitionScript(3));
    // The lines that start with "if fold3_train:" concern the learning of fold 3 alone: KOVA says
    // "cut off" and crashes there, while folds 1 and 2 go through.
    kova->setScript(kovaScript("if fold3_train: connect\nif fold3_train: send cut off\\n\n"
                               "if fold3_train: crash\n"));
    CCrossValidationDlg dlg(dataFile);
    dlg.memory = noFigures;
    dlg.show();
    // The state before any run: the full path behind the label, 10 folds suggested, and Copy
    // disabled as there are no figures to copy.
    QCOMPARE(findControl<ElidedLabel>(&dlg, Id::DataFileLabel)->fullText(), dataFile);
    QCOMPARE(findControl<QLineEdit>(&dlg, Id::FoldsEdit)->text(), QStringLiteral("10"));
    QVERIFY(!findControl<QPushButton>(&dlg, Id::CopyButton)->isEnabled());
    setFields(dlg, QStringLiteral("3"), QStringLiteral("3"));
    QSignalSpy finished(&dlg.run(), &CrossValidationRun::finished);
    click(dlg, Id::StartButton);
    QVERIFY(finished.wait(runTimeout));

    // The crashed fold adds nothing to either count. The two others have 3 objects each with 2
    // recognised correctly, so 4 / 6 gives 66.67 %. The text is compared up to "in" because the
    // time after it differs from run to run.
    QVERIFY(findControl<QLabel>(&dlg, Id::StatusLabel)
                ->text()
                .startsWith(QStringLiteral(
                    "2 of 3 folds succeeded; pooled accuracy 66.67 % (4 of 6 objects), in ")));
    // Each fold's learning and recognition runs, the crashed fold's recognition included.
    QCOMPARE(findControl<QProgressBar>(&dlg, Id::ProgressBar)->maximum(), 6);
    QCOMPARE(findControl<QProgressBar>(&dlg, Id::ProgressBar)->value(), 6);
    // Fold n stands in row n - 1 and the total in the row after the last fold, here row 3. Column
    // 3 holds the accuracy, column 6 the seconds and column 7 the remark.
    QCOMPARE(cell(dlg, Id::FoldTable, 0, 3), QStringLiteral("66.67"));
    QCOMPARE(cell(dlg, Id::FoldTable, 2, 7), QStringLiteral("Fold 3, learning: KOVA crashed."));
    // The cell has room for the reason only; the tool's own output follows in the tooltip.
    QCOMPARE(findControl<QTableWidget>(&dlg, Id::FoldTable)->item(2, 7)->toolTip(),
             QStringLiteral("Fold 3, learning: KOVA crashed.\nKOVA said:\ncut off"));
    QCOMPARE(cell(dlg, Id::FoldTable, 3, 0), QStringLiteral("Total"));
    QCOMPARE(cell(dlg, Id::FoldTable, 3, 3), QStringLiteral("66.67"));
    // The folds ran side by side: the total is the run's time, the sum of theirs is named.
    const QList<FoldResult> &folds = dlg.run().folds();
    QCOMPARE(cell(dlg, Id::FoldTable, 3, 6),
             CrossValidationTables::formatNumber(dlg.run().elapsedSeconds(), 2));
    // The sum takes the two folds that succeeded; the time of the crashed one is left out. It may
    // exceed the elapsed time in column 6, as the folds overlapped.
    QCOMPARE(cell(dlg, Id::FoldTable, 3, 7),
             QStringLiteral("4 of 6 objects correct, 2 folds; elapsed time (sum of folds %1 s)")
                 .arg(CrossValidationTables::formatNumber(folds[0].seconds + folds[1].seconds, 2)));
    QCOMPARE(findControl<QTableWidget>(&dlg, Id::ConfusionTable)->rowCount(), 2);
    // Of 6 objects 4 were correct, so the remaining 2 both fall into this one cell.
    QCOMPARE(cell(dlg, Id::ConfusionTable, 0, 2), QStringLiteral("2")); // yes taken for no
    QVERIFY(findControl<QPlainTextEdit>(&dlg, Id::ProblemsEdit)
                ->toPlainText()
                .contains(QStringLiteral("KOVA said:\ncut off")));
    // The failed fold keeps a bar of height 0, so bar n - 1 still belongs to fold n. The heights
    // are the unrounded percentages, not the two decimals of the table.
    QCOMPARE(dlg.accuracyBars()->count(), 3);
    QCOMPARE(dlg.accuracyBars()->at(1), 100.0 * 2 / 3);
    QCOMPARE(dlg.accuracyBars()->at(2), 0.0);

    copyAndSave(dlg, QStringLiteral("results.csv"));
    QCOMPARE(ui->fileFilters, QStringList{QStringLiteral("CSV file (*.csv)|*.csv||")});
    // One entry means the file dialog opened once. Its suggestion is made from the data file's
    // name: weather.dat leads to the folder weather_crossval and a CSV file of the same name.
    QCOMPARE(ui->saveSuggestions,
             QStringList{dir->filePath(QStringLiteral("weather_crossval/weather_crossval.csv"))});
    // A crashed fold is reported inside the window, not in a message box.
    QVERIFY(ui->messages.isEmpty());
}

void TestCrossValidationDlg::closeDuringRunStopsEveryTool()
{
    peltrix->setScript(partitionScript(4));
    kova->setScript("connect\nsend learning\\n\nwait 30000\nclose\n");
    auto *dlg = new CCrossValidationDlg(dataFile);
    dlg->memory = noFigures;
    QList<qint64> processes;
    connect(&dlg->run(), &CrossValidationRun::toolStarted, this,
            [&](int fold, CrossValidationRun::Step, qint64 pid, quint16) {
                if (fold > 0)
                    processes << pid;
            });
    dlg->show();
    setFields(*dlg, QStringLiteral("4"), QStringLiteral("2"));
    QSignalSpy finished(&dlg->run(), &CrossValidationRun::finished);
    click(*dlg, Id::StartButton);
    QTRY_COMPARE_WITH_TIMEOUT(processes.size(), 2, runTimeout);
    // The status and the folds' table say the same of every fold.
    QTRY_COMPARE_WITH_TIMEOUT(findControl<QLabel>(dlg, Id::StatusLabel)->text(),
                              QStringLiteral("0 of 4 folds done, 2 running..."), runTimeout);
    const int remark = findControl<QTableWidget>(dlg, Id::FoldTable)->columnCount() - 1;
    QCOMPARE(
        (QStringList{cell(*dlg, Id::FoldTable, 0, remark), cell(*dlg, Id::FoldTable, 1, remark),
                     cell(*dlg, Id::FoldTable, 2, remark)}),
        (QStringList{"running", "running", "waiting"}));

    // Asked whether to stop, No keeps the window and the run; Escape asks the same.
    ui->answers << Ui::Button::No;
    QVERIFY(!dlg->close());
    QCOMPARE(ui->messages.size(), 1);
    QCOMPARE(ui->messages[0].text,
             QStringLiteral("The cross-validation is running.\nDo you want to stop it and close "
                            "the window?"));
    QCOMPARE(ui->messages[0].buttons, Ui::Buttons::YesNo);
    QVERIFY(dlg->run().isActive());
    QVERIFY(findControl<QPushButton>(dlg, Id::StopButton)->isEnabled());
    // Yes stops the tools first; the window closes once they have ended.
    ui->answers << Ui::Button::Yes;
    QTest::keyClick(dlg, Qt::Key_Escape);
    QCOMPARE(ui->messages.size(), 2);
    QVERIFY(dlg->isVisible());
    QVERIFY(!findControl<QPushButton>(dlg, Id::StopButton)->isEnabled());
    QVERIFY(finished.wait(runTimeout));
    QTRY_VERIFY(!dlg->isVisible());
    QCOMPARE(dlg->result(), int(QDialog::Rejected));
    QCOMPARE(dlg->run().state(), CrossValidationRun::State::Cancelled);
    QCOMPARE(processes.size(), 2);
    for (qint64 pid : std::as_const(processes))
        QVERIFY(processGone(pid));
    delete dlg;
    QCOMPARE(ui->messages.size(), 2);
}

void TestCrossValidationDlg::foldsOutsideTheRangeStartNothing()
{
    CCrossValidationDlg dlg(dataFile);
    dlg.show();
    // 1 lies just below the lower bound of 2, while the number at once is valid, so a single
    // message is expected and it concerns the folds.
    setFields(dlg, QStringLiteral("1"), QStringLiteral("2"));
    click(dlg, Id::StartButton);
    QCOMPARE(ui->texts(),
             QStringList{QStringLiteral("Please enter an integer between 2 and 10000.")});
    // The number is refused before the run is touched: the state is still Idle rather than that of
    // a failed run, and neither tool was called.
    QCOMPARE(dlg.run().state(), CrossValidationRun::State::Idle);
    QVERIFY(!kova->hasRecord() && !peltrix->hasRecord());
}

void TestCrossValidationDlg::noFoldSucceededShowsNoAccuracy()
{
    peltrix->setScript(partitionScript(2));
    // Nothing exists at this path, so the partition succeeds but no fold can start its learning.
    sessionSettings.kovaPath = dir->filePath(QStringLiteral("nowhere/kova.exe"));
    CCrossValidationDlg dlg(dataFile);
    runToEnd(dlg, QStringLiteral("2"), QStringLiteral("2"));
    QCOMPARE(findControl<QLabel>(&dlg, Id::StatusLabel)->text(),
             QStringLiteral("None of the 2 folds succeeded, so there is no accuracy: see what "
                            "the tools reported below."));
    // Row 2 is the total of two folds. With no objects counted there is nothing to divide by, so
    // the cell stays empty instead of showing 0.00.
    QCOMPARE(cell(dlg, Id::FoldTable, 2, 3), QString());
}

void TestCrossValidationDlg::saveAddsTheSuffixToANameWithout_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("existing"); // a file there before, "old" in it
    QTest::addColumn<int>("answer");       // to the question whether to replace it, if asked
    QTest::addColumn<QString>("written");  // the file that gets the tables, if any

    // Marks the rows in which no question may appear. The test reads any answer from 0 up as a
    // button to press.
    const int none = -1;
    QTest::newRow("no suffix") << "results"
                               << "" << none << "results.csv";
    QTest::newRow("suffix given") << "results.csv"
                                  << "" << none << "results.csv";
    QTest::newRow("another suffix kept") << "results.txt"
                                         << "" << none << "results.txt";
    // The dialog asked about "results"; "results.csv" is another file, not yet agreed to.
    QTest::newRow("suffixed name exists, replace")
        << "results"
        << "results.csv" << int(Ui::Button::Yes) << "results.csv";
    // No means that nothing is written at all, hence the empty name; the old file has to survive.
    QTest::newRow("suffixed name exists, keep") << "results"
                                                << "results.csv" << int(Ui::Button::No) << "";
    // A file of the typed name itself is not the one written.
    QTest::newRow("typed name exists") << "results"
                                       << "results" << none << "results.csv";
}

void TestCrossValidationDlg::saveAddsTheSuffixToANameWithout()
{
    QFETCH(QString, typed);
    QFETCH(QString, existing);
    QFETCH(int, answer);
    QFETCH(QString, written);

    CCrossValidationDlg dlg(dataFile);
    runTwoFolds(dlg);
    if (!existing.isEmpty())
        writeTestFile(dir->filePath(existing), "old");
    if (answer >= 0)
        ui->answers << Ui::Button(answer);
    ui->fileAnswers << dir->filePath(typed);
    click(dlg, Id::SaveButton);

    QCOMPARE(ui->messages.size(), answer >= 0 ? 1 : 0);
    if (answer >= 0) {
        QCOMPARE(ui->messages.first().text,
                 QDir::toNativeSeparators(dir->filePath(existing)) +
                     QStringLiteral(" already exists.\nDo you want to replace it?"));
        QCOMPARE(ui->messages.first().buttons, Ui::Buttons::YesNo);
    }
    const CrossValidationFigures figures(dlg.run().folds());
    const QByteArray tables =
        CrossValidationTables::toCsv(dlg.run().folds(), figures, dlg.run().elapsedSeconds());
    if (!written.isEmpty())
        QCOMPARE(exportedTables(testFileContent(dir->filePath(written))), tables);
    if (!existing.isEmpty() && existing != written)
        QCOMPARE(testFileContent(dir->filePath(existing)), QByteArray("old"));
    if (written != typed)
        QCOMPARE(QFileInfo::exists(dir->filePath(typed)), typed == existing);
}

void TestCrossValidationDlg::cancelledRunKeepsTheFinishedFolds()
{
    // Fold 1 finishes; fold 2 is stopped while KOVA learns; fold 3 never starts.
    peltrix->setScript(partitionScript(3));
    // Fold 2 stays in its learning step long enough for the test to press Stop; the other folds
    // have the ordinary script.
    kova->setScript(kovaScript("if fold2_train: connect\nif fold2_train: send learning\\n\n"
                               "if fold2_train: wait 30000\n"));
    CCrossValidationDlg dlg(dataFile);
    bool secondStarted = false;
    connect(&dlg.run(), &CrossValidationRun::toolStarted, this,
            [&](int fold, CrossValidationRun::Step, qint64, quint16) {
                secondStarted = secondStarted || fold == 2;
            });
    dlg.show();
    // One fold at a time fixes the order, so the start of fold 2 proves that fold 1 has finished
    // both its steps.
    setFields(dlg, QStringLiteral("3"), QStringLiteral("1"));
    QSignalSpy finished(&dlg.run(), &CrossValidationRun::finished);
    click(dlg, Id::StartButton);
    QTRY_VERIFY_WITH_TIMEOUT(secondStarted, runTimeout);
    // Saving has to wait until the run is over; after the stop copyAndSave uses the same button.
    QVERIFY(!findControl<QPushButton>(&dlg, Id::SaveButton)->isEnabled());
    // Fold 1's two runs of the three folds' six.
    QCOMPARE(findControl<QProgressBar>(&dlg, Id::ProgressBar)->value(), 2);
    QCOMPARE(findControl<QProgressBar>(&dlg, Id::ProgressBar)->maximum(), 6);
    click(dlg, Id::StopButton);
    QVERIFY(finished.wait(runTimeout));

    QCOMPARE(dlg.run().state(), CrossValidationRun::State::Cancelled);
    QCOMPARE(findControl<QLabel>(&dlg, Id::StatusLabel)->text(),
             QStringLiteral("Cancelled: 1 of 3 folds succeeded before the run was stopped."));
    QCOMPARE(cell(dlg, Id::FoldTable, 0, 3), QStringLiteral("66.67"));
    // A stopped fold and one that was not started look alike: no accuracy and the remark
    // "cancelled".
    QCOMPARE(cell(dlg, Id::FoldTable, 1, 3), QString());
    QCOMPARE(cell(dlg, Id::FoldTable, 1, 7), QStringLiteral("cancelled"));
    QCOMPARE(cell(dlg, Id::FoldTable, 2, 7), QStringLiteral("cancelled"));
    QCOMPARE(cell(dlg, Id::FoldTable, 3, 0), QStringLiteral("Total"));
    // The sum holds the seconds of fold 1 alone. The time spent on fold 2 before the stop is part
    // of the elapsed time but not of the sum.
    QCOMPARE(cell(dlg, Id::FoldTable, 3, 7),
             QStringLiteral("2 of 3 objects correct, 1 fold; elapsed time (sum of folds %1 s); "
                            "2 of 3 folds cancelled")
                 .arg(CrossValidationTables::formatNumber(dlg.run().folds().first().seconds, 2)));

    // What was finished before the stop can be copied and saved like a complete run.
    copyAndSave(dlg, QStringLiteral("partial.csv"));
    QVERIFY(ui->messages.isEmpty());
}

void TestCrossValidationDlg::longPathKeepsTheWindowOnTheScreen()
{
    QString folderPath = dir->path();
    // Each round adds 201 characters, so the path ends between 2750 and 2950 long. The single
    // names stay at 200, within the usual limit of 255, and there is room below the 4096 of a
    // Linux path for the run's own files.
    while (folderPath.size() < 2750)
        folderPath += QLatin1Char('/') + QString(200, QLatin1Char('d'));
    QVERIFY(QDir().mkpath(folderPath));
    dataFile = folderPath + QStringLiteral("/weather.dat");
    writeTestFile(dataFile, "object(a).\r\n");
    CCrossValidationDlg dlg(dataFile);
    runTwoFolds(dlg);
    QVERIFY(dlg.run().state() == CrossValidationRun::State::Completed);
    // Applies any layout change still pending, so that the sizes read below are final.
    dlg.layout()->activate();

    const QRect screen = dlg.screen()->availableGeometry();
    QVERIFY2(dlg.width() <= screen.width(), qPrintable(QString::number(dlg.width())));
    QVERIFY2(dlg.height() <= screen.height(), qPrintable(QString::number(dlg.height())));
    // It would fit a small screen too: nothing in it insists on the path's width.
    QVERIFY2(dlg.minimumSizeHint().width() <= 640,
             qPrintable(QString::number(dlg.minimumSizeHint().width())));
    for (Id id : {Id::DataFileLabel, Id::FolderLabel}) {
        const ElidedLabel *label = findControl<ElidedLabel>(&dlg, id);
        // U+2026 is the ellipsis: the visible text was shortened, while the tooltip and fullText
        // still give the whole path.
        QVERIFY(label->text().contains(QChar(0x2026)));
        QVERIFY(label->width() <= screen.width());
        QCOMPARE(label->toolTip(), label->fullText());
    }
    QCOMPARE(findControl<ElidedLabel>(&dlg, Id::DataFileLabel)->fullText(), dataFile);
    QCOMPARE(findControl<ElidedLabel>(&dlg, Id::FolderLabel)->fullText(),
             CrossValidationRun::workingFolderFor(dataFile));
    // The tables are as wide as their cells: no column stretched to the window.
    for (Id id : {Id::FoldTable, Id::ConfusionTable}) {
        QTableWidget *table = findControl<QTableWidget>(&dlg, id);
        QVERIFY(!table->horizontalHeader()->stretchLastSection());
        const int last = table->columnCount() - 1;
        // Fitting the column again must not change it: if it had been wider than its cells, the
        // second width would be smaller.
        const int width = table->columnWidth(last);
        table->resizeColumnToContents(last);
        QCOMPARE(table->columnWidth(last), width);
    }
}

void TestCrossValidationDlg::anotherDataFileCanBeChosen()
{
    const QString other = dir->filePath(QStringLiteral("other.dat"));
    writeTestFile(other, "object(b).\r\n");
    // Given a known value here so that the end of the test can show the window left it alone.
    sessionSettings.dataFile = dataFile;
    CCrossValidationDlg dlg(dataFile);
    dlg.show();
    ui->fileAnswers << QString(); // cancelled: nothing changes
    click(dlg, Id::BrowseButton);
    QCOMPARE(findControl<ElidedLabel>(&dlg, Id::DataFileLabel)->fullText(), dataFile);
    ui->fileAnswers << other;
    click(dlg, Id::BrowseButton);
    // Two equal entries: the dialog opened both times, the cancelled one included.
    QCOMPARE(ui->fileFilters, QStringList(2, SessionCommands::dataFileFilter));
    QCOMPARE(findControl<ElidedLabel>(&dlg, Id::DataFileLabel)->fullText(), other);
    QCOMPARE(findControl<ElidedLabel>(&dlg, Id::FolderLabel)->fullText(),
             dir->filePath(QStringLiteral("other_crossval")));

    runTwoFolds(dlg);
    QCOMPARE(dlg.run().workingFolder(), dir->filePath(QStringLiteral("other_crossval")));
    // The run works on a copy of the chosen file in its own folder, with the same bytes.
    QCOMPARE(testFileContent(dlg.run().workingFolder() + QStringLiteral("/other.dat")),
             QByteArray("object(b).\r\n"));
    // The window's choice; the program's current data file is the one it was.
    QCOMPARE(sessionSettings.dataFile, dataFile);
    // The file given at first must leave no trace; a folder named after it would mean the run had
    // used the old path.
    QVERIFY(!QFileInfo::exists(dir->filePath(QStringLiteral("weather_crossval"))));
}

void TestCrossValidationDlg::exportSaysWhatTheResultsCameFrom()
{
    writeTestFile(dataFile, "maxstar(9).\r\nbest_lef([[poscov,max,0.5]]).\r\nobject(a).\r\n");
    CCrossValidationDlg dlg(dataFile);
    runTwoFolds(dlg);
    // The file changes after the run: the export names the bytes the run was made from.
    const QByteArray digest =
        QCryptographicHash::hash(testFileContent(dataFile), QCryptographicHash::Sha256).toHex();
    writeTestFile(dataFile, "maxstar(3).\r\nobject(a).\r\n");
    const QString csv = dir->filePath(QStringLiteral("weather.csv"));
    ui->fileAnswers << csv;
    click(dlg, Id::SaveButton);
    const QByteArray saved = testFileContent(csv);
    const QList<QByteArray> head = saved.left(saved.indexOf("\r\n\r\n")).split('\n');
    QCOMPARE(head.size(), 5);
    QVERIFY(head[0].startsWith("# Ondrel cross-validation,"));
    QVERIFY(
        QDateTime::fromString(QString::fromLatin1(head[0].split(',').last().trimmed()), Qt::ISODate)
            .isValid());
    QCOMPARE(head[1], "# data file," + dataFile.toUtf8() + ",sha256:" + digest + '\r');
    QVERIFY2(head[2].startsWith("# statements,") && head[2].contains(",maxstar(9).,") &&
                 head[2].contains(",\"best_lef([[poscov,max,0.5]]).\","),
             head[2].constData());
    QCOMPARE(head[3], QByteArray("# repetitions,1\r"));
    QCOMPARE(head[4], QByteArray("# folds,2"));
    QVERIFY(exportedTables(saved).startsWith("Fold,Objects,"));
}

void TestCrossValidationDlg::resultsGoWhenTheFileOrFoldsChange_data()
{
    QTest::addColumn<bool>("otherFile");
    QTest::newRow("another data file") << true;
    QTest::newRow("another number of folds") << false;
}

// Results are shown, copied and saved only under the file and folds they were made with.
void TestCrossValidationDlg::resultsGoWhenTheFileOrFoldsChange()
{
    QFETCH(bool, otherFile);
    CCrossValidationDlg dlg(dataFile);
    runTwoFolds(dlg);
    QCOMPARE(findControl<QTableWidget>(&dlg, Id::FoldTable)->rowCount(), 5);
    if (otherFile) {
        const QString other = dir->filePath(QStringLiteral("other.dat"));
        writeTestFile(other, "object(b).\r\n");
        ui->fileAnswers << other;
        click(dlg, Id::BrowseButton);
        QCOMPARE(ui->openFolders, QStringList(dir->path()));
    } else {
        QTest::keyClick(findControl<QLineEdit>(&dlg, Id::FoldsEdit), Qt::Key_3);
    }
    // The tables are empty as at opening, not the summary of a run in which nothing succeeded.
    QCOMPARE(findControl<QTableWidget>(&dlg, Id::FoldTable)->rowCount(), 0);
    QCOMPARE(findControl<QTableWidget>(&dlg, Id::ConfusionTable)->rowCount(), 0);
    QVERIFY(dlg.run().folds().isEmpty());
    QCOMPARE(dlg.accuracyBars()->count(), 0);
    QVERIFY(!findControl<QPushButton>(&dlg, Id::SaveButton)->isEnabled());
    QVERIFY(!findControl<QPushButton>(&dlg, Id::CopyButton)->isEnabled());
    QCOMPARE(findControl<QLabel>(&dlg, Id::StatusLabel)->text(),
             QStringLiteral("Press Start to partition the data file and run the folds."));
}

void TestCrossValidationDlg::peltrixReasonComesFirst()
{
    // PELTRIX explains itself, writes no fold files and exits with 1, so there are three things to
    // report.
    peltrix->setScript("connect\nsend PELTRIX 1.0 partition process\\r\\n\n"
                       "send ERROR: the number of folds is 20; it must lie from 2 to the number "
                       "of objects (1)\\r\\n\nclose\nexit 1\n");
    CCrossValidationDlg dlg(dataFile);
    // 20 lies within the window's own range of 2 to 10000, so the refusal has to come from the
    // tool.
    runToEnd(dlg, QStringLiteral("20"), QStringLiteral("2"));
    QCOMPARE(findControl<QLabel>(&dlg, Id::StatusLabel)->text(),
             QStringLiteral("The cross-validation could not be run."));
    const QStringList lines =
        findControl<QPlainTextEdit>(&dlg, Id::ProblemsEdit)->toPlainText().split('\n');
    // The tool's own words come before what the program noticed itself: the exit status, then the
    // absent files. Each fold needs two files, so 20 folds make 40, the one named and 39 others.
    QCOMPARE(lines.mid(0, 6),
             (QStringList{"PELTRIX said:", "PELTRIX 1.0 partition process",
                          "ERROR: the number of folds is 20; it must lie from 2 to the number of "
                          "objects (1)",
                          "", "PELTRIX ended with exit status 1.",
                          "PELTRIX did not write weather_fold1_train.dat and 39 other fold "
                          "files."}));
}

QTEST_MAIN(TestCrossValidationDlg)
// With the bundled tools: the heat map holds every fold's decisions as the pooled figures count
// them, a cell lists its objects with their folds, and Rules... shows the folds' rules.
void TestCrossValidationDlg::heatMapAndRulesOfTheFolds()
{
    sessionSettings.kovaPath = QStringLiteral(ONDREL_KOVA_PATH);
    sessionSettings.peltrixPath = QStringLiteral(ONDREL_PELTRIX_PATH);
    const QString vote = dir->filePath(QStringLiteral("vote.dat"));
    QVERIFY(QFile::copy(QStringLiteral(ONDREL_EXAMPLES_DIR "/vote.dat"), vote));
    CCrossValidationDlg dlg(vote);
    dlg.memory = noFigures;
    runToEnd(dlg, QStringLiteral("5"), QStringLiteral("5"));
    QCOMPARE(dlg.run().state(), CrossValidationRun::State::Completed);
    int correct = 0;
    int objects = 0;
    for (const FoldResult &fold : dlg.run().folds()) {
        QCOMPARE(fold.state, FoldResult::State::Done);
        correct += fold.recognition.correct;
        objects += fold.recognition.objects;
    }
    const QAbstractItemModel *cells = dlg.heatMapOfFolds()->view()->model();
    int diagonal = 0;
    int all = 0;
    for (int given = 0; given < cells->rowCount(); ++given) {
        for (int predicted = 0; predicted < cells->columnCount(); ++predicted) {
            const int count = cells->index(given, predicted).data().toInt();
            all += count;
            diagonal += given == predicted ? count : 0;
        }
    }
    QCOMPARE(diagonal, correct);
    QCOMPARE(all, objects);

    QTableView *view = dlg.heatMapOfFolds()->view();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(cells->index(0, 0)).center());
    const QAbstractItemModel *listed = findControl<QTableView>(&dlg, Id::CellObjectTable)->model();
    QCOMPARE(listed->rowCount(), cells->index(0, 0).data().toInt());
    QCOMPARE(listed->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Fold"));
    QSet<int> folds;
    for (int row = 0; row < listed->rowCount(); ++row)
        folds.insert(listed->index(row, 4).data().toInt());
    QCOMPARE(folds, QSet<int>({1, 2, 3, 4, 5}));

    int rules = 0;
    ui->modalHandler = [&](QDialog *dialog) {
        if (auto *window = qobject_cast<CRulesDlg *>(dialog))
            rules = window->ruleTable()->model()->rowCount();
        return 0;
    };
    click(dlg, Id::RulesButton);
    QVERIFY(rules > 0);
    QVERIFY(ui->messages.isEmpty());
}

#include "tst_crossvalidationdlg.moc"
