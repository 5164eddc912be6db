#pragma once

#include <QString>

// The stand-in tools that come with the program, so that a first start can point the Settings
// dialog at them. An installed program finds them in a folder below its prefix; a program run
// from its build tree finds the ones built beside it.
struct BundledTools
{
    QString kovaPath;
    QString peltrixPath;

    bool found() const { return !kovaPath.isEmpty() && !peltrixPath.isEmpty(); }
};

// Where the tools stand relative to the program, as the build and the installation put them.
struct BundledToolLayout
{
    // From the installed program's folder to the tools' folder, e.g. "../lib/ondrel/tools".
    QString installedToolsFromProgram;
    // The program's folder in the build tree, and the tools as the build made them.
    QString buildProgramFolder;
    QString buildKovaPath;
    QString buildPeltrixPath;
};

// The tools beside the program in programFolder: the build's own when programFolder is the
// build tree's program folder, otherwise kova.exe and peltrix.exe in the installed tools'
// folder. A tool that is not there as an executable file is left empty.
BundledTools findBundledTools(const QString &programFolder, const BundledToolLayout &layout);

// The layout this program was built with.
BundledToolLayout thisProgramsLayout();
// The tools beside the running program.
BundledTools bundledToolsOfThisProgram();
