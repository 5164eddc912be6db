#include "session/BundledTools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

QString executableOrEmpty(const QString &path)
{
    const QFileInfo file(path);
    return file.isFile() && file.isExecutable() ? file.absoluteFilePath() : QString();
}

bool isSameFolder(const QString &one, const QString &other)
{
    const QString canonical = QFileInfo(one).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(other).canonicalFilePath();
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
    return findBundledTools(QCoreApplication::applicationDirPath(), thisProgramsLayout());
}
