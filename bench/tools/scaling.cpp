// How KOVA's learning grows with the number of objects. Generates nominal data from a known
// rule set (20 attributes of 3 values, 3 classes), flips a share of the training labels to
// another class, learns from 1k, 4k, 16k and 64k objects and recognises a test set whose
// labels are clean. Prints, per size, the learning time (median and range of several runs),
// the processor time and its growth over the size before, the rules and literals learned and
// the test accuracy.
//
// usage: tools_scaling [--runs N] [--noise SHARE] [--test N] [--kova PATH] [--keep]
//                      [SIZE ...]
#include "ToolBench.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace toolbench;

namespace {

constexpr int attributes = 20;
constexpr int values = 3;
const char *const classes[] = {"a", "b", "c"};

// The rule set the data follows; the regions do not overlap, and class c is the rest.
int classOf(const std::vector<int> &x)
{
    if (x[0] == 0 && x[1] == 0)
        return 0;
    if (x[0] == 1 && x[2] == 2)
        return 0;
    if (x[0] == 2 && x[3] == 1)
        return 1;
    if (x[0] == 0 && x[1] == 1 && x[4] == 0)
        return 1;
    return 2;
}

const char *knownRules = "a :- a1=v0, a2=v0;  a :- a1=v1, a3=v2;  b :- a1=v2, a4=v1;  "
                         "b :- a1=v0, a2=v1, a5=v0;  c otherwise";

bool writeData(const fs::path &path, int objects, double noise, std::uint64_t seed)
{
    std::mt19937_64 random(seed);
    std::uniform_int_distribution<int> value(0, values - 1);
    std::uniform_real_distribution<double> share(0, 1);
    std::uniform_int_distribution<int> otherClass(1, 2);
    std::ofstream out(path, std::ios::binary);
    const char *end = "\r\n";
    out << "concept_list([class(X)=.a,class(X)=.b,class(X)=.c])." << end << end;
    for (int a = 1; a <= attributes; ++a)
        out << "descriptor(a" << a << "(X), object, nominal)." << end;
    out << end << "best_lef([[perneg,min,0.05],[poscov,max,0.0],[numlet,min,0.0]])." << end
        << "ps_lef([[poscov,max,0.5],[perneg,min,0.0]])." << end << end;
    out << "maxstar(5)." << end << "consistent(0)." << end << "max_ps(20)." << end << end;
    out << "verbosity(off,off,on,off,off)." << end << end << "recursion(on)." << end << end;
    std::vector<int> x(attributes);
    for (int i = 1; i <= objects; ++i) {
        for (int &v : x)
            v = value(random);
        int label = classOf(x);
        if (share(random) < noise)
            label = (label + otherClass(random)) % 3;
        const std::string id = "g" + std::to_string(i);
        out << "object(" << id << ",[";
        for (int a = 0; a < attributes; ++a)
            out << "a" << a + 1 << "(" << id << ")=.v" << x[std::size_t(a)] << ",";
        out << "class(" << id << ")=." << classes[label] << "])." << end;
    }
    return bool(out);
}

} // namespace

int main(int argc, char **argv)
{
    int runs = 3;
    double noise = 0.05;
    int testObjects = 10000;
    bool keep = false;
    std::string kova = ONDREL_KOVA_PATH;
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (argument == "--noise" && i + 1 < argc)
            noise = std::atof(argv[++i]);
        else if (argument == "--test" && i + 1 < argc)
            testObjects = std::max(1, std::atoi(argv[++i]));
        else if (argument == "--kova" && i + 1 < argc)
            kova = fs::absolute(argv[++i]).string();
        else if (argument == "--keep")
            keep = true;
        else
            sizes.push_back(std::max(1, std::atoi(argument.c_str())));
    }
    if (sizes.empty())
        sizes = {1000, 4000, 16000, 64000};
    const int port = startSink();
    char pattern[] = "/tmp/ondrel-scaling-XXXXXX";
    if (port < 0 || !::mkdtemp(pattern)) {
        std::cerr << "cannot listen on 127.0.0.1 or make a working directory" << std::endl;
        return 1;
    }
    const fs::path work = pattern;
    const std::string portText = std::to_string(port);
    if (!writeData(work / "test.dat", testObjects, 0, 1)) {
        std::cerr << "cannot write the test set" << std::endl;
        return 1;
    }
    std::printf("KOVA %s; %d attributes of %d values, 3 classes, %.0f %% class noise in "
                "training, %d clean test objects, %d runs\nknown rules: %s\n",
                kova.c_str(), attributes, values, noise * 100, testObjects, runs, knownRules);
    std::printf("%8s %6s %9s %8s  %-20s %-20s %s\n", "objects", "rules", "literals", "accuracy",
                "learning s", "processor s", "growth");
    double previous = 0;
    int failures = 0;
    for (int size : sizes) {
        const std::string stem = "train" + std::to_string(size);
        if (!writeData(work / (stem + ".dat"), size, noise, std::uint64_t(size) * 7919)) {
            std::cerr << "cannot write " << stem << ".dat" << std::endl;
            return 1;
        }
        std::vector<double> times;
        std::vector<double> processorTimes;
        bool failed = false;
        for (int r = 0; r < runs && !failed; ++r) {
            const double started = now();
            const double processor = childProcessorSeconds();
            failed = run({kova, "server", portText, "learn", stem}, work) != 0;
            times.push_back(secondsSince(started));
            processorTimes.push_back(childProcessorSeconds() - processor);
        }
        int correct = 0, total = 0, rules = 0, literals = 0;
        failed = failed || run({kova, "server", portText, "recognum", "test", stem}, work) != 0 ||
                 !readAccuracy(readAll(work / "test.rec"), correct, total) || total == 0;
        if (failed) {
            std::printf("%8d KOVA failed\n", size);
            ++failures;
            continue;
        }
        countRules(readAll(work / (stem + ".rul")), rules, literals);
        // Growth by the processor time, which other work on the machine disturbs least.
        std::sort(processorTimes.begin(), processorTimes.end());
        const double median = processorTimes[processorTimes.size() / 2];
        char growth[32] = "";
        if (previous > 0)
            std::snprintf(growth, sizeof growth, "x%.1f", median / previous);
        previous = median;
        std::printf("%8d %6d %9d %7.2f%%  %-20s %-20s %s\n", size, rules, literals,
                    100.0 * correct / total, medianAndRange(times).c_str(),
                    medianAndRange(processorTimes).c_str(), growth);
        std::fflush(stdout);
    }
    if (keep)
        std::printf("files kept in %s\n", work.c_str());
    else
        fs::remove_all(work);
    return failures ? 1 : 0;
}
