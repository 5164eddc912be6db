#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

// A program to start, with its arguments and working directory as the system's bytes, so that
// a name holding a byte that is not UTF-8 reaches the program unchanged (QProcess would encode
// each argument as UTF-8). No shell is involved.
class NativeCommand
{
public:
    // The program's own name is its first argument, as QProcess gives it. An empty working
    // directory means the current one.
    NativeCommand(const QString &programPath, const QStringList &arguments,
                  const QString &workingDirectory);
    NativeCommand(const NativeCommand &) = delete;
    NativeCommand &operator=(const NativeCommand &) = delete;

    // Starts the program detached: its parent is not this process, so it is never left as a
    // zombie. False when it could not be started; otherwise processId receives its id.
    bool startDetached(qint64 *processId) const;

    // For a child process made by QProcess: changes to the working directory (staying where
    // it is when that fails) and replaces the process with the program. When that fails and
    // QProcess, which tries the program next, would name another file, the child exits with
    // status 127 instead. Safe between fork and exec: nothing is allocated.
    void executeInChild() const;

private:
    // Changes directory and executes; returns only when the program could not be started.
    void execute() const;

    QByteArray program;
    QByteArray directory;
    QList<QByteArray> argumentBytes;
    std::vector<char *> argv;
    bool qtNamesTheSameFile = true;
};
