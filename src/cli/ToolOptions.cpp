#include "cli/ToolOptions.h"

#include "platform/FileIo.h"
#include "session/BundledTools.h"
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
    // Without an option or a configuration that names a tool, the tools installed with the
    // program, as the window's first start finds them.
    const BundledTools bundled = bundledToolsOfThisProgram();
    const auto chosen = [&parser](const QCommandLineOption &option, const QString &configuredPath,
                                  const QString &bundledPath) {
        if (parser.isSet(option))
            return parser.value(option);
        return configuredPath.isEmpty() ? bundledPath : configuredPath;
    };
    ExperimentTools tools;
    tools.kovaPath = chosen(kova, configured.kovaPath, bundled.kovaPath);
    tools.peltrixPath = chosen(peltrix, configured.peltrixPath, bundled.peltrixPath);
    return tools;
}
