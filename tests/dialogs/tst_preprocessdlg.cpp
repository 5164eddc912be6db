// The Data Pre-Processing window, offscreen with the scripted Ui and the fake PELTRIX.
#include "dialogs/CPreprocessDlg.h"
#include "platform/Controls.h"
#include "session/SessionSettings.h"
#include "support/FakeTool.h"
#include "support/ScriptedUi.h"
#include "toollink/ToolRun.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

using Dlg = CPreprocessDlg;

// Compared as a whole with the texts the scripted Ui recorded, so wording, punctuation and the
// line break must match the dialog's message exactly.
const QString rangeMessage =
    QStringLiteral("The training rate parameter has a wrong value.\nIt must be between 0 and 1.");
const QString partitionFailed =
    QStringLiteral("An error occurred while performing the pre-processing of data.");

} // namespace

// Qt Test calls init() before and cleanup() after every test function and every data row, so each
// row starts with a new window, tool and scripted Ui. A slot whose name ends in _data fills the
// table for the slot of the same name without that ending.
class TestPreprocessDlg : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void openingState();
    void cancelledChoiceEnablesNothing();
    void dataFileTest_data();
    void dataFileTest();
    void arrowsStepTheMember();
    void typedTrainingRate_data();
    void typedTrainingRate();
    void emptiedTrainingRate();
    void methodsSwitchTheEnabling();
    void okRunsTheChosenPartition_data();
    void okRunsTheChosenPartition();
    void informationUsesTheChosenFile();
    void okWithoutDataFileClosesSilently_data();
    void okWithoutDataFileClosesSilently();
    void failedPartitionIsToldTwice();
    void malformedFoldsKeepWindowOpen();
    void informationButtonHasRoomForItsText();

private:
    // Looks a control up by id and type. A missing id or a wrong type ends the program through
    // qFatal(), so callers may use the result without a check. QVERIFY could not do this here,
    // because on failure it returns without a value.
    template <class T> T *control(int id) const
    {
        T *found = findControl<T>(dlg.get(), id);
        if (!found)
            qFatal("no control %d", id);
        return found;
    }
    // Clicks near the left end, where a radio button has its mark, whatever its width.
    void click(int id) const
    {
        // QAbstractButton is the common base of push buttons and radio buttons, so one helper
        // clicks both.
        QAbstractButton *button = control<QAbstractButton>(id);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    }
    QString editText(int id) const { return control<QLineEdit>(id)->text(); }
    // Looks the widget up without a type, so it serves edits, labels and buttons alike. The id
    // must exist, because the result is used unchecked.
    bool isEnabled(int id) const { return findControl(dlg.get(), id)->isEnabled(); }
    // Chooses the file with "..." as the user would.
    void choose(const QString &path) const
    {
        // The answer must be queued before the click, since the file dialog is asked for while the
        // click is being handled. With an empty queue the dialog counts as cancelled.
        ui->fileAnswers << path;
        click(Dlg::BrowseButton);
    }
    // Just a path in the temporary directory. These tests do not create the file, because the
    // dialog and the fake tool get by with its name.
    QString dataFile() const { return dir->filePath(QStringLiteral("cars.dat")); }

    // Members are destroyed in reverse order, so the window goes first and the directory last,
    // which is the order cleanup() keeps too.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ScriptedUi> ui;
    std::unique_ptr<FakeTool> tool;
    std::unique_ptr<Dlg> dlg;
};

// The directory comes first because the tool is placed in it, and the session gets the tool's path
// and port before any test can start a run.
void TestPreprocessDlg::init()
{
    dir = std::make_unique<QTemporaryDir>();
    ui = std::make_unique<ScriptedUi>();
    tool = std::make_unique<FakeTool>(dir->path(), QStringLiteral("peltrix.exe"),
                                      "connect\nsend ok\nclose\n");
    // The session is a global, so it is replaced as a whole to drop whatever the previous test
    // left in it.
    sessionSettings = SessionSettings();
    sessionSettings.peltrixPath = tool->path();
    sessionSettings.peltrixPort = freeLoopbackPort();
    // Set on the class and not on one run, so it also holds for the runs that the dialog starts
    // itself.
    ToolRun::setAcceptPause(1000);
    dlg = std::make_unique<Dlg>();
    dlg->show();
}

// Releases everything in the reverse order of init(), so that the window is gone before the tool,
// the scripted Ui and the directory are.
void TestPreprocessDlg::cleanup()
{
    dlg.reset();
    tool.reset();
    ui.reset();
    dir.reset();
    ToolRun::setAcceptPause(1000);
}

void TestPreprocessDlg::openingState()
{
    QCOMPARE(dlg->windowTitle(), QStringLiteral("Data Pre-Processing"));
    struct Expected
    {
        int id;
        const char *text;
        bool enabled;
    };
    // Before a data file is chosen, only the file edit, its "..." button, OK and Cancel can be
    // used. The fold count and the rate already show their starting values although their edits
    // are disabled.
    const Expected controls[] = {
        {Dlg::SourceFileEdit, "", true},
        {Dlg::BrowseButton, "...", true},
        {Dlg::InformationButton, "Get information on data", false},
        {Dlg::KFoldRadio, "K-Fold", false},
        {Dlg::LeaveOneOutRadio, "Leave One Out", false},
        {Dlg::SplitRadio, "Split", false},
        {Dlg::FoldsLabel, "Number of folds:   ", false},
        {Dlg::FewerFoldsButton, "<", false},
        {Dlg::FoldsEdit, "10", false},
        {Dlg::MoreFoldsButton, ">", false},
        {Dlg::TrainingRateLabel, "Training rate:   ", false},
        {Dlg::TrainingRateEdit, "0.7", false},
        {Dlg::OkButton, "OK", true},
        {Dlg::CancelButton, "Cancel", true},
    };
    for (const Expected &e : controls) {
        QWidget *widget = findControl(dlg.get(), e.id);
        QVERIFY2(widget, qPrintable(QString::number(e.id)));
        QString text;
        // Each kind of control keeps its text in another place. Whatever is neither an edit nor a
        // label is taken for a button, so a new row with another kind of widget needs its own
        // branch here.
        if (auto *edit = qobject_cast<QLineEdit *>(widget))
            text = edit->text();
        else if (auto *label = qobject_cast<QLabel *>(widget))
            text = label->text();
        else
            text = qobject_cast<QAbstractButton *>(widget)->text();
        QCOMPARE(text, QString::fromLatin1(e.text));
        // The id is printed on failure, because the loop would otherwise not tell which row went
        // wrong.
        QVERIFY2(widget->isEnabled() == e.enabled, qPrintable(QString::number(e.id)));
    }
    for (int id : {Dlg::KFoldRadio, Dlg::LeaveOneOutRadio, Dlg::SplitRadio})
        QVERIFY(!control<QRadioButton>(id)->isChecked());
    QVERIFY(control<QPushButton>(Dlg::OkButton)->isDefault());
    // The title is read as a property of the radio button's parent, so no cast to the group box is
    // needed. A parent without a title would give an empty string and fail the comparison.
    QCOMPARE(control<QRadioButton>(Dlg::KFoldRadio)->parentWidget()->property("title").toString(),
             QStringLiteral(" Data Partition method "));
    QCOMPARE(dlg->partitionMethod, int(Dlg::NoMethod));
    QCOMPARE(dlg->folds, 10);
    // The literal is a float like the member. QCOMPARE compares floats approximately, so rounding
    // in the last digits does not matter.
    QCOMPARE(dlg->trainingRate, 0.7f);
}

void TestPreprocessDlg::cancelledChoiceEnablesNothing()
{
    click(Dlg::BrowseButton); // no answer queued: the file dialog is cancelled
    QCOMPARE(ui->fileFilters, QStringList{"Data file (*.dat)|*.dat||"});
    for (int id : {Dlg::InformationButton, Dlg::KFoldRadio, Dlg::LeaveOneOutRadio, Dlg::SplitRadio})
        QVERIFY(!isEnabled(id));
    // Cancelling leaves the member empty as well, not just the controls disabled.
    QVERIFY(dlg->sourceFile.isEmpty());
}

void TestPreprocessDlg::dataFileTest_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("passes");
    QTest::newRow("data file") << "/d/cars.dat" << true;
    QTest::newRow("in capitals") << "/d/CARS.DAT" << true;
    // The test looks at the whole path and not at the extension: ".dat" is found inside the
    // directory name "my.data", so a .txt file passes.
    QTest::newRow(".dat anywhere") << "C:\\my.data\\set.txt" << true;
    QTest::newRow("no .dat") << "/d/cars.txt" << false;
}

void TestPreprocessDlg::dataFileTest()
{
    QFETCH(QString, name);
    QFETCH(bool, passes);
    // The name test is checked directly first, then through its effect on the window, so a failure
    // shows which of the two is wrong.
    QCOMPARE(Dlg::isDataFileName(name), passes);

    choose(name);

    // The name is shown even when it fails the test; just the enabling depends on it.
    QCOMPARE(editText(Dlg::SourceFileEdit), name);
    for (int id : {Dlg::InformationButton, Dlg::KFoldRadio, Dlg::LeaveOneOutRadio, Dlg::SplitRadio})
        QCOMPARE(isEnabled(id), passes);
    // A later choice that fails the test, or a cancelled one, disables nothing again.
    choose(QStringLiteral("/d/notes.txt"));
    // Nothing is queued this time, so this is the cancelled choice. In the passing rows K-Fold is
    // still enabled afterwards, in the failing row it is still disabled.
    click(Dlg::BrowseButton);
    QCOMPARE(isEnabled(Dlg::KFoldRadio), passes);
}

void TestPreprocessDlg::arrowsStepTheMember()
{
    choose(dataFile());
    click(Dlg::KFoldRadio);
    QVERIFY(isEnabled(Dlg::FewerFoldsButton) && isEnabled(Dlg::FoldsEdit));

    click(Dlg::MoreFoldsButton);
    QCOMPARE(editText(Dlg::FoldsEdit), QStringLiteral("11"));

    // Setting the member directly reaches the lower limit in two clicks. The edit still shows 11
    // here, and the arrow gives 1, which is 2 - 1 and not 11 - 1. The second click stays at 1.
    dlg->folds = 2;
    click(Dlg::FewerFoldsButton);
    QCOMPARE(editText(Dlg::FoldsEdit), QStringLiteral("1"));
    click(Dlg::FewerFoldsButton);
    QCOMPARE(editText(Dlg::FoldsEdit), QStringLiteral("1"));
    QCOMPARE(dlg->folds, 1);

    // A typed number is not the member: the arrow steps the member and replaces the text.
    dlg->folds = 10;
    QLineEdit *folds = control<QLineEdit>(Dlg::FoldsEdit);
    folds->selectAll();
    QTest::keyClicks(folds, QStringLiteral("25"));
    QCOMPARE(folds->text(), QStringLiteral("25"));
    // The member is 10 and the text 25, so the result is 10 + 1 = 11 and not 26.
    click(Dlg::MoreFoldsButton);
    QCOMPARE(folds->text(), QStringLiteral("11"));
    QVERIFY(ui->messages.isEmpty());
}

void TestPreprocessDlg::typedTrainingRate_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("texts"); // the edit's text after each key
    QTest::addColumn<float>("rate");
    QTest::addColumn<bool>("refused");
    // The third key would make 1.5, which is out of range: the message appears, the edit goes back
    // to "1" and the rate stays at the 1 read before.
    QTest::newRow("1.5") << "1.5" << QStringList{"1", "1.", "1"} << 1.f << true;
    QTest::newRow("1") << "1" << QStringList{"1"} << 1.f << false;
    QTest::newRow("0") << "0" << QStringList{"0"} << 0.f << false;
    // Each step on the way is a number within the range, "0." included, so no text is changed and
    // nothing is refused.
    QTest::newRow("0.25") << "0.25" << QStringList{"0", "0.", "0.2", "0.25"} << 0.25f << false;
    // A lone sign is no number yet: the failed read selects it, so the next key replaces it.
    QTest::newRow("-0.5") << "-0.5" << QStringList{"-", "0", "0.", "0.5"} << 0.5f << false;
}

void TestPreprocessDlg::typedTrainingRate()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, texts);
    QFETCH(float, rate);
    QFETCH(bool, refused);
    choose(dataFile());
    click(Dlg::SplitRadio);
    QLineEdit *edit = control<QLineEdit>(Dlg::TrainingRateEdit);
    QVERIFY(edit->isEnabled());
    // With the whole text selected, the first key replaces the initial 0.7 instead of adding to
    // it.
    edit->setFocus();
    edit->selectAll();

    QStringList seen;
    // The dialog reads the edit after each change and may rewrite it, so the keys are sent one by
    // one and the text is noted after each. Sending them all at once would show just the final
    // text.
    for (QChar key : typed) {
        QTest::keyClick(edit, key.toLatin1());
        seen << edit->text();
    }

    QCOMPARE(dlg->trainingRate, rate);
    QCOMPARE(seen, texts);
    const QStringList messages = ui->texts();
    // Looks for the range message alone and does not demand an otherwise empty list, because a
    // text that is no number yet, such as "-", is a failed read of another kind.
    QCOMPARE(messages.contains(rangeMessage), refused);
    if (refused) {
        // texts() lists the messages in the order in which they were recorded, so an index found
        // there also fits ui->messages.
        const ScriptedUi::Message &m = ui->messages.at(messages.indexOf(rangeMessage));
        QCOMPARE(m.caption, QStringLiteral("Error message"));
        QCOMPARE(m.icon, Ui::Icon::Error);
        QCOMPARE(m.owner, dlg.get());
    }
}

void TestPreprocessDlg::emptiedTrainingRate()
{
    choose(dataFile());
    click(Dlg::SplitRadio);
    QLineEdit *edit = control<QLineEdit>(Dlg::TrainingRateEdit);
    edit->setFocus();
    edit->selectAll();

    // One Backspace removes the whole selection in a single change, so exactly one message is
    // expected.
    QTest::keyClick(edit, Qt::Key_Backspace);

    QCOMPARE(ui->texts(), QStringList{"Please enter a number."});
    QCOMPARE(ui->messages.first().caption, QGuiApplication::applicationDisplayName());
    // A failed read leaves the member as it was, and the edit stays empty instead of being filled
    // from the member again.
    QCOMPARE(dlg->trainingRate, 0.7f);
    QCOMPARE(edit->text(), QString());
}

void TestPreprocessDlg::methodsSwitchTheEnabling()
{
    choose(dataFile());
    const QList<int> foldsControls{Dlg::FoldsEdit, Dlg::FewerFoldsButton, Dlg::MoreFoldsButton};
    // Split, K-Fold and Leave One Out follow each other in the same window, so each step must also
    // disable what the step before had enabled.
    click(Dlg::SplitRadio);
    QVERIFY(isEnabled(Dlg::TrainingRateEdit));
    for (int id : foldsControls)
        QVERIFY(!isEnabled(id));
    QCOMPARE(dlg->partitionMethod, int(Dlg::Split));

    click(Dlg::KFoldRadio);
    QVERIFY(!isEnabled(Dlg::TrainingRateEdit));
    for (int id : foldsControls)
        QVERIFY(isEnabled(id));
    QVERIFY(!control<QRadioButton>(Dlg::SplitRadio)->isChecked());
    QCOMPARE(dlg->partitionMethod, int(Dlg::KFold));

    click(Dlg::LeaveOneOutRadio);
    // Leave One Out takes no parameter, so the fold controls and the rate edit are all disabled.
    for (int id : foldsControls + QList<int>{Dlg::TrainingRateEdit})
        QVERIFY(!isEnabled(id));
    QCOMPARE(dlg->partitionMethod, int(Dlg::LeaveOneOut));
    // The labels stay greyed whatever is chosen.
    QVERIFY(!isEnabled(Dlg::FoldsLabel) && !isEnabled(Dlg::TrainingRateLabel));
}

void TestPreprocessDlg::okRunsTheChosenPartition_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("typedFolds");   // typed over the fold count; empty for none
    QTest::addColumn<QStringList>("expected"); // after the data file
    // The test clicks Split before the row's method, so this row shows that the rate of the
    // earlier choice does not reach the command.
    QTest::newRow("K-Fold after Split")
        << int(Dlg::KFoldRadio) << QString() << QStringList{"kfold", "10"};
    // The typed 25 reaches the tool without any arrow click, so OK reads the edit and does not
    // rely on the 10 held in the member.
    QTest::newRow("K-Fold, 25 typed")
        << int(Dlg::KFoldRadio) << QStringLiteral("25") << QStringList{"kfold", "25"};
    QTest::newRow("Leave One Out") << int(Dlg::LeaveOneOutRadio) << QString() << QStringList{"loo"};
    // The rate is passed on with three decimals: 0.7 becomes "0.700".
    QTest::newRow("Split") << int(Dlg::SplitRadio) << QString() << QStringList{"split", "0.700"};
}

void TestPreprocessDlg::okRunsTheChosenPartition()
{
    QFETCH(int, method);
    QFETCH(QString, typedFolds);
    QFETCH(QStringList, expected);
    // The blank in the name shows that the path reaches the tool as one argument and is not split
    // in two.
    const QString data = dir->filePath(QStringLiteral("my cars.dat"));
    choose(data);
    click(Dlg::SplitRadio);
    click(method);
    if (!typedFolds.isEmpty()) {
        QLineEdit *folds = control<QLineEdit>(Dlg::FoldsEdit);
        folds->setFocus();
        folds->selectAll();
        QTest::keyClicks(folds, typedFolds);
    }
    // Answers the question about the report file. It is queued before the click, because the run
    // and the question both take place while OK is being handled.
    ui->answers << Ui::Button::No;

    click(Dlg::OkButton);

    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    QVERIFY(dlg->isHidden());
    // The tool gets "server", the port, the data path without ".dat" and then the method with its
    // parameter, for example "kfold" and "25".
    QCOMPARE(tool->arguments(), (QStringList{"server", QString::number(sessionSettings.peltrixPort),
                                             dir->filePath(QStringLiteral("my cars"))} +
                                 expected));
    QCOMPARE(ui->texts(), QStringList{"Task performed successfully.\nDo You want to see the "
                                      "report file?"});
}

void TestPreprocessDlg::informationUsesTheChosenFile()
{
    choose(dataFile());
    // Overwrites the text without going through "...". The command below still names cars, so the
    // button works with the chosen file and not with what the edit shows.
    control<QLineEdit>(Dlg::SourceFileEdit)->setText(QStringLiteral("/typed/other.dat"));
    ui->answers << Ui::Button::No;

    click(Dlg::InformationButton);

    // mid(2) skips the first two arguments, "server" and the port. The data path is given without
    // its extension here too.
    QCOMPARE(tool->arguments().mid(2),
             (QStringList{"tellme", dir->filePath(QStringLiteral("cars"))}));
    QVERIFY(dlg->isVisible());
    QCOMPARE(ui->texts().size(), 1); // the report question, nothing of the dialog's own
}

void TestPreprocessDlg::okWithoutDataFileClosesSilently_data()
{
    QTest::addColumn<QString>("typed");
    // When true, the test chooses a data file and leaves all methods unchosen; when false, it
    // types the name into the edit instead.
    QTest::addColumn<bool>("chooseMethod");
    QTest::newRow("name without .dat") << "/d/notes.txt" << false;
    QTest::newRow("empty name") << "" << false;
    // Nothing has failed when no method was chosen: the window closes and nothing runs.
    QTest::newRow("no method chosen") << "" << true;
}

void TestPreprocessDlg::okWithoutDataFileClosesSilently()
{
    QFETCH(QString, typed);
    QFETCH(bool, chooseMethod);
    if (chooseMethod)
        choose(dataFile());
    else
        QTest::keyClicks(control<QLineEdit>(Dlg::SourceFileEdit), typed);

    click(Dlg::OkButton);

    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    QVERIFY(dlg->isHidden());
    QVERIFY(ui->messages.isEmpty());
    // The tool has no record, so it was not started at all. That is why no message is due although
    // OK did nothing but close the window.
    QVERIFY(!tool->hasRecord());
}

void TestPreprocessDlg::failedPartitionIsToldTwice()
{
    // The directory "missing" does not exist, so the launch itself fails. The window was built
    // before this change and still uses the new path, which is therefore read when the run starts.
    sessionSettings.peltrixPath = dir->filePath(QStringLiteral("missing/peltrix.exe"));
    choose(dataFile());
    click(Dlg::LeaveOneOutRadio);

    click(Dlg::OkButton);

    // The failed launch is told first, without an owner window. The dialog then adds its own
    // message, owned by the dialog.
    QCOMPARE(ui->texts(), (QStringList{"An error was occurred when launching the program execution",
                                       partitionFailed}));
    const ScriptedUi::Message &told = ui->messages.last();
    QCOMPARE(told.caption, QStringLiteral("Error message"));
    QCOMPARE(told.icon, Ui::Icon::Error);
    QCOMPARE(told.owner, dlg.get());
    QCOMPARE(ui->messages.first().owner, nullptr);
}

// What cannot be read is told, and nothing runs with the values held before.
void TestPreprocessDlg::malformedFoldsKeepWindowOpen()
{
    choose(dataFile());
    click(Dlg::KFoldRadio);
    // Clearing the edit brings no message by itself; the one expected below comes from OK, which
    // reads the fold count.
    control<QLineEdit>(Dlg::FoldsEdit)->clear();

    click(Dlg::OkButton);

    QCOMPARE(ui->texts(), QStringList{"Please enter an integer."});
    // Unlike OK without a data file, a value that cannot be read stops the closing, so the user
    // can correct it.
    QVERIFY(dlg->isVisible());
    QVERIFY(!tool->hasRecord());
}

void TestPreprocessDlg::informationButtonHasRoomForItsText()
{
    // Widths are final once the window has been laid out and shown, so the test waits for that
    // before measuring.
    QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
    const auto *information = findControl<QPushButton>(dlg.get(), Dlg::InformationButton);
    QVERIFY(information->width() >= information->sizeHint().width());
    // Past the frame, a character's room on either side of the text.
    const QFontMetrics metrics = information->fontMetrics();
    const int frame = information->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    // Half of what the text leaves free is the room on each side. A button 160 wide with a text of
    // 130 has (160 - 130) / 2 = 15; with a frame of 2 and characters 7 wide it needs 9.
    const int room = (information->width() - metrics.horizontalAdvance(information->text())) / 2;
    QVERIFY2(room >= frame + metrics.averageCharWidth(), qPrintable(QString::number(room)));
}

// Supplies main() with an application object and runs the slots. The .moc include below is needed
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestPreprocessDlg)
#include "tst_preprocessdlg.moc"
