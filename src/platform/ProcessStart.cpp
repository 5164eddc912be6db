#include "platform/ProcessStart.h"

#include "platform/FileSystem.h"
#include "platform/NativeCommand.h"

namespace ProcessStart {

QString unquotedArgument(const QString &argument)
{
    const QLatin1Char quote('"');
    const bool quoted = argument.contains(QLatin1Char(' ')) && argument.size() >= 2 &&
                        argument.startsWith(quote) && argument.endsWith(quote);
    return quoted ? argument.mid(1, argument.size() - 2) : argument;
}

QStringList programArguments(const QStringList &argumentVector)
{
    QStringList arguments;
    for (qsizetype i = 1; i < argumentVector.size(); ++i)
        arguments << unquotedArgument(argumentVector.at(i));
    return arguments;
}

bool startDetached(const QString &programPath, const QStringList &argumentVector,
                   const QString &workingDirectory, qint64 *processId)
{
    if (programPath.isEmpty())
        return false;
    // An absolute path: a bare name is never looked up on the search path, and a relative one
    // means the same file whatever directory the program starts in.
    const QString directory =
        FileSystem::isDirectory(workingDirectory) ? workingDirectory : QString();
    const NativeCommand command(FileSystem::absoluteName(programPath),
                                programArguments(argumentVector), directory);
    return command.startDetached(processId);
}

} // namespace ProcessStart
