#include "platform/ProcessStart.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace ProcessStart {

QStringList commandLineArguments(const QStringList &argumentVector)
{
    QStringList arguments = QProcess::splitCommand(argumentVector.join(QLatin1Char(' ')));
    if (!arguments.isEmpty())
        arguments.removeFirst();
    return arguments;
}

bool startDetached(const QString &programPath, const QStringList &argumentVector,
                   const QString &workingDirectory)
{
    if (programPath.isEmpty())
        return false;
    // An absolute path: a bare name is never looked up on the search path, and a relative one
    // means the same file whatever directory the program starts in.
    const QString program = QFileInfo(programPath).absoluteFilePath();
    const QString directory = !workingDirectory.isEmpty() && QDir(workingDirectory).exists()
                                  ? workingDirectory
                                  : QDir::currentPath();
    return QProcess::startDetached(program, commandLineArguments(argumentVector), directory);
}

} // namespace ProcessStart
