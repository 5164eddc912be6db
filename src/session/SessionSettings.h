#pragma once

#include <QByteArray>
#include <QString>

// Everything the commands share: where the tools are, the open files, the result names of
// the last task, the tools' version texts and the start directory. An empty string means unset.
class SessionSettings
{
public:
    static constexpr int defaultPort = 2702;

    SessionSettings() = default;
    virtual ~SessionSettings() = default;
    SessionSettings(const SessionSettings &) = default;
    SessionSettings &operator=(const SessionSettings &) = default;

    // startDirectory + "//ondrel.cfg"
    QString configFileName() const;

    void readConfig();
    void parseConfig(const QByteArray &text);
    void writeConfig() const;
    QByteArray configText() const;

    // The name cut at its last "." and quoted when it contains a blank.
    static QString toolFileArgument(const QString &name);
    // The name cut at its last ".", or the whole name when it has none.
    static QString fileStem(const QString &name);

    // A tool counts as configured when its path is set and its port is at least 1.
    static bool isToolConfigured(const QString &path, qint32 port);
    bool kovaConfigured() const { return isToolConfigured(kovaPath, kovaPort); }
    bool peltrixConfigured() const { return isToolConfigured(peltrixPath, peltrixPort); }

    void makeTrainingReportName();
    void makeTrainingRuleName();
    void makeTestingReportName();

    QString trainingRuleName;
    QString kovaVersion;
    QString peltrixVersion;
    QString testingReportName;
    QString trainingReportName;
    QString startDirectory;
    QString ruleFile;
    QString dataFile;
    qint32 kovaPort = defaultPort;
    qint32 peltrixPort = 0;
    QString kovaPath;
    QString peltrixPath;
};

// The program's one session, defined with the other global objects.
extern SessionSettings sessionSettings;
