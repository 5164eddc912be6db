#pragma once

#include "executors/ExperimentExecutor.h"
#include "experiment/Experiment.h"
#include "experiment/ExperimentFile.h"
#include "experiment/ExperimentFolder.h"
#include "experiment/ExperimentSummary.h"
#include "experiment/ReportFormats.h"
#include "experiment/SlurmSettings.h"
#include "platform/FolderLock.h"

#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <memory>
#include <optional>

class StopSignals;

// The commands of ondrel-experiment. Each returns the program's exit status: 0 when every
// unit succeeded, 1 when some failed or have not run, 2 for bad input, 3 when the cluster
// cannot run the units (a requirement it does not meet, or jobs it refuses); a run stopped by
// a signal gives 128 plus the signal's number, as a shell reports it.
class ExperimentCommand : public QObject
{
    Q_OBJECT

public:
    static constexpr int succeeded = 0;
    static constexpr int someFailed = 1;
    static constexpr int badInput = 2;
    static constexpr int clusterUnusable = 3;

    ExperimentCommand(std::FILE *out, std::FILE *err, QObject *parent = nullptr);

    // Runs the units that have no record of success yet, on this machine or, as the file or
    // the overrides say, on a Slurm cluster; returns when they have ended. Records of units
    // the experiment no longer has are refused, or dropped as removed says. sharedFolder
    // accepts a results folder that other users may change, as the file's key does.
    int run(const QString &file, int jobs, const ExperimentTools &tools,
            const SlurmOverrides &cluster = {},
            ExperimentFolder::Removed removed = ExperimentFolder::Removed::Refuse,
            bool sharedFolder = false);
    int status(const QString &folder);
    // Whether the marks that run and report print are Holm-corrected; unset: as the
    // experiment file says.
    void setHolmCorrection(std::optional<bool> corrected) { holmCorrection = corrected; }
    // With acrossDataFiles, the rank statistics follow the per-data-file tables.
    int report(const QString &folder, const QString &csvFile, const QString &unitsFile,
               bool acrossDataFiles = false,
               ReportFormats::Format format = ReportFormats::Format::Tsv);

private:
    void onUnitEnded(int unit, bool unitSucceeded);
    void onUnitStateChanged(int unit, const QString &state);
    void sayWhyUnitsWait();
    void showProgress();
    void say(std::FILE *stream, const QString &line);
    void sayProblems(const QList<ExperimentFile::Problem> &problems);
    void printTable(const QString &table, bool csvQuoting = false);
    bool openFolder(const QString &folder);
    bool prepareFolder(ExperimentFolder::Removed removed);
    QString folderText() const;
    // The experiment file's name, as the run's lines begin with it.
    QString experimentName() const;
    ExperimentSummary folderSummary() const;
    bool toolsUsable(const ExperimentTools &tools);
    std::unique_ptr<ExperimentExecutor> makeExecutor(const SlurmSettings &slurm, int jobs,
                                                     const ExperimentTools &tools);
    // Names each unit that failed or has not run; the exit status they make.
    int outcome();

    std::FILE *out;
    std::FILE *err;
    bool terminal = false;
    bool barShown = false;
    QMap<int, QString> unitStates; // on a cluster: what each unit is doing
    QString reasonsSaid;           // the pending reasons said last
    bool pendingSaying = false;    // a summary is due once the states of one look have come
    Experiment experiment;
    std::optional<bool> holmCorrection;
    FolderLock folderLock; // held while a run uses the results folder
    QElapsedTimer clock;
    int ended = 0;
    int failed = 0;
    int total = 0;
};
