#pragma once

#include <QString>
#include <QStringList>

namespace ProcessStart {

// The arguments a program receives when the vector is joined with single blanks into one
// command line and split again: a quoted element arrives as one argument without its quotes.
// The first element, the program's short name, is not among them.
QStringList commandLineArguments(const QStringList &argumentVector);

// Starts the program detached, without a shell. An empty or missing working directory means
// the current one. Returns false when the program cannot be started.
bool startDetached(const QString &programPath, const QStringList &argumentVector,
                   const QString &workingDirectory);

} // namespace ProcessStart
