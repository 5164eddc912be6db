#include "toollink/PreprocessorLink.h"

#include "session/SessionSettings.h"

PreprocessorLink::PreprocessorLink()
    : ToolLink(
          {QStringLiteral("peltrix.exe"), QStringLiteral("peltrix"), QStringLiteral("PELTRIX")},
          &SessionSettings::peltrixPort, &SessionSettings::peltrixPath)
{}

void PreprocessorLink::queryVersion()
{
    sessionSettings.peltrixVersion = configuredVersion();
}

void PreprocessorLink::showInformation(QObject *owner)
{
    showOutput(QStringLiteral("info"), owner);
}

void PreprocessorLink::showHelp(QObject *owner)
{
    showOutput(QStringLiteral("help"), owner);
}
