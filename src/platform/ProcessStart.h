#pragma once

#include <QString>
#include <QStringList>

namespace ProcessStart {

// A file argument as the tools are given it: a name that holds a blank comes enclosed in one
// pair of double quotes, which this removes; any other argument stands as it is.
QString unquotedArgument(const QString &argument);

// The arguments the program receives, each element of the vector as one argument, with the
// quotes around a name that holds a blank removed. The first element, the program's short
// name, is not among them.
QStringList programArguments(const QStringList &argumentVector);

// Starts the program detached, without a shell, every name as its own bytes. An empty or
// missing working directory means the current one. Returns false when the program cannot be
// started; otherwise processId, when given, receives the started program's process id.
bool startDetached(const QString &programPath, const QStringList &argumentVector,
                   const QString &workingDirectory, qint64 *processId = nullptr);

} // namespace ProcessStart
