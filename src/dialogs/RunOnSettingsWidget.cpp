#include "dialogs/RunOnSettingsWidget.h"

#include "platform/Controls.h"
#include "platform/DataExchange.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include <tuple>

namespace {

constexpr int thisMachine = 0;
constexpr int slurmCluster = 1;

} // namespace

RunOnSettingsWidget::RunOnSettingsWidget(QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    runOn = makeControl<QComboBox>(RunOnCombo, this);
    runOn->addItems({tr("this machine"), tr("Slurm cluster")});
    runOn->setToolTip(tr("Run the units here, or submit them to a Slurm cluster as one job "
                         "array (the folder and the tools must be on storage the nodes share)"));
    connect(runOn, &QComboBox::currentIndexChanged, this, &RunOnSettingsWidget::showClusterFields);
    row->addWidget(new QLabel(tr("Run on: "), this));
    row->addWidget(runOn);
    for (const auto &[id, label, tip] :
         {std::tuple{int(PartitionEdit), tr("Partition: "), tr("Empty: the cluster's default")},
          std::tuple{int(TimeLimitEdit), tr("Time per task: "),
                     tr("Each array task's limit, as sbatch --time takes it: minutes, HH:MM:SS "
                        "or D-HH:MM (a task runs a chunk of units lasting at most half of it)")},
          std::tuple{int(MemoryEdit), tr("Memory per unit: "), tr("Such as 500M or 2G")},
          std::tuple{int(MaxRunningEdit), tr("At most at once: "),
                     tr("0: as the cluster allows")}}) {
        QLineEdit *edit = makeEdit(id, this);
        edit->setToolTip(tip);
        if (id == MaxRunningEdit)
            makeDigitsOnly(edit);
        QLabel *caption = makeRightAlignedLabel(label, this);
        row->addWidget(caption);
        row->addWidget(edit, 1);
        clusterFields << caption << edit;
    }
    showClusterFields();
}

void RunOnSettingsWidget::exchange(DataExchange &dx, SlurmSettings &settings)
{
    int where = settings.runOnCluster ? slurmCluster : thisMachine;
    dx.comboIndex(RunOnCombo, where);
    dx.text(PartitionEdit, settings.partition);
    dx.text(TimeLimitEdit, settings.timeLimit);
    dx.text(MemoryEdit, settings.memoryPerUnit);
    dx.integer(MaxRunningEdit, settings.maxRunning, 0, maxRunningLimit);
    if (!dx.fromControls()) {
        // The push does not signal the choice's change.
        showClusterFields();
        return;
    }
    settings.runOnCluster = where == slurmCluster;
    for (QString *text : {&settings.partition, &settings.timeLimit, &settings.memoryPerUnit})
        *text = text->trimmed();
}

void RunOnSettingsWidget::setEditable(bool canEdit)
{
    editable = canEdit;
    runOn->setEnabled(editable);
    showClusterFields();
}

void RunOnSettingsWidget::showClusterFields()
{
    for (QWidget *field : std::as_const(clusterFields))
        field->setEnabled(editable && runOn->currentIndex() == slurmCluster);
}
