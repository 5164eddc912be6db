// 10-fold cross-validation of the stand-in tools on the sample data: PELTRIX makes the folds,
// KOVA learns from each training file and recognises its testing file. Prints, per data set,
// the mean accuracy over the folds, the rules' literals and the time taken.
//
// usage: tools_crossval [--folds K] [--kova PATH] [--peltrix PATH] [--keep] [DATA.dat ...]
// --keep leaves the folds, rules and reports in the working directory for a look.
#include <arpa/inet.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <netinet/in.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace fs = std::filesystem;

namespace {

// Accepts the tools' connections and drops their text: the figures come from the files.
int startSink(int &port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(fd, 16) != 0)
        return -1;
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    port = ntohs(address.sin_port);
    std::thread([fd] {
        for (;;) {
            const int connection = ::accept(fd, nullptr, nullptr);
            if (connection < 0)
                continue;
            std::thread([connection] {
                char buffer[4096];
                while (::recv(connection, buffer, sizeof buffer, 0) > 0) {
                }
                ::close(connection);
            }).detach();
        }
    }).detach();
    return fd;
}

int run(const std::vector<std::string> &arguments, const fs::path &directory)
{
    std::vector<char *> argv;
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const fs::path previous = fs::current_path();
    fs::current_path(directory);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    fs::current_path(previous);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string readAll(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// "Accuracy for d(X): 93.10 % (27 of 29 objects)" -> correct and total of the first such line.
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
        if (body.find("true.") != std::string::npos && body.find("=.") == std::string::npos)
            continue;
        literals += 1;
        for (std::size_t p = body.find(", "); p != std::string::npos; p = body.find(", ", p + 2))
            ++literals;
    }
}

} // namespace

int main(int argc, char **argv)
{
    int folds = 10;
    bool keep = false;
    std::string kova = ONDREL_KOVA_PATH;
    std::string peltrix = ONDREL_PELTRIX_PATH;
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--folds" && i + 1 < argc)
            folds = std::atoi(argv[++i]);
        else if (argument == "--kova" && i + 1 < argc)
            kova = argv[++i];
        else if (argument == "--peltrix" && i + 1 < argc)
            peltrix = argv[++i];
        else if (argument == "--keep")
            keep = true;
        else
            files.emplace_back(argument);
    }
    if (files.empty()) {
        for (const char *name :
             {"weather.dat", "weather-numeric.dat", "contact-lenses.dat", "vote.dat",
              "breast-cancer.dat", "soybean.dat", "iris.dat", "trains.dat"})
            if (fs::exists(fs::path(ONDREL_EXAMPLES_DIR) / name))
                files.push_back(fs::path(ONDREL_EXAMPLES_DIR) / name);
    }
    int port = 0;
    if (startSink(port) < 0) {
        std::cerr << "cannot listen on 127.0.0.1" << std::endl;
        return 1;
    }
    char pattern[] = "/tmp/ondrel-crossval-XXXXXX";
    if (!::mkdtemp(pattern)) {
        std::cerr << "cannot make a working directory" << std::endl;
        return 1;
    }
    const fs::path work = pattern;
    const std::string portText = std::to_string(port);

    std::printf("%d-fold cross-validation, KOVA %s, PELTRIX %s\n", folds, kova.c_str(),
                peltrix.c_str());
    std::printf("%-20s %7s %9s %7s %7s %9s %9s %8s\n", "data set", "objects", "accuracy", "sd",
                "rules", "literals", "lit.total", "time s");
    const auto allStarted = std::chrono::steady_clock::now();
    int failures = 0;
    for (const fs::path &file : files) {
        const std::string stem = file.stem().string();
        fs::copy_file(file, work / file.filename(), fs::copy_options::overwrite_existing);
        const auto started = std::chrono::steady_clock::now();
        if (run({peltrix, "server", portText, stem, "kfold", std::to_string(folds)}, work) != 0) {
            std::printf("%-20s PELTRIX failed\n", stem.c_str());
            ++failures;
            continue;
        }
        std::vector<double> accuracies;
        int correct = 0, total = 0, rules = 0, literals = 0;
        bool failed = false;
        for (int fold = 1; fold <= folds; ++fold) {
            const std::string train = stem + "_fold" + std::to_string(fold) + "_train";
            const std::string test = stem + "_fold" + std::to_string(fold) + "_test";
            const int learned = run({kova, "server", portText, "learn", train}, work);
            const int recognised =
                learned == 0 ? run({kova, "server", portText, "recognum", test, train}, work) : -1;
            if (learned != 0 || recognised != 0) {
                std::fprintf(stderr, "%s: KOVA exit codes %d and %d\n", train.c_str(), learned,
                             recognised);
                failed = true;
                break;
            }
            int c = 0, t = 0;
            if (!readAccuracy(readAll(work / (test + ".rec")), c, t) || t == 0) {
                failed = true;
                break;
            }
            correct += c;
            total += t;
            accuracies.push_back(100.0 * c / t);
            countRules(readAll(work / (train + ".rul")), rules, literals);
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (failed) {
            std::printf("%-20s KOVA failed\n", stem.c_str());
            ++failures;
            continue;
        }
        double mean = 0;
        for (double a : accuracies)
            mean += a;
        mean /= double(accuracies.size());
        double variance = 0;
        for (double a : accuracies)
            variance += (a - mean) * (a - mean);
        const double sd = std::sqrt(variance / double(accuracies.size()));
        std::printf("%-20s %7d %8.2f%% %7.2f %7.1f %9.1f %9d %8.2f\n", stem.c_str(), total, mean,
                    sd, double(rules) / folds, double(literals) / folds, literals, seconds);
        std::fflush(stdout);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - allStarted).count();
    std::printf("total time %.2f s; rules and literals are means per fold, lit.total over all "
                "folds\n",
                seconds);
    if (keep)
        std::printf("files kept in %s\n", work.c_str());
    else
        fs::remove_all(work);
    return failures ? 1 : 0;
}
