// The Rules window on real files, with the scripted Ui answering its file dialogs.
#include "dialogs/CDataFileDlg.h"
#include "dialogs/CRulesDlg.h"
#include "dialogs/ConfusionHeatMap.h"
#include "rules/RulesExport.h"
#include "support/DialogControls.h"
#include "support/ScriptedUi.h"
#include "support/TestFiles.h"
#include "textview/OutputTextView.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Three rules on the weather data, with KOVA's distribution comment and a count comment.
const QByteArray weatherRules = "% distribution play(X): yes 9, no 5\r\n"
                                "% covers 4 positive and 0 negative training examples\r\n"
                                "play(X)=.yes\r\n :- outlook(X)=.overcast.\r\n"
                                "play(X)=.no\r\n :- outlook(X)=.sunny, humidity(X)=.high.\r\n"
                                "play(X)=.no\r\n :- windy(X)=.TRUE.\r\n";

QStringList column(const QAbstractItemModel *model, int column)
{
    QStringList cells;
    for (int row = 0; row < model->rowCount(); ++row)
        cells.append(model->index(row, column).data().toString());
    return cells;
}

} // namespace

class TestRulesDlg : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void sortsAndFilters();
    void ruleObjectsOpenAtTheirLine();
    void testingFileAndHeatMap();
    void unreadableStatementsAreListed();
    void exportsWhatItShows();
    void rulesAcrossFolds();

private:
    std::unique_ptr<CRulesDlg> openWindow(const QByteArray &rules);
    void selectRow(QTableView *view, int row);

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ScriptedUi> ui;
    QString dataFile;
};

void TestRulesDlg::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    ui = std::make_unique<ScriptedUi>();
    dataFile = dir->filePath(QStringLiteral("weather.dat"));
    QVERIFY(QFile::copy(QStringLiteral(ONDREL_EXAMPLES_DIR "/weather.dat"), dataFile));
}

void TestRulesDlg::cleanup()
{
    ui.reset();
    dir.reset();
}

std::unique_ptr<CRulesDlg> TestRulesDlg::openWindow(const QByteArray &rules)
{
    const QString ruleFile = dir->filePath(QStringLiteral("weather.rul"));
    writeTestFile(ruleFile, rules);
    auto window = std::make_unique<CRulesDlg>(ruleFile, dataFile);
    window->show();
    return window;
}

void TestRulesDlg::selectRow(QTableView *view, int row)
{
    view->selectionModel()->select(view->model()->index(row, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TestRulesDlg::sortsAndFilters()
{
    const auto window = openWindow(weatherRules);
    QTableView *table = window->ruleTable();
    const QAbstractItemModel *model = table->model();
    QCOMPARE(
        column(model, 2),
        QStringList({"outlook = overcast", "outlook = sunny and humidity = high", "windy = TRUE"}));
    // Precision: 1, 1, 3/6; by precision, ascending: windy first. Laplace: 5/6, 4/5, 4/8.
    const int precision = 4 + 2;
    const int laplace = 4 + 3;
    table->horizontalHeader()->setSortIndicator(precision, Qt::AscendingOrder);
    QCOMPARE(column(model, precision), QStringList({"0.5000", "1.0000", "1.0000"}));
    table->horizontalHeader()->setSortIndicator(laplace, Qt::DescendingOrder);
    QCOMPARE(
        column(model, 2),
        QStringList({"outlook = overcast", "outlook = sunny and humidity = high", "windy = TRUE"}));
    QCOMPARE(column(model, 4), QStringList({"4", "3", "3"})); // sorted as numbers, not text

    auto *concepts = findControl<QComboBox>(window.get(), CRulesDlg::ConceptCombo);
    QCOMPARE(concepts->count(), 3);
    concepts->setCurrentIndex(concepts->findText(QStringLiteral("play(X)=.no")));
    QCOMPARE(model->rowCount(), 2);
    auto *find = findControl<QLineEdit>(window.get(), CRulesDlg::FindEdit);
    QTest::keyClicks(find, QStringLiteral("HUMID"));
    QCOMPARE(column(model, 2), QStringList({"outlook = sunny and humidity = high"}));
    concepts->setCurrentIndex(0);
    find->setText(QStringLiteral("yes"));
    QCOMPARE(column(model, 0), QStringList({"play(X)=.yes"}));
}

// A rule's objects with their part in it; the viewer opens with the chosen object's line.
void TestRulesDlg::ruleObjectsOpenAtTheirLine()
{
    const auto window = openWindow(weatherRules);
    selectRow(window->ruleTable(), 2); // windy = TRUE
    const QAbstractItemModel *objects = window->objectTable()->model();
    QCOMPARE(column(objects, 0), QStringList({"d2", "d6", "d7", "d11", "d12", "d14"}));
    QCOMPARE(column(objects, 4),
             QStringList({"positive", "positive", "negative", "negative", "negative", "positive"}));
    auto *show = findControl<QPushButton>(window.get(), CRulesDlg::ShowObjectButton);
    QVERIFY(!show->isEnabled());
    selectRow(window->objectTable(), 3);
    QVERIFY(show->isEnabled());

    QString shownLine;
    ui->modalHandler = [&](QDialog *dialog) {
        auto *viewer = qobject_cast<CDataFileDlg *>(dialog);
        if (!viewer)
            return 0;
        const OutputTextView *text = findControl<OutputTextView>(viewer, CDataFileDlg::TextArea);
        shownLine = text->store().text(text->selectionStart(), text->selectionEnd());
        return 0;
    };
    QTest::mouseClick(show, Qt::LeftButton);
    QVERIFY2(shownLine.startsWith(QStringLiteral("object(d11,")), qPrintable(shownLine));
    QVERIFY(shownLine.endsWith(QStringLiteral("]).")));
}

void TestRulesDlg::testingFileAndHeatMap()
{
    const auto window = openWindow(weatherRules);
    QCOMPARE(window->ruleTable()->model()->columnCount(), 10);
    // A testing file in which d1 (sunny, high humidity) plays after all.
    QByteArray testing = testFileContent(dataFile);
    testing.replace("play(d1)=.no", "play(d1)=.yes");
    const QString testFile = dir->filePath(QStringLiteral("testing.dat"));
    writeTestFile(testFile, testing);
    ui->fileAnswers.enqueue(testFile);
    QTest::mouseClick(findControl<QPushButton>(window.get(), CRulesDlg::TestFileButton),
                      Qt::LeftButton);
    QCOMPARE(window->testFile, testFile);
    const QAbstractItemModel *rules = window->ruleTable()->model();
    QCOMPARE(rules->columnCount(), 16);
    QCOMPARE(rules->headerData(10, Qt::Horizontal).toString(), QStringLiteral("Test positives"));
    QCOMPARE(column(rules, 11), QStringList({"0", "1", "3"})); // sunny and high: d1 now negative

    // The decisions on the testing file: sunny and high or windy say no, unless the overcast
    // rule, with the better Laplace accuracy of its stated counts, covers the object too.
    const ConfusionHeatMap *heat = window->heatMap();
    const QAbstractItemModel *cells = heat->view()->model();
    QCOMPARE(cells->headerData(0, Qt::Vertical).toString(), QStringLiteral("yes"));
    QCOMPARE(cells->index(0, 1).data(Qt::AccessibleTextRole).toString(),
             QStringLiteral("given yes, predicted no: 2 objects"));
    // What assistive tools read of the cell.
    QAccessibleInterface *matrixView = QAccessible::queryAccessibleInterface(heat->view());
    QVERIFY(matrixView && matrixView->tableInterface());
    QCOMPARE(matrixView->tableInterface()->cellAt(0, 1)->text(QAccessible::Name),
             QStringLiteral("given yes, predicted no: 2 objects"));
    QCOMPARE(cells->index(1, 1).data().toString(), QStringLiteral("4"));
    heat->shownChoice()->setCurrentIndex(1);
    QCOMPARE(cells->index(1, 1).data().toString(), QStringLiteral("100.0 %"));
    QCOMPARE(cells->index(0, 1).data().toString(), QStringLiteral("20.0 %"));

    QTableView *view = heat->view();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(cells->index(0, 1)).center());
    const QAbstractItemModel *objects = window->objectTable()->model();
    QCOMPARE(column(objects, 0), QStringList({"d1", "d11"}));
    QCOMPARE(column(objects, 3), QStringList({"no", "no"}));
    QCOMPARE(findControl<QLabel>(window.get(), CRulesDlg::ObjectsLabel)->text(),
             QStringLiteral("Given yes, predicted no: 2 objects."));
}

// Whatever cannot be read is named with its line; what can be read is shown.
void TestRulesDlg::unreadableStatementsAreListed()
{
    const auto window = openWindow(weatherRules + "play(X)=.no\r\n :- colour(X)=.red.\r\n" +
                                   "play(X)=.yes\r\n :- outlook(X)=.\x01\x02.\r\n");
    QCOMPARE(window->ruleTable()->model()->rowCount(), 4);
    auto *problems = findControl<QListWidget>(window.get(), CRulesDlg::ProblemList);
    QCOMPARE(problems->count(), 2);
    QVERIFY(problems->item(0)->text().startsWith(
        QStringLiteral("Line 9: the descriptor \"colour\" is not in the data file")));
    QVERIFY2(problems->item(1)->text().startsWith(QStringLiteral("Line 11: ")),
             qPrintable(problems->item(1)->text()));
    QVERIFY(!problems->item(1)->text().contains(QChar(1)));

    QVERIFY(!window->setTestFile(dir->filePath(QStringLiteral("missing.dat"))));
    QVERIFY(problems->item(0)->text().startsWith(
        QStringLiteral("The testing file could not be read: ")));
    QVERIFY(window->testFile.isEmpty());
    QCOMPARE(window->ruleTable()->model()->columnCount(), 10);
}

void TestRulesDlg::exportsWhatItShows()
{
    const auto window = openWindow(weatherRules);
    const QString csv = dir->filePath(QStringLiteral("out"));
    ui->fileAnswers.enqueue(csv);
    QTest::mouseClick(findControl<QPushButton>(window.get(), CRulesDlg::ExportCsvButton),
                      Qt::LeftButton);
    QCOMPARE(ui->saveSuggestions, QStringList{dir->filePath(QStringLiteral("weather-rules.csv"))});
    QCOMPARE(testFileContent(csv + QStringLiteral(".csv")),
             RulesExport::toCsv(*window->evaluation()));
    const QList<QByteArray> lines = testFileContent(csv + QStringLiteral(".csv")).split('\n');
    QCOMPARE(lines.value(1), QByteArray("play(X)=.yes,1,3,outlook = overcast,1,4,0,1.0000,0.8333,"
                                        "0.4444,1.5556\r"));
}

// Two folds of the weather data, each with its rules and its half of the objects: a rule both
// folds learned (its conditions in another order) is one row learned by 2 folds.
void TestRulesDlg::rulesAcrossFolds()
{
    const QList<QByteArray> lines = testFileContent(dataFile).split('\n');
    QByteArray header;
    QByteArray halves[2];
    int object = 0;
    for (const QByteArray &line : lines) {
        if (line.startsWith("object("))
            halves[object++ % 2] += line + '\n';
        else if (object == 0)
            header += line + '\n';
    }
    const QString folder = dir->filePath(QStringLiteral("weather_crossval"));
    QVERIFY(QDir().mkpath(folder));
    const QByteArray rules[2] = {"play(X)=.no\r\n :- outlook(X)=.sunny, humidity(X)=.high.\r\n"
                                 "play(X)=.yes\r\n :- outlook(X)=.overcast.\r\n",
                                 "play(X)=.no\r\n :- humidity(X)=.high, outlook(X)=.sunny.\r\n"
                                 "play(X)=.no\r\n :- windy(X)=.TRUE.\r\n"};
    for (int fold = 1; fold <= 2; ++fold) {
        const QString stem = folder + QStringLiteral("/weather_fold%1").arg(fold);
        writeTestFile(stem + QStringLiteral("_test.dat"), header + halves[fold - 1]);
        writeTestFile(stem + QStringLiteral("_train.rul"), rules[fold - 1]);
    }
    CRulesDlg window(CRulesDlg::CrossValidationFolder{folder});
    window.show();
    const QAbstractItemModel *model = window.ruleTable()->model();
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Folds"));
    QCOMPARE(column(model, 1), QStringList({"2", "1", "1"}));
    QCOMPARE(column(model, 2), QStringList({"outlook = sunny and humidity = high",
                                            "outlook = overcast", "windy = TRUE"}));
    // Fold 1 has the odd days, fold 2 the even ones: d1 and d2, d8 are sunny with high humidity
    // (no); d3, d7, d13 overcast (yes); d2, d6, d14 windy and no.
    QCOMPARE(column(model, 4), QStringList({"3", "3", "3"}));

    selectRow(window.ruleTable(), 0);
    const QAbstractItemModel *objects = window.objectTable()->model();
    QCOMPARE(objects->headerData(5, Qt::Horizontal).toString(), QStringLiteral("Fold"));
    QCOMPARE(column(objects, 0), QStringList({"d1", "d2", "d8"}));
    QCOMPARE(column(objects, 5), QStringList({"1", "2", "2"}));

    int pooled = 0;
    const QAbstractItemModel *cells = window.heatMap()->view()->model();
    for (int given = 0; given < cells->rowCount(); ++given) {
        for (int predicted = 0; predicted < cells->columnCount(); ++predicted)
            pooled += cells->index(given, predicted).data().toInt();
    }
    QCOMPARE(pooled, 14);

    selectRow(window.objectTable(), 2);
    QString shownFile;
    ui->modalHandler = [&](QDialog *dialog) {
        if (auto *viewer = qobject_cast<CDataFileDlg *>(dialog)) {
            const OutputTextView *text =
                findControl<OutputTextView>(viewer, CDataFileDlg::TextArea);
            shownFile = viewer->windowTitle() + QLatin1Char(' ') +
                        text->store().text(text->selectionStart(), text->selectionEnd());
        }
        return 0;
    };
    QTest::mouseClick(findControl<QPushButton>(&window, CRulesDlg::ShowObjectButton),
                      Qt::LeftButton);
    QVERIFY2(shownFile.startsWith(QStringLiteral("weather_fold2_test.dat object(d8,")),
             qPrintable(shownFile));
}

QTEST_MAIN(TestRulesDlg)
#include "tst_rulesdlg.moc"
