/*
 * Edits the paths and ports of KOVA and PELTRIX on copies held by the dialog and writes them to
 * sessionSettings only when decideSave lets them through. initDialog loads the copies; typing,
 * browsing, default ports and bundled tools change them and call markModified, which enables Save
 * and clears the tested flag. A passing KOVA test sets that flag again and records the values held
 * at that moment, while PELTRIX has a result of its own. Save and OK both end in decideSave, which
 * reads the edits, asks about untested values, stores, and for OK closes.
 */
#include "dialogs/CSettingsDlg.h"

#include "platform/Controls.h"
#include "platform/Messages.h"
#include "platform/Ui.h"
#include "session/SessionSettings.h"
#include "toollink/EngineLink.h"
#include "toollink/PreprocessorLink.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CSettingsDlg::CSettingsDlg(QWidget *owner, const BundledTools &bundledTools)
    : ExchangeDialog(owner)
    , bundled(bundledTools)
{
    setWindowTitle(QStringLiteral("Settings"));
    buildControls();
}

void CSettingsDlg::buildControls()
{
    // One row for each group, built in this order, which also sets the tab order. The Tool at the
    // end of a row decides which path and port the group's buttons act on.
    const ToolControls tools[] = {
        {" KOVA settings ", "KOVA engine path: ", KovaPathEdit, KovaBrowseButton, KovaPortEdit,
         KovaDefaultButton, KovaTestButton, Tool::Kova},
        {"PELTRIX settings ", "PELTRIX path: ", PeltrixPathEdit, PeltrixBrowseButton,
         PeltrixPortEdit, PeltrixDefaultButton, PeltrixTestButton, Tool::Peltrix},
    };
    auto *layout = new QVBoxLayout(this);
    // buildToolGroup appends to both lists as it goes: tabOrder is chained once the button row has
    // added its own controls, and labels is used below to level the two groups.
    QList<QWidget *> tabOrder;
    QList<QLabel *> labels;
    for (const ToolControls &t : tools)
        layout->addWidget(buildToolGroup(t, tabOrder, labels));
    // Both groups' edits start at the same distance from the left.
    int labelWidth = 0;
    for (const QLabel *label : labels)
        labelWidth = qMax(labelWidth, label->sizeHint().width());
    for (QLabel *label : labels)
        label->setMinimumWidth(labelWidth);
    layout->addStretch(1);
    layout->addLayout(buildButtonRow(tabOrder));

    // Controls follow one another in the order of the window's template.
    chainTabOrder(tabOrder);
    // 314 x 169 dialog units at the usual base units.
    resize(sizeHint().expandedTo(QSize(471, 275)));
}

// A tool's path with "...", then its port with "Set default" and "Test".
QGroupBox *CSettingsDlg::buildToolGroup(const ToolControls &t, QList<QWidget *> &tabOrder,
                                        QList<QLabel *> &labels)
{
    // The style pads a group's title itself: the blanks around one title would move it out of
    // line with the other.
    auto *group = new QGroupBox(QString::fromLatin1(t.title).trimmed(), this);
    auto *grid = new QGridLayout(group);
    grid->setColumnStretch(1, 1);

    QLineEdit *path = makeEdit(t.pathId, group);
    QPushButton *browser = makeButton(t.browseId, QStringLiteral("..."), group);
    fitWidthTo(browser, QStringLiteral("..."), 24);
    QLabel *pathLabel = makeRightAlignedLabel(QString::fromLatin1(t.pathLabel), group);
    grid->addWidget(pathLabel, 0, 0);
    grid->addWidget(path, 0, 1);
    grid->addWidget(browser, 0, 2);

    QLineEdit *port = makeEdit(t.portId, group);
    makeDigitsOnly(port);
    fitWidthTo(port, QStringLiteral("000000"));
    QPushButton *setDefault = makeButton(t.defaultId, QStringLiteral("Set default"), group);
    QPushButton *test = makeButton(t.testId, QStringLiteral("Test"), group);
    auto *portRow = new QHBoxLayout;
    portRow->addWidget(port);
    portRow->addWidget(setDefault);
    portRow->addWidget(test);
    portRow->addStretch(1);
    QLabel *portLabel = makeRightAlignedLabel(QStringLiteral("Port number: "), group);
    grid->addWidget(portLabel, 1, 0);
    // The port row spans the edit column and the one under "...", so its buttons do not widen the
    // path edit's column.
    grid->addLayout(portRow, 1, 1, 1, 2);

    labels << pathLabel << portLabel;
    tabOrder << path << browser << port << setDefault << test;
    // textEdited reports typing only, not the text that updateData(false) puts in. That is why
    // browse, setDefaultPort and useBundledTools call markModified themselves.
    for (QLineEdit *changed : {path, port})
        connect(changed, &QLineEdit::textEdited, this, &CSettingsDlg::onEditChanged);
    // The lambdas outlive t, which refers to an array local to buildControls, so they capture a
    // copy of the tool and not t itself.
    const Tool tool = t.tool;
    connect(browser, &QPushButton::clicked, this, [this, tool] { browse(tool); });
    connect(setDefault, &QPushButton::clicked, this, [this, tool] { setDefaultPort(tool); });
    connect(test, &QPushButton::clicked, this,
            tool == Tool::Kova ? &CSettingsDlg::testKova : &CSettingsDlg::testPeltrix);
    return group;
}

// "Use bundled tools" at the left; Cancel, Save and OK from left to right at the right, OK the
// default button.
QHBoxLayout *CSettingsDlg::buildButtonRow(QList<QWidget *> &tabOrder)
{
    QPushButton *useBundled =
        makeButton(UseBundledToolsButton, QStringLiteral("Use bundled tools"), this);
    useBundled->setAutoDefault(false);
    useBundled->setEnabled(bundled.found());
    // Both paths go in through one arg call, which fills %1 and %2 in a single pass; with two
    // chained calls a "%2" inside the first path would be replaced as well.
    useBundled->setToolTip(
        bundled.found() ? QStringLiteral("Use the KOVA and PELTRIX that came with Ondrel:\n%1\n%2")
                              .arg(bundled.kovaPath, bundled.peltrixPath)
                        : QStringLiteral("No KOVA and PELTRIX came with this copy of Ondrel."));
    connect(useBundled, &QPushButton::clicked, this, &CSettingsDlg::useBundledTools);

    const CancelSaveOkRow row = makeCancelSaveOkRow(SaveButton, this);
    row.layout->insertWidget(0, useBundled);
    // Kept because Save follows the state of the values: markModified enables it, and initDialog
    // and a completed save disable it.
    saveButton = row.save;
    tabOrder << useBundled << row.cancel << row.save << row.ok;

    connect(row.cancel, &QPushButton::clicked, this, &CSettingsDlg::reject);
    connect(row.save, &QPushButton::clicked, this, &CSettingsDlg::onSave);
    connect(row.ok, &QPushButton::clicked, this, &CSettingsDlg::accept);
    return row.layout;
}

// The order matters: the members are loaded before updateData shows them and before markTested
// records them. The stored settings thus count as tested, and OK without a change asks nothing.
void CSettingsDlg::initDialog()
{
    kovaPath = sessionSettings.kovaPath;
    kovaPort = sessionSettings.kovaPort;
    peltrixPath = sessionSettings.peltrixPath;
    peltrixPort = sessionSettings.peltrixPort;
    updateData(false);
    modified = false;
    markTested();
    // PELTRIX counts as working until one of its tests fails, so decideSave stores its values
    // unless the last test in this showing went wrong.
    peltrixTestPassed = true;
    saveButton->setEnabled(false);
}

// The ports are held to the range from minPort to maxPort. When a value cannot be read,
// updateData(true) returns false and decideSave stops there.
void CSettingsDlg::exchange(DataExchange &dx)
{
    dx.integer(KovaPortEdit, kovaPort, minPort, maxPort);
    dx.text(KovaPathEdit, kovaPath);
    dx.integer(PeltrixPortEdit, peltrixPort, minPort, maxPort);
    dx.text(PeltrixPathEdit, peltrixPath);
}

void CSettingsDlg::markModified()
{
    saveButton->setEnabled(true);
    tested = false;
    modified = true;
}

// Sets the flag and takes a snapshot of all four values, those of both tools, for
// heldValuesWereTested to compare with later. Call it only once the members hold the values meant.
void CSettingsDlg::markTested()
{
    tested = true;
    testedKovaPath = kovaPath;
    testedKovaPort = kovaPort;
    testedPeltrixPath = peltrixPath;
    testedPeltrixPort = peltrixPort;
}

// Catches what the flag alone misses. Say port 5000 is held and 5001 is typed: Test tries 5000 and
// sets tested, then decideSave reads 5001, finds it different from the snapshot and asks after
// all.
bool CSettingsDlg::heldValuesWereTested() const
{
    return kovaPath == testedKovaPath && kovaPort == testedKovaPort &&
           peltrixPath == testedPeltrixPath && peltrixPort == testedPeltrixPort;
}

void CSettingsDlg::onEditChanged()
{
    markModified();
}

// A tool not chosen yet is looked for first where the program's own copy of it is.
QString CSettingsDlg::browseFolder(Tool tool) const
{
    const bool kova = tool == Tool::Kova;
    const QString &bundledPath = kova ? bundled.kovaPath : bundled.peltrixPath;
    // An empty folder is returned when a path is already held or no bundled copy is known, so
    // nothing is suggested to the file dialog in those cases.
    if (!(kova ? kovaPath : peltrixPath).isEmpty() || bundledPath.isEmpty())
        return {};
    return QFileInfo(bundledPath).absolutePath();
}

void CSettingsDlg::browse(Tool tool)
{
    const bool kova = tool == Tool::Kova;
    const QString chosen = Ui::instance().openFileIn(
        this,
        kova ? QStringLiteral("KOVA executable engine (kova.exe)|kova.exe||")
             : QStringLiteral("PELTRIX executable (peltrix.exe)|peltrix.exe||"),
        browseFolder(tool));
    // A reference to the member, so the assignment below changes the dialog's own copy, and
    // updateData(false) then shows it.
    QString &path = kova ? kovaPath : peltrixPath;
    if (!chosen.isEmpty()) {
        path = chosen;
        updateData(false);
    }
    // Also after a cancelled choice, as long as there is a path.
    if (!path.isEmpty())
        markModified();
}

void CSettingsDlg::setDefaultPort(Tool tool)
{
    qint32 &port = tool == Tool::Kova ? kovaPort : peltrixPort;
    // Compared before the assignment, since afterwards the two would be equal. Pressing the button
    // with the default already held leaves Save and the tested flag as they are.
    if (port != SessionSettings::defaultPort)
        markModified();
    port = SessionSettings::defaultPort;
    updateData(false);
}

// Both tools that came with the program, each on the default port. They are tested at once,
// and say nothing when both answer, so that OK then saves them without a question: a
// newcomer needs this button and OK. A tool that does not answer says so as its Test does.
void CSettingsDlg::useBundledTools()
{
    if (!bundled.found())
        return;
    const qint32 port = SessionSettings::defaultPort;
    // Has to come before the tests: markModified clears the flag that a passing KOVA test sets.
    // With modified set and tested true, decideSave stores the values without asking.
    if (kovaPath != bundled.kovaPath || peltrixPath != bundled.peltrixPath || kovaPort != port ||
        peltrixPort != port)
        markModified();
    kovaPath = bundled.kovaPath;
    peltrixPath = bundled.peltrixPath;
    kovaPort = port;
    peltrixPort = port;
    // The edits must show the new values before OK, because decideSave reads them back and
    // compares them with the tested ones.
    updateData(false);
    // Each tool is tested whatever the other's result, so two that do not answer give two
    // messages.
    if (!runKovaTest())
        reportTest(Tool::Kova, false);
    if (!runPeltrixTest())
        reportTest(Tool::Peltrix, false);
}

// Tests the values the members hold, not what the edits show since they were last read.
bool CSettingsDlg::runKovaTest()
{
    const QString version = engineLink.testSettings(kovaPort, kovaPath);
    // An empty version is how a failed test shows. The snapshot is left alone, but with tested
    // cleared decideSave asks again before saving.
    if (version.isEmpty()) {
        tested = false;
        return false;
    }
    markTested();
    // The version goes into the session as soon as the test passes, whether or not the settings
    // are saved afterwards.
    sessionSettings.kovaVersion = version;
    return true;
}

// Leaves the tested flag alone and records its result in peltrixTestPassed. With port 0 and no
// path there is nothing to ask, so version stays empty and the test counts as failed.
bool CSettingsDlg::runPeltrixTest()
{
    QString version;
    if (peltrixPort > 0 || !peltrixPath.isEmpty())
        version = preprocessorLink.testSettings(peltrixPort, peltrixPath);
    peltrixTestPassed = !version.isEmpty();
    if (peltrixTestPassed)
        sessionSettings.peltrixVersion = version;
    return peltrixTestPassed;
}

void CSettingsDlg::testKova()
{
    reportTest(Tool::Kova, runKovaTest());
}

void CSettingsDlg::testPeltrix()
{
    reportTest(Tool::Peltrix, runPeltrixTest());
}

void CSettingsDlg::reportTest(Tool tool, bool passed)
{
    const QString name = tool == Tool::Kova ? QStringLiteral("KOVA") : QStringLiteral("PELTRIX");
    Ui::instance().message(
        this,
        (passed ? QStringLiteral("The performed test has succeeded.\nThe current %1 port number "
                                 "and path are correct.")
                : QStringLiteral("The performed test has failed.\nPlease, change the %1 port "
                                 "number and/or path."))
            .arg(name),
        Caption::settingsTest, passed ? Ui::Icon::Information : Ui::Icon::Error);
}

void CSettingsDlg::onSave()
{
    decideSave(Trigger::SaveButton);
}

// OK and Enter arrive here. decideSave closes the window through QDialog::accept, since calling
// this override again would start the decision over.
void CSettingsDlg::accept()
{
    decideSave(Trigger::Ok);
}

void CSettingsDlg::decideSave(Trigger trigger)
{
    if (!updateData(true))
        return;
    // Only KOVA has to be configured for a save; the PELTRIX values are not checked here.
    if (!SessionSettings::isToolConfigured(kovaPath, kovaPort)) {
        showError(this, QStringLiteral("It is not possible to save settings because not all "
                                       "data have been specified."));
        return;
    }
    // With nothing changed, OK closes without writing the configuration. Save has no such
    // shortcut.
    if (trigger == Trigger::Ok && !modified) {
        if (updateData(true))
            QDialog::accept();
        return;
    }
    // Typed after a passing test, the values just read were never tested.
    if (!heldValuesWereTested())
        tested = false;
    if (!tested) {
        switch (Ui::instance().message(
            this,
            QStringLiteral("You are going to save the new settings without testing them "
                           "first.\nDo you want to test these settings?"),
            Caption::warningQuestion, Ui::Icon::Question, Ui::Buttons::YesNoCancel)) {
        // The user takes the values untested, and markTested lets them past the check below.
        case Ui::Button::No:
            markTested();
            break;
        // testKova decides whether the save goes on, as it sets or clears tested; testPeltrix
        // decides only whether the PELTRIX values are stored with it. Both report their result in
        // a message.
        case Ui::Button::Yes:
            testKova();
            testPeltrix();
            break;
        // Leaves everything pending: the window stays open, with the values still modified and
        // untested.
        case Ui::Button::Cancel:
        case Ui::Button::Ok:
            return;
        }
    }
    // Reached with tested false when the user chose Yes and KOVA did not answer. Nothing is
    // stored, and the window stays open for another try.
    if (!tested)
        return;

    sessionSettings.kovaPath = kovaPath;
    sessionSettings.kovaPort = kovaPort;
    // After a failed PELTRIX test the session keeps its earlier path and port, and writeConfig
    // writes those along with the new KOVA values.
    if (peltrixTestPassed) {
        sessionSettings.peltrixPath = peltrixPath;
        sessionSettings.peltrixPort = peltrixPort;
    }
    sessionSettings.writeConfig();
    saveButton->setEnabled(false);
    // The stored values become the new starting point, so an OK straight after a Save finds
    // modified false and just closes.
    markTested();
    modified = false;

    if (trigger == Trigger::Ok && updateData(true))
        QDialog::accept();
}
