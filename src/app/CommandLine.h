#pragma once

#include <QStringList>

// What the program's arguments ask for. Qt's own window-system options (-platform, -style,
// ...) are accepted and left to the application object.
struct CommandLine
{
    enum class Action { Run, ShowHelp, ShowVersion, BadUsage };

    Action action = Action::Run;
    // --open FILE: the file becomes the current data file, as Open data file makes it.
    QString dataFile;
    // A bare file argument: its text is shown in the output view.
    QString documentFile;
    // For BadUsage: what was wrong, in one line.
    QString error;
};

// The program's name and version, as --version and the standard messages give them.
void nameTheProgram();

// arguments as the program received them, its own name first.
CommandLine parseCommandLine(const QStringList &arguments);
// The text that --help prints; needs the application object for the program's name.
QString commandLineHelp();
// The text that --version prints.
QString commandLineVersion();
