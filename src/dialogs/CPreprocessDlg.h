#pragma once

#include "platform/ExchangeDialog.h"

#include <QString>

#include <initializer_list>

// The "Data Pre-Processing" window: the user picks a data file, may have PELTRIX describe it,
// chooses how to partition it and confirms with OK, which starts the partition run. The file
// chosen here is not the session's current data file and is kept nowhere. Shown modally by the
// main window's "Pre-process data" command:
//
//     CPreprocessDlg dlg(this);
//     Ui::instance().runModal(&dlg);
class CPreprocessDlg : public ExchangeDialog
{
    Q_OBJECT

public:
    enum ControlId {
        BrowseButton = 1008,
        SourceFileEdit = 1091,
        InformationButton = 1092,
        KFoldRadio = 1093,
        LeaveOneOutRadio = 1094,
        SplitRadio = 1095,
        TrainingRateEdit = 1096,
        FoldsEdit = 1097,
        FewerFoldsButton = 1098,
        MoreFoldsButton = 1099,
        FoldsLabel = 1100,
        TrainingRateLabel = 1101,
        OkButton = 1,
        CancelButton = 2,
    };

    enum PartitionMethod { NoMethod = 0, KFold = 1, LeaveOneOut = 2, Split = 3 };

    explicit CPreprocessDlg(QWidget *owner = nullptr);

    // Whether the name will do as a data file: it contains ".dat" anywhere, in any case.
    static bool isDataFileName(const QString &name);

    // Reads the fields and closes, then runs the chosen partition on the data file. The run's
    // failure is told once more, in a box of this dialog's own.
    void accept() override;

    QString sourceFile;
    qint32 folds = 0;
    float trainingRate = 0;
    int partitionMethod = NoMethod;

protected:
    void exchange(DataExchange &dx) override;
    // Each showing starts from 10 folds, a training rate of 0.7 and no method chosen.
    void initDialog() override;

private:
    void buildControls();
    void enableControls(std::initializer_list<int> ids, bool enabled);

    void browse();
    void describeData();
    void chooseMethod(PartitionMethod method);
    void fewerFolds();
    void moreFolds();
    void onTrainingRateEdited();
    bool runPartition(const QString &base);
};
