#include "platform/NativeCommand.h"

#include "platform/FileName.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// What a child tells its parent through the start-up pipe.
struct StartReport
{
    enum Kind : int { ProcessId, ExecFailed } kind;
    qint64 value;
};

void report(int fd, StartReport::Kind kind, qint64 value)
{
    const StartReport message = {kind, value};
    while (::write(fd, &message, sizeof message) < 0 && errno == EINTR) {
    }
}

} // namespace

NativeCommand::NativeCommand(const QString &programPath, const QStringList &arguments,
                             const QString &workingDirectory)
    : program(FileName::toNative(programPath))
    , directory(FileName::toNative(workingDirectory))
    , qtNamesTheSameFile(FileName::isNamedAlikeByQt(programPath))
{
    argumentBytes << program;
    for (const QString &argument : arguments)
        argumentBytes << FileName::toNative(argument);
    for (QByteArray &bytes : argumentBytes)
        argv.push_back(bytes.data());
    argv.push_back(nullptr);
}

void NativeCommand::execute() const
{
    if (!directory.isEmpty() && ::chdir(directory.constData()) != 0) {
        // Started where this program stands, as when the tool's directory cannot be entered.
    }
    ::execve(program.constData(), argv.data(), environ);
}

void NativeCommand::executeInChild() const
{
    execute();
    if (!qtNamesTheSameFile)
        ::_exit(127);
}

bool NativeCommand::startDetached(qint64 *processId) const
{
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0)
        return false;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return false;
    }
    if (child == 0) {
        ::close(channel[0]);
        // A session of its own: the tool is not ended with the terminal this program runs in.
        ::setsid();
        const pid_t tool = ::fork();
        if (tool == 0) {
            ::signal(SIGPIPE, SIG_DFL);
            execute();
            report(channel[1], StartReport::ExecFailed, errno);
            ::_exit(127);
        }
        report(channel[1], StartReport::ProcessId, tool);
        ::_exit(0);
    }
    ::close(channel[1]);
    qint64 toolId = -1;
    bool started = true;
    StartReport message = {};
    // The pipe closes once the tool has started its program (or failed to) and the middle
    // process has ended.
    for (;;) {
        const ssize_t got = ::read(channel[0], &message, sizeof message);
        if (got < 0 && errno == EINTR)
            continue;
        if (got != ssize_t(sizeof message))
            break;
        if (message.kind == StartReport::ProcessId)
            toolId = message.value;
        else
            started = false;
    }
    ::close(channel[0]);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    if (!started || toolId <= 0)
        return false;
    if (processId)
        *processId = toolId;
    return true;
}
