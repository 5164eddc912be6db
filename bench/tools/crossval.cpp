// 10-fold cross-validation of the stand-in tools on the sample data: PELTRIX makes the folds,
// KOVA learns from each training file and recognises its testing file. Prints, per data set,
// the accuracy as the mean over the folds and pooled over all test objects, the rules and
// their literals per fold, and the time of a whole run (median and range of several runs).
//
// usage: tools_crossval [--folds K] [--runs N] [--kova PATH] [--peltrix PATH] [--keep]
//                       [DATA.dat ...]
// --keep leaves the folds, rules and reports in the working directory for a look.
#include "ToolBench.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace toolbench;

namespace {

// Sums over the folds of one run. The counts stay undivided until the table row is printed, so
// that the pooled accuracy can be taken from correct and total.
struct Figures
{
    std::vector<double> accuracies; // per fold
    int correct = 0;
    int total = 0;
    int rules = 0;
    int literals = 0;
};

// One whole k-fold run in the working directory; false when a tool fails.
bool crossValidate(const std::string &stem, int folds, const std::string &kova,
                   const std::string &peltrix, const std::string &port, const fs::path &work,
                   Figures &figures)
{
    // This has to come first: the loop below learns from and recognises the fold files by the
    // names built from the stem and the fold number.
    if (run({peltrix, "server", port, stem, "kfold", std::to_string(folds)}, work) != 0) {
        std::fprintf(stderr, "%s: PELTRIX failed\n", stem.c_str());
        return false;
    }
    for (int fold = 1; fold <= folds; ++fold) {
        const std::string train = stem + "_fold" + std::to_string(fold) + "_train";
        const std::string test = stem + "_fold" + std::to_string(fold) + "_test";
        const int learned = run({kova, "server", port, "learn", train}, work);
        // Recognition needs the rules just learned, so it is skipped after a failed learning run
        // and reported as -1 in the message below.
        const int recognised =
            learned == 0 ? run({kova, "server", port, "recognum", test, train}, work) : -1;
        if (learned != 0 || recognised != 0) {
            std::fprintf(stderr, "%s: KOVA exit codes %d and %d\n", train.c_str(), learned,
                         recognised);
            return false;
        }
        int c = 0, t = 0;
        // A missing report reads as empty text and fails here too. Refusing a total of 0 protects
        // the division below.
        if (!readAccuracy(readAll(work / (test + ".rec")), c, t) || t == 0)
            return false;
        figures.correct += c;
        figures.total += t;
        // Kept per fold beside the sums because the two averages differ when folds are unequal: 9
        // of 10 and 1 of 2 give a mean of (90 + 50) / 2 = 70 %, but pooled 10 of 12, or 83.33 %.
        figures.accuracies.push_back(100.0 * c / t);
        // countRules adds to its arguments, so the counts build up over the folds.
        countRules(readAll(work / (train + ".rul")), figures.rules, figures.literals);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    int folds = 10;
    int runs = 3;
    bool keep = false;
    std::string kova = ONDREL_KOVA_PATH;
    std::string peltrix = ONDREL_PELTRIX_PATH;
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--folds" && i + 1 < argc)
            folds = std::atoi(argv[++i]);
        else if (argument == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (argument == "--kova" && i + 1 < argc)
            kova = fs::absolute(argv[++i]).string();
        else if (argument == "--peltrix" && i + 1 < argc)
            peltrix = fs::absolute(argv[++i]).string();
        else if (argument == "--keep")
            keep = true;
        else if (argument == "--help" || argument == "-h") {
            std::printf("usage: tools_crossval [--folds K] [--runs N] [--kova PATH] "
                        "[--peltrix PATH] [--keep]\n"
                        "                      [DATA.dat ...]\n"
                        "K-fold cross-validation (10) of each data file (the sample data "
                        "unless given),\nN whole runs each (3); --keep leaves the working "
                        "folder for a look.\n");
            return 0;
        } else if (argument.starts_with("-")) {
            std::cerr << "unknown option " << argument << " (see --help)" << std::endl;
            return 2;
        } else if (!fs::is_regular_file(argument)) {
            std::cerr << "no data file " << argument << std::endl;
            return 2;
        } else {
            files.emplace_back(argument);
        }
    }
    if (files.empty()) {
        for (const char *name :
             {"weather.dat", "weather-numeric.dat", "contact-lenses.dat", "vote.dat",
              "breast-cancer.dat", "soybean.dat", "iris.dat", "trains.dat"})
            if (fs::exists(fs::path(ONDREL_EXAMPLES_DIR) / name))
                files.push_back(fs::path(ONDREL_EXAMPLES_DIR) / name);
    }
    const int port = startSink();
    if (port < 0) {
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

    std::printf("%d-fold cross-validation, %d runs, KOVA %s, PELTRIX %s\n", folds, runs,
                kova.c_str(), peltrix.c_str());
    std::printf("%-18s %7s %8s %8s %6s %6s %8s  %-20s %s\n", "data set", "objects", "pooled",
                "mean", "sd", "rules", "literals", "time s", "processor s");
    const double allStarted = now();
    int failures = 0;
    for (const fs::path &file : files) {
        const std::string stem = file.stem().string();
        fs::copy_file(file, work / file.filename(), fs::copy_options::overwrite_existing);
        Figures figures;
        std::vector<double> times;
        std::vector<double> processorTimes;
        bool failed = false;
        for (int r = 0; r < runs && !failed; ++r) {
            Figures again;
            const double started = now();
            const double processor = childProcessorSeconds();
            failed = !crossValidate(stem, folds, kova, peltrix, portText, work, again);
            times.push_back(secondsSince(started));
            processorTimes.push_back(childProcessorSeconds() - processor);
            if (r == 0)
                figures = again;
        }
        if (failed) {
            std::printf("%-18s failed\n", stem.c_str());
            ++failures;
            continue;
        }
        double mean = 0;
        for (double a : figures.accuracies)
            mean += a;
        mean /= double(figures.accuracies.size());
        double variance = 0;
        for (double a : figures.accuracies)
            variance += (a - mean) * (a - mean);
        // The sample deviation, as the Cross-validation window and the experiments give it.
        const double sd = figures.accuracies.size() < 2
                              ? 0.0
                              : std::sqrt(variance / double(figures.accuracies.size() - 1));
        std::printf("%-18s %7d %7.2f%% %7.2f%% %6.2f %6.1f %8.1f  %-20s %s\n", stem.c_str(),
                    figures.total, 100.0 * figures.correct / figures.total, mean, sd,
                    double(figures.rules) / folds, double(figures.literals) / folds,
                    medianAndRange(times).c_str(), medianAndRange(processorTimes).c_str());
        std::fflush(stdout);
    }
    std::printf("total time %.2f s; rules and literals are means per fold; times are the median "
                "(range) of the runs, processor time that of the tools\n",
                secondsSince(allStarted));
    if (keep)
        std::printf("files kept in %s\n", work.c_str());
    else
        fs::remove_all(work);
    return failures ? 1 : 0;
}
