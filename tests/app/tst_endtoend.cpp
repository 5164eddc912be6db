/*
 * Drives the main window by shortcuts, menu actions and mouse clicks through whole learning and
 * pre-processing runs, then checks the messages, the panes, the output view and the files on disk.
 * Each test first resets the shared sessionSettings and taskMonitor, works on a copy of a sample
 * in its own temporary folder, and only then builds the window. ScriptedUi answers what a user
 * would: file names and button answers are queued before the step that asks for them, and
 * modalHandler plays the part of the user in each modal dialog. The runs finish within the step
 * that starts them, so results are checked straight after it.
 */
#include "app/CMainFrame.h"
#include "app/COndrelView.h"
#include "app/TaskStatusBar.h"
#include "dialogs/CDataFileDlg.h"
#include "dialogs/CPreprocessDlg.h"
#include "dialogs/CWizardDlg.h"
#include "paramwindows/CLearnParamsDlg.h"
#include "platform/Controls.h"
#include "resources/CommandIds.h"
#include "session/SessionSettings.h"
#include "support/FakeTool.h"
#include "support/ScriptedUi.h"
#include "toollink/TaskMonitor.h"
#include "toollink/ToolRun.h"
#include "tools/ToolFixtures.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <string_view>

using namespace CommandId;

namespace {

// A fresh session with the stand-in KOVA on a free port, and a copy of the weather sample in
// dir: the copy's path, or empty when it could not be made.
QString startWeatherSession(const QTemporaryDir &dir)
{
    // The settings are replaced as a whole before the tool's path and port are filled in, so
    // nothing an earlier test left in these globals, such as a report name, reaches this one. The
    // copy fails if weather.dat is already in dir, which is why each caller brings a new folder.
    sessionSettings = SessionSettings();
    sessionSettings.kovaPath = ToolFixtures::kovaPath();
    sessionSettings.kovaPort = freeLoopbackPort();
    taskMonitor = TaskMonitor();
    const QString data = dir.filePath(QStringLiteral("weather.dat"));
    return QFile::copy(ToolFixtures::examplesDir() + QStringLiteral("/weather.dat"), data)
               ? data
               : QString();
}

} // namespace

// The real main window with the bundled stand-in tools and the sample data files.
class TestEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void learnFromSampleFile();
    void preprocessSampleFile();
    void learnThroughTheWizard();
    void longStemLearnsAndSaves();
};

// Opens the weather copy with Ctrl+O and learns from it with Ctrl+L, so the shortcuts, the
// commands' enabling and the tool run are tested as one chain.
void TestEndToEnd::learnFromSampleFile()
{
    QTemporaryDir dir;
    // Declared before the frame, so that it is destroyed after it and can still answer anything
    // the closing window asks.
    ScriptedUi ui;
    const QString data = startWeatherSession(dir);
    QVERIFY(!data.isEmpty());

    CMainFrame frame;
    frame.show();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    // A disabled action ignores its shortcut, so the commands' states are brought up to date
    // before each key press that relies on them.
    frame.refreshCommandStates();

    // Queued first, because the question for a file name comes up and is answered while keyClick
    // is still running.
    ui.fileAnswers << data;
    QTest::keyClick(&frame, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(sessionSettings.dataFile, data);
    TaskStatusBar *bar = frame.taskStatusBar();
    // The total of 2 is known from opening the file, before a tool has run; learning then moves
    // the pane from 0 / 2 to 2 / 2.
    QCOMPARE(bar->paneText(TaskStatusBar::LearnedPane),
             QStringLiteral(" Learned concepts: 0 / 2 "));

    frame.refreshCommandStates();
    QTest::keyClick(&frame, Qt::Key_L, Qt::ControlModifier);

    // Comparing the whole list also shows that no other box came up, and guarantees that
    // messages.first() below has something to return.
    QCOMPARE(ui.texts(), QStringList{"KOVA task is been performed successfully"});
    QCOMPARE(ui.messages.first().caption, QStringLiteral("Notification message"));
    QCOMPARE(ui.messages.first().icon, Ui::Icon::Information);
    QCOMPARE(ui.messages.first().owner, &frame);
    QCOMPARE(bar->paneText(TaskStatusBar::MessagePane), QStringLiteral("Work complete"));
    QCOMPARE(bar->paneText(TaskStatusBar::LearnedPane),
             QStringLiteral(" Learned concepts: 2 / 2 "));
    QCOMPARE(bar->paneText(TaskStatusBar::ProgressPane), QStringLiteral(" Progress: 100 % "));
    // The time differs from run to run, so only its form is checked: hours of one or more digits,
    // then two digits each for minutes and seconds, as in 0:00:03.
    QVERIFY(QRegularExpression(QStringLiteral("^ Elapsed time: \\d+:\\d\\d:\\d\\d $"))
                .match(bar->paneText(TaskStatusBar::ElapsedPane))
                .hasMatch());
    const QString output = frame.view()->toPlainText();
    QCOMPARE(output.count(QStringLiteral("Learned concept: ")), 2);
    QVERIFY(output.contains(QStringLiteral("positive ex")));

    const QString stem = dir.filePath(QStringLiteral("weather"));
    QCOMPARE(sessionSettings.trainingReportName, stem + ".out");
    QCOMPARE(sessionSettings.trainingRuleName, stem + ".rul");
    QVERIFY(sessionSettings.testingReportName.isEmpty());
    frame.refreshCommandStates();
    QVERIFY(frame.action(ShowTrainingReport)->isEnabled());
    QVERIFY(frame.action(ShowTrainingRules)->isEnabled());
    QVERIFY(!frame.action(ShowTestingReport)->isEnabled());
}

// Pre-process data: choose the votes file, get information on it, then partition it in ten
// folds; each run offers its report, which opens in the viewer.
void TestEndToEnd::preprocessSampleFile()
{
    QTemporaryDir dir;
    ScriptedUi ui;
    sessionSettings = SessionSettings();
    sessionSettings.kovaPath = ToolFixtures::kovaPath();
    sessionSettings.kovaPort = freeLoopbackPort();
    sessionSettings.peltrixPath = ToolFixtures::peltrixPath();
    sessionSettings.peltrixPort = freeLoopbackPort();
    // The copy's path comes back without its extension, and the names of the data file, the
    // reports and the folds are all built from it.
    const QString stem = ToolFixtures::copyExample(QStringLiteral("vote.dat"), dir.path());
    const QString data = stem + QStringLiteral(".dat");
    QVERIFY(QFile::exists(data));
    taskMonitor = TaskMonitor();

    CMainFrame frame;
    frame.show();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    frame.refreshCommandStates();
    QVERIFY(frame.action(PreprocessData)->isEnabled());

    // What the user sees: the output while PELTRIX is at work and when each question comes.
    QStringList outputWhileRunning;
    // The text changes after a run too, so isActive() picks out the changes made while the tool is
    // at work. An empty list at the end would mean that the output appeared only once the run was
    // over.
    connect(frame.view(), &OutputTextView::textChanged, this, [&] {
        if (ToolRun::isActive())
            outputWhileRunning << frame.view()->toPlainText();
    });
    QStringList outputAtQuestion;
    ui.onMessage = [&](const ScriptedUi::Message &) {
        outputAtQuestion << frame.view()->toPlainText();
    };
    QStringList reportTitles;
    QStringList reportTexts;
    CPreprocessDlg *shown = nullptr;
    // Called for the pre-processing dialog and again for each report viewer. The information run's
    // viewer opens during the click that starts that run, so the handler is entered a second time
    // while its first call is still busy. Each return is an int because result() is one and a
    // lambda with a deduced return type allows only a single type.
    ui.modalHandler = [&](QDialog *dialog) {
        if (auto *viewer = qobject_cast<CDataFileDlg *>(dialog)) {
            reportTitles << viewer->windowTitle();
            reportTexts
                << findControl<QPlainTextEdit>(viewer, CDataFileDlg::TextArea)->toPlainText();
            return int(QDialog::Accepted);
        }
        auto *preprocess = qobject_cast<CPreprocessDlg *>(dialog);
        if (!preprocess)
            return int(QDialog::Rejected);
        shown = preprocess;
        preprocess->show();
        const auto click = [preprocess](int id) {
            QAbstractButton *button = findControl<QAbstractButton>(preprocess, id);
            // Aimed near the left edge, where a radio button has its indicator: Qt takes a click
            // on a radio button only over its indicator and label, so the middle of a wide control
            // with a short label could miss.
            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
        };
        ui.fileAnswers << data;
        click(CPreprocessDlg::BrowseButton);
        ui.answers << Ui::Button::Yes;
        click(CPreprocessDlg::InformationButton);
        // Only the method is chosen; the number of folds stays as the dialog offers it, and the
        // checks for ten folds below rely on that.
        click(CPreprocessDlg::KFoldRadio);
        ui.answers << Ui::Button::Yes;
        click(CPreprocessDlg::OkButton);
        return preprocess->result();
    };

    frame.action(PreprocessData)->trigger();

    QVERIFY(shown);
    const QString question =
        QStringLiteral("Task performed successfully.\nDo You want to see the report file?");
    // The extra parentheses keep the comma inside the braces from splitting the macro's argument
    // in two.
    QCOMPARE(ui.texts(), (QStringList{question, question}));
    QCOMPARE(reportTitles, (QStringList{stem + ".nfo", stem + ".txt"}));
    QVERIFY(reportTexts.at(0).contains(QStringLiteral("End of data information")));
    QVERIFY(reportTexts.at(1).contains(QStringLiteral("End of partition process")));
    // Each run's text was in the output view before its question; the view was emptied
    // between the two runs.
    QVERIFY(outputAtQuestion.at(0).contains(QStringLiteral("End of data information")));
    QVERIFY(outputAtQuestion.at(1).contains(QStringLiteral("End of partition process")));
    QVERIFY(!outputAtQuestion.at(1).contains(QStringLiteral("End of data information")));
    QVERIFY(!outputWhileRunning.isEmpty());
    QCOMPARE(frame.view()->toPlainText(), outputAtQuestion.at(1));
    QCOMPARE(frame.taskStatusBar()->paneText(TaskStatusBar::MessagePane),
             QStringLiteral("Work in progress..."));
    // The file chosen there is not the current data file.
    QVERIFY(sessionSettings.dataFile.isEmpty());

    // Ten training and testing pairs beside the data file; each fold's pair holds every
    // object once, and every object is tested in exactly one fold.
    const QList<ToolFixtures::DataObject> all =
        ToolFixtures::readObjects(ToolFixtures::readFile(data));
    QCOMPARE(all.size(), 435);
    QStringList allIds;
    for (const ToolFixtures::DataObject &object : all)
        allIds << object.id;
    // Sorted on both sides, since a fold holds the objects in another order; an object missing or
    // held twice still makes the lists differ.
    std::sort(allIds.begin(), allIds.end());
    QStringList tested;
    for (int fold = 1; fold <= 10; ++fold) {
        const QString pair = stem + QStringLiteral("_fold") + QString::number(fold);
        QStringList foldIds;
        for (const char *part : {"_train.dat", "_test.dat"}) {
            const QList<ToolFixtures::DataObject> objects =
                ToolFixtures::readObjects(ToolFixtures::readFile(pair + QLatin1String(part)));
            QVERIFY2(!objects.isEmpty(), qPrintable(pair + QLatin1String(part)));
            for (const ToolFixtures::DataObject &object : objects) {
                foldIds << object.id;
                // Compared as a string_view, because == on two char pointers would compare
                // addresses and not the text.
                if (part == std::string_view("_test.dat"))
                    tested << object.id;
            }
        }
        std::sort(foldIds.begin(), foldIds.end());
        // Training and testing parts together must give the 435 objects again: a fold that tests
        // 44 of them has to train on the other 391.
        QCOMPARE(foldIds, allIds);
    }
    // The two counts belong together. 435 tested entries alone could hide one object tested twice
    // and another left out; then the set would have only 434 members.
    QCOMPARE(tested.size(), all.size());
    QCOMPARE(QSet<QString>(tested.begin(), tested.end()).size(), all.size());
    QVERIFY(!QFile::exists(stem + QStringLiteral("_fold11_test.dat")));
}

// Ctrl+W, a learning task on the sample file, OK at the last step.
void TestEndToEnd::learnThroughTheWizard()
{
    QTemporaryDir dir;
    ScriptedUi ui;
    const QString data = startWeatherSession(dir);
    QVERIFY(!data.isEmpty());

    CMainFrame frame;
    frame.show();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    frame.refreshCommandStates();

    QStringList steps;
    // Starts as true so that the check below fails if the wizard never came up.
    bool wizardShownAtTheEnd = true;
    ui.modalHandler = [&](QDialog *dialog) {
        auto *wizard = qobject_cast<CWizardDlg *>(dialog);
        if (!wizard)
            return int(QDialog::Rejected);
        wizard->show();
        auto click = [wizard](int id) {
            auto *button = findControl<QAbstractButton>(wizard, id);
            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
        };
        click(CWizardDlg::LearnRadio);
        // Four clicks on Next lead from the first step to the fifth. The data file is chosen when
        // currentStep() is 2, before that step is left. The title is read after each click, so the
        // list starts with Step 2 and the first step's own title is not in it.
        for (int i = 0; i < 4; ++i) {
            if (wizard->currentStep() == 2) {
                ui.fileAnswers << data;
                click(CWizardDlg::SelectDataButton);
            }
            click(CWizardDlg::NextButton);
            steps << wizard->windowTitle();
        }
        click(CWizardDlg::OkButton);
        // Read here, while the dialog surely exists; once the handler returns, its owner may
        // destroy it.
        wizardShownAtTheEnd = wizard->isVisible();
        return wizard->result();
    };
    QTest::keyClick(&frame, Qt::Key_W, Qt::ControlModifier);

    QCOMPARE(steps, (QStringList{"Ondrel Wizard - Step 2", "Ondrel Wizard - Step 3",
                                 "Ondrel Wizard - Step 4", "Ondrel Wizard - Step 5"}));
    QVERIFY(!wizardShownAtTheEnd);
    QCOMPARE(sessionSettings.dataFile, data);
    QCOMPARE(ui.texts(), QStringList{"KOVA task is been performed successfully"});
    QCOMPARE(ui.messages.first().caption, QStringLiteral("Notification message"));
    // The main window owns the box, not the wizard, which OK has closed.
    QCOMPARE(ui.messages.first().owner, &frame);
    TaskStatusBar *bar = frame.taskStatusBar();
    QCOMPARE(bar->paneText(TaskStatusBar::MessagePane), QStringLiteral("Work complete"));
    QCOMPARE(bar->paneText(TaskStatusBar::LearnedPane),
             QStringLiteral(" Learned concepts: 2 / 2 "));
    const QString output = frame.view()->toPlainText();
    QCOMPARE(output.count(QStringLiteral("Learned concept: ")), 2);
    QVERIFY(output.contains(QStringLiteral("positive ex")));

    // The wizard's run names the report but no rule file.
    const QString stem = dir.filePath(QStringLiteral("weather"));
    QCOMPARE(sessionSettings.trainingReportName, stem + ".out");
    QVERIFY(sessionSettings.trainingRuleName.isEmpty());
    QVERIFY(QFile::exists(stem + ".rul"));
    frame.refreshCommandStates();
    QVERIFY(frame.action(ShowTrainingReport)->isEnabled());
    QVERIFY(!frame.action(ShowTrainingRules)->isEnabled());
}

// A data file whose stem takes 250 of the 255 bytes a name may have: the tools' reports and the
// saved parameters are written beside it under names that fit, and none is left over.
void TestEndToEnd::longStemLearnsAndSaves()
{
    QTemporaryDir dir;
    ScriptedUi ui;
    const QString weather = startWeatherSession(dir);
    QVERIFY(!weather.isEmpty());
    // With .dat the name takes 254 bytes, one below the limit. A temporary name made by adding to
    // it, say four more characters, would need 258 and could not be created.
    const QString stem = dir.filePath(QString(250, QLatin1Char('w')));
    // Renamed rather than copied, so that the folder holds a single file and the listing at the
    // end can be compared exactly.
    QVERIFY(QFile::rename(weather, stem + ".dat"));

    CMainFrame frame;
    frame.show();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    frame.refreshCommandStates();
    ui.fileAnswers << stem + ".dat";
    QTest::keyClick(&frame, Qt::Key_O, Qt::ControlModifier);
    frame.refreshCommandStates();
    QTest::keyClick(&frame, Qt::Key_L, Qt::ControlModifier);

    QCOMPARE(ui.texts(), QStringList{"KOVA task is been performed successfully"});
    QVERIFY(ToolFixtures::readFile(stem + ".out").contains("End of the learning process"));
    QVERIFY(!ToolFixtures::readRules(ToolFixtures::readFile(stem + ".rul")).isEmpty());

    ui.modalHandler = [](QDialog *dialog) {
        auto *parameters = qobject_cast<CLearnParamsDlg *>(dialog);
        if (!parameters)
            return int(QDialog::Rejected);
        parameters->show();
        QLineEdit *maxStar = findControl<QLineEdit>(parameters, CLearnParamsDlg::MaxStarEdit);
        // The typed 7 has to replace the value in the field; without the selection it would be
        // added to the digits there.
        maxStar->selectAll();
        QTest::keyClicks(maxStar, QStringLiteral("7"));
        // Save alone has to write the file, since the dialog is then left by rejecting it.
        findControl<QAbstractButton>(parameters, CLearnParamsDlg::SaveButton)->click();
        parameters->reject();
        return parameters->result();
    };
    frame.refreshCommandStates();
    frame.action(LearningParameters)->trigger();

    // Still only the message from learning: saving brought up no box, so no failure was reported
    // either.
    QCOMPARE(ui.texts().size(), 1);
    QVERIFY(ToolFixtures::readFile(stem + ".dat").contains("\r\nmaxstar(7).\r\n"));
    const QString name = QString(250, QLatin1Char('w'));
    // Hidden entries are listed too, so a leftover temporary file with a leading dot would show.
    // QDir sorts by name unless told otherwise, which gives the order .dat, .out, .rul.
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
             (QStringList{name + ".dat", name + ".out", name + ".rul"}));
}

QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
