#pragma once

#include "experiment/SlurmSettings.h"

#include <QList>
#include <QWidget>

class DataExchange;
class QComboBox;

// The "Run on" row of a set-up: this machine or the Slurm cluster and, for the cluster, what
// each unit asks of it. The cluster's fields can be edited only while the cluster is chosen,
// and none of the row while it is not editable (a run lasts).
class RunOnSettingsWidget : public QWidget
{
    Q_OBJECT

public:
    enum ControlId {
        RunOnCombo = 1327,
        PartitionEdit = 1328,
        TimeLimitEdit = 1329,
        MemoryEdit = 1330,
        MaxRunningEdit = 1331,
    };

    // The largest "At most at once" the row reads.
    static constexpr qint32 maxRunningLimit = 1'024'000;

    explicit RunOnSettingsWidget(QWidget *parent);

    // The row's part of its window's exchange: the settings into the controls, or back from
    // them with the texts trimmed. What the row has no control for is left as it is.
    void exchange(DataExchange &dx, SlurmSettings &settings);
    void setEditable(bool canEdit);

private:
    void showClusterFields();

    QComboBox *runOn = nullptr;
    QList<QWidget *> clusterFields;
    bool editable = true;
};
