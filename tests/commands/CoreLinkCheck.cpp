// Built by the core preset only: a program made of the layers below the windows, linked with
// Qt Core and Qt Network alone. It is built, never run.
#include "commands/SessionCommands.h"
#include "session/SessionSettings.h"
#include "toollink/EngineLink.h"
#include "toollink/PreprocessorLink.h"
#include "toollink/TaskMonitor.h"

SessionSettings sessionSettings;
TaskMonitor taskMonitor;
EngineLink engineLink;
PreprocessorLink preprocessorLink;

int main(int argc, char *argv[])
{
    if (argc > 1 && argv[1] == QByteArrayLiteral("--run")) {
        SessionCommands::useDataFile(QString::fromLocal8Bit(argv[0]));
        SessionCommands::runTask(SessionCommands::Task::Learning,
                                 SessionCommands::TaskOrigin::Command, nullptr);
        preprocessorLink.showHelp(nullptr);
        return engineLink.testSettings(2702, QString()).isEmpty() ? 1 : 0;
    }
    return 0;
}
