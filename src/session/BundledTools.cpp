/*
 * Finds the two tools for a program folder. bundledToolsOfThisProgram passes in the running
 * program's folder and the paths compiled in as macros; findBundledTools then picks the build's
 * tools or the installed ones. The folder alone decides, so a tool missing from the build tree is
 * left empty and not sought in the installed folder.
 */
#include "session/BundledTools.h"

#include "platform/FileSystem.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString executableOrEmpty(const QString &path)
{
    return FileSystem::isExecutableFile(path) ? FileSystem::absoluteName(path) : QString();
}

bool isSameFolder(const QString &one, const QString &other)
{
    const QString canonical = FileSystem::canonicalName(one);
    // Two names that both come back empty would otherwise compare equal and pass for one folder.
    return !canonical.isEmpty() && canonical == FileSystem::canonicalName(other);
}

} // namespace

BundledTools findBundledTools(const QString &programFolder, const BundledToolLayout &layout)
{
    if (!layout.buildProgramFolder.isEmpty() &&
        isSameFolder(programFolder, layout.buildProgramFolder))
        return {executableOrEmpty(layout.buildKovaPath),
                executableOrEmpty(layout.buildPeltrixPath)};
    if (layout.installedToolsFromProgram.isEmpty())
        return {};
    // From /usr/bin, ../lib/ondrel/tools leads to /usr/lib/ondrel/tools.
    const QDir tools(
        QDir::cleanPath(QDir(programFolder).filePath(layout.installedToolsFromProgram)));
    return {executableOrEmpty(tools.filePath(QStringLiteral("kova.exe"))),
            executableOrEmpty(tools.filePath(QStringLiteral("peltrix.exe")))};
}

BundledToolLayout thisProgramsLayout()
{
    return {QStringLiteral(ONDREL_INSTALLED_TOOLS_FROM_PROGRAM),
            QStringLiteral(ONDREL_BUILD_PROGRAM_FOLDER), QStringLiteral(ONDREL_BUILD_KOVA_PATH),
            QStringLiteral(ONDREL_BUILD_PELTRIX_PATH)};
}

BundledTools bundledToolsOfThisProgram()
{
    // The program's own file as the system names it: Qt's name for it would lose a byte that
    // is not UTF-8.
    const QString program = FileSystem::canonicalName(QStringLiteral("/proc/self/exe"));
    return findBundledTools(QFileInfo(program).path(), thisProgramsLayout());
}
