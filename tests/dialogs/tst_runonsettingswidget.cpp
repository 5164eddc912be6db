#include "dialogs/RunOnSettingsWidget.h"
#include "platform/DataExchange.h"
#include "platform/ExchangeDialog.h"
#include "support/ScriptedUi.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

using Id = RunOnSettingsWidget::ControlId;

namespace {

// The row in a dialog of its own, exchanging one SlurmSettings.
class RunOnDialog : public ExchangeDialog
{
public:
    RunOnDialog()
        : row(new RunOnSettingsWidget(this))
    {
        (new QVBoxLayout(this))->addWidget(row);
    }

    RunOnSettingsWidget *row;
    SlurmSettings settings;

protected:
    void exchange(DataExchange &dx) override { row->exchange(dx, settings); }
};

QLineEdit *edit(const QWidget &dialog, int id)
{
    return findControl<QLineEdit>(&dialog, id);
}

QComboBox *runOn(const QWidget &dialog)
{
    return findControl<QComboBox>(&dialog, Id::RunOnCombo);
}

// Whether each of the cluster's fields is enabled.
QList<bool> clusterFields(const QWidget &dialog)
{
    QList<bool> enabled;
    for (int id : {Id::PartitionEdit, Id::TimeLimitEdit, Id::MemoryEdit, Id::MaxRunningEdit})
        enabled << edit(dialog, id)->isEnabled();
    return enabled;
}

const QList<bool> allEnabled(4, true);
const QList<bool> noneEnabled(4, false);

} // namespace

class TestRunOnSettingsWidget : public QObject
{
    Q_OBJECT

private slots:
    void clusterFieldsFollowTheChoiceAndTheRun();
    void settingsGoIntoTheFieldsAndComeBackTrimmed();
    void badCountIsRefusedWithTheStandardText();
};

void TestRunOnSettingsWidget::clusterFieldsFollowTheChoiceAndTheRun()
{
    RunOnDialog dlg;
    dlg.show();
    QCOMPARE(runOn(dlg)->currentText(), QStringLiteral("this machine"));
    QCOMPARE(clusterFields(dlg), noneEnabled);
    runOn(dlg)->setCurrentIndex(1);
    QCOMPARE(clusterFields(dlg), allEnabled);

    // While a run lasts nothing can be changed; afterwards the choice decides again.
    dlg.row->setEditable(false);
    QVERIFY(!runOn(dlg)->isEnabled());
    QCOMPARE(clusterFields(dlg), noneEnabled);
    dlg.row->setEditable(true);
    QVERIFY(runOn(dlg)->isEnabled());
    QCOMPARE(clusterFields(dlg), allEnabled);
    dlg.row->setEditable(false);
    runOn(dlg)->setCurrentIndex(0);
    dlg.row->setEditable(true);
    QCOMPARE(clusterFields(dlg), noneEnabled);
}

void TestRunOnSettingsWidget::settingsGoIntoTheFieldsAndComeBackTrimmed()
{
    RunOnDialog dlg;
    dlg.settings.runOnCluster = true;
    dlg.settings.partition = QStringLiteral("short");
    dlg.settings.timeLimit = QStringLiteral("0:30:00");
    dlg.settings.memoryPerUnit = QStringLiteral("300M");
    dlg.settings.cpusPerUnit = 4;
    dlg.settings.maxRunning = 7;
    dlg.show();
    QCOMPARE(runOn(dlg)->currentText(), QStringLiteral("Slurm cluster"));
    QCOMPARE(clusterFields(dlg), allEnabled);
    QCOMPARE(edit(dlg, Id::PartitionEdit)->text(), QStringLiteral("short"));
    QCOMPARE(edit(dlg, Id::TimeLimitEdit)->text(), QStringLiteral("0:30:00"));
    QCOMPARE(edit(dlg, Id::MemoryEdit)->text(), QStringLiteral("300M"));
    QCOMPARE(edit(dlg, Id::MaxRunningEdit)->text(), QStringLiteral("7"));

    edit(dlg, Id::PartitionEdit)->setText(QStringLiteral("  long "));
    edit(dlg, Id::MemoryEdit)->setText(QStringLiteral(" 1G"));
    edit(dlg, Id::MaxRunningEdit)->setText(QStringLiteral("0"));
    runOn(dlg)->setCurrentIndex(0);
    QVERIFY(dlg.updateData(true));
    SlurmSettings expected;
    expected.partition = QStringLiteral("long");
    expected.timeLimit = QStringLiteral("0:30:00");
    expected.memoryPerUnit = QStringLiteral("1G");
    expected.cpusPerUnit = 4; // no field of the row: kept as the file gave it
    QCOMPARE(dlg.settings, expected);
}

void TestRunOnSettingsWidget::badCountIsRefusedWithTheStandardText()
{
    ScriptedUi ui;
    RunOnDialog dlg;
    dlg.show();
    edit(dlg, Id::MaxRunningEdit)->setText(QStringLiteral("1024001"));
    QVERIFY(!dlg.updateData(true));
    QCOMPARE(ui.texts(),
             QStringList(QStringLiteral("Please enter an integer between 0 and 1024000.")));
}

QTEST_MAIN(TestRunOnSettingsWidget)
#include "tst_runonsettingswidget.moc"
