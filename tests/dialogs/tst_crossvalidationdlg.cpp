#include "crossval/CrossValidationFixtures.h"
#include "crossval/CrossValidationTables.h"
#include "dialogs/CCrossValidationDlg.h"
#include "platform/DataExchange.h"
#include "session/SessionSettings.h"
#include "support/FakeTool.h"
#include "support/ScriptedUi.h"
#include "support/TestFiles.h"

#include <QBarSet>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace CrossValidationFixtures;
using Id = CCrossValidationDlg::ControlId;

namespace {

constexpr int runTimeout = 60000;

QString cell(const CCrossValidationDlg &dlg, Id table, int row, int column)
{
    const QTableWidgetItem *item = findControl<QTableWidget>(&dlg, table)->item(row, column);
    return item ? item->text() : QString();
}

void click(const CCrossValidationDlg &dlg, Id button)
{
    QPushButton *control = findControl<QPushButton>(&dlg, button);
    QVERIFY(control->isEnabled());
    QTest::mouseClick(control, Qt::LeftButton);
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

private:
    void setFields(CCrossValidationDlg &dlg, const QString &foldCount, const QString &atOnce);

    QTemporaryDir *dir = nullptr;
    ScriptedUi *ui = nullptr;
    FakeTool *kova = nullptr;
    FakeTool *peltrix = nullptr;
    QString dataFile;
};

void TestCrossValidationDlg::init()
{
    dir = new QTemporaryDir;
    ui = new ScriptedUi;
    kova = new FakeTool(dir->path(), QStringLiteral("kova.exe"));
    peltrix = new FakeTool(dir->path(), QStringLiteral("peltrix.exe"));
    sessionSettings = SessionSettings();
    sessionSettings.kovaPath = kova->path();
    sessionSettings.peltrixPath = peltrix->path();
    sessionSettings.peltrixPort = 2703;
    dataFile = dir->filePath(QStringLiteral("weather.dat"));
    writeTestFile(dataFile, "object(a).\r\n");
}

void TestCrossValidationDlg::cleanup()
{
    delete kova;
    delete peltrix;
    delete ui;
    delete dir;
}

void TestCrossValidationDlg::setFields(CCrossValidationDlg &dlg, const QString &foldCount,
                                       const QString &atOnce)
{
    findControl<QLineEdit>(&dlg, Id::FoldsEdit)->setText(foldCount);
    findControl<QLineEdit>(&dlg, Id::ParallelEdit)->setText(atOnce);
}

void TestCrossValidationDlg::runShowsFiguresCopiesAndSaves()
{
    peltrix->setScript(partitionScript(3));
    kova->setScript(kovaScript("if fold3_train: connect\nif fold3_train: send cut off\\n\n"
                               "if fold3_train: crash\n"));
    CCrossValidationDlg dlg(dataFile);
    dlg.show();
    QCOMPARE(findControl<QLineEdit>(&dlg, Id::DataFileEdit)->text(), dataFile);
    QCOMPARE(findControl<QLineEdit>(&dlg, Id::FoldsEdit)->text(), QStringLiteral("10"));
    QVERIFY(!findControl<QPushButton>(&dlg, Id::CopyButton)->isEnabled());
    setFields(dlg, QStringLiteral("3"), QStringLiteral("3"));
    QSignalSpy finished(&dlg.run(), &CrossValidationRun::finished);
    click(dlg, Id::StartButton);
    QVERIFY(finished.wait(runTimeout));

    QVERIFY(findControl<QLabel>(&dlg, Id::StatusLabel)
                ->text()
                .startsWith(QStringLiteral(
                    "2 of 3 folds succeeded; pooled accuracy 66.67 % (4 of 6 objects), in ")));
    QCOMPARE(findControl<QProgressBar>(&dlg, Id::ProgressBar)->value(), 3);
    QCOMPARE(cell(dlg, Id::FoldTable, 0, 3), QStringLiteral("66.67"));
    QCOMPARE(cell(dlg, Id::FoldTable, 2, 7), QStringLiteral("Fold 3, learning: KOVA crashed."));
    QCOMPARE(findControl<QTableWidget>(&dlg, Id::FoldTable)->item(2, 7)->toolTip(),
             QStringLiteral("Fold 3, learning: KOVA crashed.\nKOVA said:\ncut off"));
    QCOMPARE(cell(dlg, Id::FoldTable, 3, 0), QStringLiteral("Total"));
    QCOMPARE(cell(dlg, Id::FoldTable, 3, 3), QStringLiteral("66.67"));
    QCOMPARE(findControl<QTableWidget>(&dlg, Id::ConfusionTable)->rowCount(), 2);
    QCOMPARE(cell(dlg, Id::ConfusionTable, 0, 2), QStringLiteral("2")); // yes taken for no
    QVERIFY(findControl<QPlainTextEdit>(&dlg, Id::ProblemsEdit)
                ->toPlainText()
                .contains(QStringLiteral("KOVA said:\ncut off")));
    QCOMPARE(dlg.accuracyBars()->count(), 3);
    QCOMPARE(dlg.accuracyBars()->at(1), 100.0 * 2 / 3);
    QCOMPARE(dlg.accuracyBars()->at(2), 0.0);

    const CrossValidationFigures figures(dlg.run().folds());
    click(dlg, Id::CopyButton);
    QCOMPARE(QGuiApplication::clipboard()->text(),
             CrossValidationTables::toTabSeparated(dlg.run().folds(), figures));

    const QString csv = dir->filePath(QStringLiteral("results.csv"));
    ui->fileAnswers << csv;
    click(dlg, Id::SaveButton);
    QCOMPARE(ui->fileFilters, QStringList{QStringLiteral("CSV file (*.csv)|*.csv||")});
    QCOMPARE(ui->saveSuggestions,
             QStringList{dir->filePath(QStringLiteral("weather_crossval/weather_crossval.csv"))});
    QCOMPARE(testFileContent(csv), CrossValidationTables::toCsv(dlg.run().folds(), figures));
    QVERIFY(ui->messages.isEmpty());
}

void TestCrossValidationDlg::closeDuringRunStopsEveryTool()
{
    peltrix->setScript(partitionScript(4));
    kova->setScript("connect\nsend learning\\n\nwait 30000\nclose\n");
    auto *dlg = new CCrossValidationDlg(dataFile);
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

    // Closing the window stops the tools first; the window closes once they have ended.
    QVERIFY(!dlg->close());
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
    QVERIFY(ui->messages.isEmpty());
}

void TestCrossValidationDlg::foldsOutsideTheRangeStartNothing()
{
    CCrossValidationDlg dlg(dataFile);
    dlg.show();
    setFields(dlg, QStringLiteral("1"), QStringLiteral("2"));
    click(dlg, Id::StartButton);
    QCOMPARE(ui->texts(),
             QStringList{QStringLiteral("Please enter an integer between 2 and 10000.")});
    QCOMPARE(dlg.run().state(), CrossValidationRun::State::Idle);
    QVERIFY(!kova->hasRecord() && !peltrix->hasRecord());
}

QTEST_MAIN(TestCrossValidationDlg)
#include "tst_crossvalidationdlg.moc"
