/*
 * Starts external programs as child processes, waits for them, and turns what they leave behind
 * into numbers and table text. A benchmark calls startSink once and hands the port to the programs
 * it starts through run, then passes their output files through readAll to readAccuracy and
 * countRules. Times are differences between two calls of now or childProcessorSeconds, and
 * medianAndRange formats the samples. The shared state is the process's own: its working
 * directory, its children's accumulated usage and the detached listener threads.
 */
#include "ToolBench.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <netinet/in.h>
#include <spawn.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace fs = std::filesystem;

namespace toolbench {

namespace {

double seconds(const timeval &t)
{
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

} // namespace

int startSink()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname below reads back which one.
    address.sin_port = 0;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(fd, 16) != 0)
        return -1;
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    std::thread([fd] {
        for (;;) {
            const int connection = ::accept(fd, nullptr, nullptr);
            if (connection < 0)
                continue;
            // Each connection is drained on its own thread, so one that stays open does not hold
            // up the next.
            std::thread([connection] {
                char buffer[4096];
                while (::recv(connection, buffer, sizeof buffer, 0) > 0) {
                }
                ::close(connection);
            }).detach();
        }
    }).detach();
    return ntohs(address.sin_port);
}

int run(const std::vector<std::string> &arguments, const fs::path &directory, Usage *usage)
{
    std::vector<char *> argv;
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const fs::path previous = fs::current_path();
    // The child inherits the working directory, which belongs to the whole process, so it is
    // switched just for the spawn and restored before the result is checked. A relative argv[0] is
    // looked up in the new directory.
    fs::current_path(directory);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    fs::current_path(previous);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return -1;
    int status = 0;
    rusage used{};
    ::wait4(pid, &status, 0, &used);
    if (usage) {
        usage->processorSeconds = seconds(used.ru_utime) + seconds(used.ru_stime);
        usage->peakMegabytes = double(used.ru_maxrss) / 1024; // kilobytes on Linux
    }
    // A child ended by a signal has no exit code and gives -1, like a failed start.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string readAll(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool readAccuracy(const std::string &report, int &correct, int &total)
{
    const std::size_t at = report.find("Accuracy for ");
    if (at == std::string::npos)
        return false;
    const std::size_t open = report.find("% (", at);
    return open != std::string::npos &&
           std::sscanf(report.c_str() + open, "%% (%d of %d objects)", &correct, &total) == 2;
}

void countRules(const std::string &rules, int &ruleCount, int &literals)
{
    std::istringstream lines(rules);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t at = line.find(":-");
        if (line.empty() || line[0] == '%' || at == std::string::npos)
            continue;
        ++ruleCount;
        const std::string body = line.substr(at + 2);
        // A body of "true." without any "=." is a rule with no conditions: it counts as a rule but
        // adds no literals.
        if (body.find("true.") != std::string::npos && body.find("=.") == std::string::npos)
            continue;
        literals += 1;
        // One literal plus one per separator: "x=.a, y=.b." gives 2.
        for (std::size_t p = body.find(", "); p != std::string::npos; p = body.find(", ", p + 2))
            ++literals;
    }
}

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double secondsSince(double started)
{
    return now() - started;
}

double childProcessorSeconds()
{
    // Covers only children already waited for, which run does before it returns.
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::string medianAndRange(std::vector<double> values)
{
    if (values.empty())
        return "-";
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // An even count averages the two middle values: 1, 2, 3, 4 gives "2.50 (1.00-4.00)".
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    char text[64];
    std::snprintf(text, sizeof text, "%.2f (%.2f-%.2f)", median, values.front(), values.back());
    return text;
}

} // namespace toolbench
