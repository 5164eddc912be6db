#include "cli/ToolOptions.h"

#include "platform/FileIo.h"
#include "session/SessionSettings.h"

#include <QCommandLineParser>
#include <QDir>

ExperimentTools toolsFrom(const QCommandLineParser &parser, const QCommandLineOption &kova,
                          const QCommandLineOption &peltrix)
{
    SessionSettings configured;
    const FileIo::ReadResult config =
        FileIo::readWholeFile(QDir::current().filePath(QStringLiteral("ondrel.cfg")));
    if (config.status == FileIo::ReadStatus::Ok)
        configured.parseConfig(config.data);
    ExperimentTools tools;
    tools.kovaPath = parser.isSet(kova) ? parser.value(kova) : configured.kovaPath;
    tools.peltrixPath = parser.isSet(peltrix) ? parser.value(peltrix) : configured.peltrixPath;
    return tools;
}
