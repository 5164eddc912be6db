#include "dialogs/CSettingsDlg.h"

#include "platform/Controls.h"
#include "platform/Messages.h"
#include "platform/Ui.h"
#include "session/SessionSettings.h"
#include "toollink/EngineLink.h"
#include "toollink/PreprocessorLink.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CSettingsDlg::CSettingsDlg(QWidget *owner)
    : ExchangeDialog(owner)
{
    setWindowTitle(QStringLiteral("Settings"));
    buildControls();
}

void CSettingsDlg::buildControls()
{
    const ToolControls tools[] = {
        {" KOVA settings ", "KOVA engine path: ", KovaPathEdit, KovaBrowseButton, KovaPortEdit,
         KovaDefaultButton, KovaTestButton, Tool::Kova},
        {"PELTRIX settings ", "PELTRIX path: ", PeltrixPathEdit, PeltrixBrowseButton,
         PeltrixPortEdit, PeltrixDefaultButton, PeltrixTestButton, Tool::Peltrix},
    };
    auto *layout = new QVBoxLayout(this);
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
    for (qsizetype i = 0; i + 1 < tabOrder.size(); ++i)
        setTabOrder(tabOrder.at(i), tabOrder.at(i + 1));
    // 314 x 169 dialog units at the usual base units.
    resize(sizeHint().expandedTo(QSize(471, 275)));
}

// A tool's path with "...", then its port with "Set default" and "Test".
QGroupBox *CSettingsDlg::buildToolGroup(const ToolControls &t, QList<QWidget *> &tabOrder,
                                        QList<QLabel *> &labels)
{
    auto *group = new QGroupBox(QString::fromLatin1(t.title), this);
    auto *grid = new QGridLayout(group);
    grid->setColumnStretch(1, 1);

    QLineEdit *path = makeEdit(t.pathId, group);
    QPushButton *browser = makeButton(t.browseId, QStringLiteral("..."), group);
    browser->setFixedWidth(browser->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 24);
    QLabel *pathLabel = makeRightAlignedLabel(QString::fromLatin1(t.pathLabel), group);
    grid->addWidget(pathLabel, 0, 0);
    grid->addWidget(path, 0, 1);
    grid->addWidget(browser, 0, 2);

    QLineEdit *port = makeEdit(t.portId, group);
    makeDigitsOnly(port);
    port->setFixedWidth(port->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 16);
    QPushButton *setDefault = makeButton(t.defaultId, QStringLiteral("Set default"), group);
    QPushButton *test = makeButton(t.testId, QStringLiteral("Test"), group);
    auto *portRow = new QHBoxLayout;
    portRow->addWidget(port);
    portRow->addWidget(setDefault);
    portRow->addWidget(test);
    portRow->addStretch(1);
    QLabel *portLabel = makeRightAlignedLabel(QStringLiteral("Port number: "), group);
    grid->addWidget(portLabel, 1, 0);
    grid->addLayout(portRow, 1, 1, 1, 2);

    labels << pathLabel << portLabel;
    tabOrder << path << browser << port << setDefault << test;
    for (QLineEdit *changed : {path, port})
        connect(changed, &QLineEdit::textEdited, this, &CSettingsDlg::onEditChanged);
    const Tool tool = t.tool;
    connect(browser, &QPushButton::clicked, this, [this, tool] { browse(tool); });
    connect(setDefault, &QPushButton::clicked, this, [this, tool] { setDefaultPort(tool); });
    connect(test, &QPushButton::clicked, this,
            tool == Tool::Kova ? &CSettingsDlg::testKova : &CSettingsDlg::testPeltrix);
    return group;
}

// Cancel, Save and OK from left to right; OK is the default button.
QHBoxLayout *CSettingsDlg::buildButtonRow(QList<QWidget *> &tabOrder)
{
    const CancelSaveOkRow row = makeCancelSaveOkRow(SaveButton, this);
    saveButton = row.save;
    tabOrder << row.cancel << row.save << row.ok;

    connect(row.cancel, &QPushButton::clicked, this, &CSettingsDlg::reject);
    connect(row.save, &QPushButton::clicked, this, &CSettingsDlg::onSave);
    connect(row.ok, &QPushButton::clicked, this, &CSettingsDlg::accept);
    return row.layout;
}

void CSettingsDlg::initDialog()
{
    kovaPath = sessionSettings.kovaPath;
    kovaPort = sessionSettings.kovaPort;
    peltrixPath = sessionSettings.peltrixPath;
    peltrixPort = sessionSettings.peltrixPort;
    updateData(false);
    modified = false;
    markTested();
    peltrixTestPassed = true;
    saveButton->setEnabled(false);
}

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

void CSettingsDlg::markTested()
{
    tested = true;
    testedKovaPath = kovaPath;
    testedKovaPort = kovaPort;
    testedPeltrixPath = peltrixPath;
    testedPeltrixPort = peltrixPort;
}

bool CSettingsDlg::heldValuesWereTested() const
{
    return kovaPath == testedKovaPath && kovaPort == testedKovaPort &&
           peltrixPath == testedPeltrixPath && peltrixPort == testedPeltrixPort;
}

void CSettingsDlg::onEditChanged()
{
    markModified();
}

void CSettingsDlg::browse(Tool tool)
{
    const bool kova = tool == Tool::Kova;
    const QString chosen = Ui::instance().openFile(
        this, kova ? QStringLiteral("KOVA executable engine (kova.exe)|kova.exe||")
                   : QStringLiteral("PELTRIX executable (peltrix.exe)|peltrix.exe||"));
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
    if (port != SessionSettings::defaultPort)
        markModified();
    port = SessionSettings::defaultPort;
    updateData(false);
}

// Tests the values the members hold, not what the edits show since they were last read.
void CSettingsDlg::testKova()
{
    const QString version = engineLink.testSettings(kovaPort, kovaPath);
    if (version.isEmpty()) {
        tested = false;
        Ui::instance().message(this,
                               QStringLiteral("The performed test has failed.\nPlease, change the "
                                              "KOVA port number and/or path."),
                               Caption::settingsTest, Ui::Icon::Error);
        return;
    }
    markTested();
    sessionSettings.kovaVersion = version;
    Ui::instance().message(this,
                           QStringLiteral("The performed test has succeeded.\nThe current KOVA "
                                          "port number and path are correct."),
                           Caption::settingsTest, Ui::Icon::Information);
}

void CSettingsDlg::testPeltrix()
{
    QString version;
    if (peltrixPort > 0 || !peltrixPath.isEmpty())
        version = preprocessorLink.testSettings(peltrixPort, peltrixPath);
    if (version.isEmpty()) {
        peltrixTestPassed = false;
        Ui::instance().message(this,
                               QStringLiteral("The performed test has failed.\nPlease, change the "
                                              "PELTRIX port number and/or path."),
                               Caption::settingsTest, Ui::Icon::Error);
        return;
    }
    peltrixTestPassed = true;
    sessionSettings.peltrixVersion = version;
    Ui::instance().message(this,
                           QStringLiteral("The performed test has succeeded.\nThe current PELTRIX "
                                          "port number and path are correct."),
                           Caption::settingsTest, Ui::Icon::Information);
}

void CSettingsDlg::onSave()
{
    decideSave(Trigger::SaveButton);
}

void CSettingsDlg::accept()
{
    decideSave(Trigger::Ok);
}

void CSettingsDlg::decideSave(Trigger trigger)
{
    if (!updateData(true))
        return;
    if (!SessionSettings::isToolConfigured(kovaPath, kovaPort)) {
        showError(this, QStringLiteral("It is not possible to save settings because not all "
                                       "data have been specified."));
        return;
    }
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
        case Ui::Button::No:
            markTested();
            break;
        case Ui::Button::Yes:
            testKova();
            testPeltrix();
            break;
        case Ui::Button::Cancel:
        case Ui::Button::Ok:
            return;
        }
    }
    if (!tested)
        return;

    sessionSettings.kovaPath = kovaPath;
    sessionSettings.kovaPort = kovaPort;
    if (peltrixTestPassed) {
        sessionSettings.peltrixPath = peltrixPath;
        sessionSettings.peltrixPort = peltrixPort;
    }
    sessionSettings.writeConfig();
    saveButton->setEnabled(false);
    markTested();
    modified = false;

    if (trigger == Trigger::Ok && updateData(true))
        QDialog::accept();
}
