#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// Where an experiment runs and, on a Slurm cluster, what each unit asks of it. Kept in the
// experiment file as "runOn" ("this machine" or "slurm") and a "slurm" object; empty texts
// leave the cluster's own defaults.
struct SlurmSettings
{
    static constexpr int maxCpusPerUnit = 1024;
    static constexpr int defaultTaskSeconds = 60;
    static constexpr int defaultRetries = 2;
    static constexpr int maxRetries = 100;

    bool runOnCluster = false;
    QString partition;     // sbatch --partition
    QString timeLimit;     // sbatch --time: minutes, [D-]HH:MM[:SS] or MM:SS
    QString memoryPerUnit; // sbatch --mem: a number with K, M, G or T
    int cpusPerUnit = 1;   // sbatch --cpus-per-task
    int maxRunning = 0;    // the array's %M; 0 leaves it to the cluster
    // How long each array task should run: its units are packed to last about that long.
    int taskSeconds = defaultTaskSeconds;
    // Follow-up arrays for the units without a record of success after their task ended.
    int retries = defaultRetries;

    // What is wrong with the values, one sentence each, naming the key.
    QStringList problems() const;
    // The sbatch options of each unit's task.
    QStringList sbatchOptions() const;

    // Reads "runOn" and "slurm" from the experiment's root object; problems name the place.
    static SlurmSettings fromJson(const QJsonObject &root, QStringList &problems);
    void addTo(QJsonObject &root) const;

    static bool isPartitionName(const QString &text);
    static bool isTimeLimit(const QString &text);
    static bool isMemorySize(const QString &text);
    // The seconds a --time text allows; none for an empty text, "infinite" or "unlimited".
    static std::optional<int> timeLimitSeconds(const QString &text);
    // How long a packed task aims to run: taskSeconds, but no more than half the time limit,
    // so that a limit set for one unit still holds for the chunk of units a task runs.
    int packingSeconds() const;

    bool operator==(const SlurmSettings &other) const = default;
};

// Settings given on a command line, over those of the experiment file.
struct SlurmOverrides
{
    std::optional<bool> runOnCluster;
    std::optional<QString> partition;
    std::optional<QString> timeLimit;
    std::optional<QString> memoryPerUnit;
    std::optional<int> cpusPerUnit;
    std::optional<int> maxRunning;
    std::optional<int> taskSeconds;
    std::optional<int> retries;

    SlurmSettings appliedTo(SlurmSettings settings) const;
};
