// How KOVA's learning grows with the number of objects. Generates nominal data from a known
// rule set (20 attributes, 3 classes, in one of two shapes: see KnownRules), flips a share of the
// training labels to another class, learns from 1k, 4k, 16k and 64k objects (or the sizes given,
// 256k and 1M among them) for several generator seeds and recognises a test set whose labels are
// clean. Prints, per size and seed, the rules and literals learned, the test accuracy, the learning
// time (median and range of several runs), the processor time and the peak memory of the
// learning process, and the part of the time after the data file was read (KOVA's report says
// how long reading took); then, per size, the accuracy over the seeds.
//
// With --weka JAR, Weka's J48 (and with --jrip also JRip) learns the same training file,
// written as ARFF, and is tested on the same test set: its training time as Weka reports it,
// the whole Java process's peak memory and its accuracy stand beside KOVA's.
//
// usage: tools_scaling [--runs N] [--seeds N] [--noise SHARE] [--test N] [--consistent]
//                      [--shape disjoint|complement] [--kova PATH] [--weka JAR] [--jrip] [--keep]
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
const char *const classes[] = {"a", "b", "c"};

// The rule set the data follows, in one of two shapes. "disjoint" (the default): 20
// attributes of 3 values; the regions of a and b do not overlap, and c is the rest. Each
// generator seed but the first renames the attributes and their values, so that the rules
// stand on other attributes and ties between conditions fall otherwise. "complement": 20
// attributes of 2, 3, 4, 5, 2, ... values; b holds only where a does not, and c is neither,
// so that a's and b's rules fire together and c is best told by what the others leave; each
// seed but the first renames the values.
struct KnownRules
{
    bool complement = false;
    std::vector<int> cardinality;        // per attribute
    std::vector<int> attribute;          // the attribute that stands for a1, a2, ...
    std::vector<std::vector<int>> value; // per attribute, the value that stands for v0, v1, ...

    KnownRules(bool complementShape, int seed)
        : complement(complementShape)
        , cardinality(attributes)
        , attribute(attributes)
        , value(attributes)
    {
        for (int a = 0; a < attributes; ++a) {
            cardinality[std::size_t(a)] = complement ? 2 + a % 4 : 3;
            attribute[std::size_t(a)] = a;
            for (int i = 0; i < cardinality[std::size_t(a)]; ++i)
                value[std::size_t(a)].push_back(i);
        }
        if (seed <= 1)
            return;
        std::mt19937_64 random(std::uint64_t(seed) * 104729);
        // Attributes of one shape have the same number of values: only then may they swap.
        if (!complement)
            std::shuffle(attribute.begin(), attribute.end(), random);
        for (auto &v : value)
            std::shuffle(v.begin(), v.end(), random);
    }

    bool is(const std::vector<int> &x, int a, int v) const
    {
        const std::size_t at = std::size_t(attribute[std::size_t(a)]);
        return x[at] == value[at][std::size_t(v)];
    }

    int classOf(const std::vector<int> &x) const
    {
        if (complement) {
            if ((is(x, 0, 1) && is(x, 1, 2)) || (is(x, 2, 0) && is(x, 3, 1) && is(x, 4, 1)))
                return 0;
            if ((is(x, 5, 2) && is(x, 6, 0)) || (is(x, 7, 1) && is(x, 8, 1)))
                return 1;
            return 2;
        }
        if (is(x, 0, 0) && is(x, 1, 0))
            return 0;
        if (is(x, 0, 1) && is(x, 2, 2))
            return 0;
        if (is(x, 0, 2) && is(x, 3, 1))
            return 1;
        if (is(x, 0, 0) && is(x, 1, 1) && is(x, 4, 0))
            return 1;
        return 2;
    }

    const char *text() const
    {
        if (complement)
            return "a :- a1=v1, a2=v2;  a :- a3=v0, a4=v1, a5=v1;  b :- not a, a6=v2, a7=v0;  "
                   "b :- not a, a8=v1, a9=v1;  c otherwise (seeds after the first rename the "
                   "values)";
        return "a :- a1=v0, a2=v0;  a :- a1=v1, a3=v2;  b :- a1=v2, a4=v1;  "
               "b :- a1=v0, a2=v1, a5=v0;  c otherwise (seeds after the first rename the "
               "attributes and values)";
    }
};

struct Options
{
    int runs = 3;
    int seeds = 3;
    double noise = 0.05;
    int testObjects = 10000;
    bool consistent = false;
    bool complement = false;
    bool jrip = false;
    bool keep = false;
    bool help = false;
    std::string kova = ONDREL_KOVA_PATH;
    std::string weka;
    std::vector<int> sizes;
};

// The objects of one generated set, each as its attribute values and its class.
using Rows = std::vector<std::pair<std::vector<int>, int>>;

Rows generate(const KnownRules &rules, int objects, double noise, std::uint64_t seed)
{
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> share(0, 1);
    std::uniform_int_distribution<int> otherClass(1, 2);
    Rows rows(std::size_t(objects), {std::vector<int>(attributes), 0});
    for (auto &[x, label] : rows) {
        for (std::size_t a = 0; a < x.size(); ++a)
            x[a] = std::uniform_int_distribution<int>(0, rules.cardinality[a] - 1)(random);
        label = rules.classOf(x);
        if (share(random) < noise)
            label = (label + otherClass(random)) % 3;
    }
    return rows;
}

bool writeData(const fs::path &path, const Rows &rows, bool consistent)
{
    std::ofstream out(path, std::ios::binary);
    const char *end = "\r\n";
    out << "concept_list([class(X)=.a,class(X)=.b,class(X)=.c])." << end << end;
    for (int a = 1; a <= attributes; ++a)
        out << "descriptor(a" << a << "(X), object, nominal)." << end;
    out << end << "best_lef([[perneg,min,0.05],[poscov,max,0.0],[numlet,min,0.0]])." << end
        << "ps_lef([[poscov,max,0.5],[perneg,min,0.0]])." << end << end;
    out << "maxstar(5)." << end << "consistent(" << (consistent ? 1 : 0) << ")." << end
        << "max_ps(20)." << end << end;
    out << "verbosity(off,off,on,off,off)." << end << end << "recursion(on)." << end << end;
    int i = 0;
    for (const auto &[x, label] : rows) {
        const std::string id = "g" + std::to_string(++i);
        out << "object(" << id << ",[";
        for (int a = 0; a < attributes; ++a)
            out << "a" << a + 1 << "(" << id << ")=.v" << x[std::size_t(a)] << ",";
        out << "class(" << id << ")=." << classes[label] << "])." << end;
    }
    return bool(out);
}

bool writeArff(const fs::path &path, const KnownRules &rules, const Rows &rows)
{
    std::ofstream out(path, std::ios::binary);
    out << "@relation generated\n";
    for (int a = 1; a <= attributes; ++a) {
        out << "@attribute a" << a << " {";
        for (int v = 0; v < rules.cardinality[std::size_t(a - 1)]; ++v)
            out << (v ? ",v" : "v") << v;
        out << "}\n";
    }
    out << "@attribute class {a,b,c}\n@data\n";
    for (const auto &[x, label] : rows) {
        for (int v : x)
            out << 'v' << v << ',';
        out << classes[label] << '\n';
    }
    return bool(out);
}

// "Time taken to build model: 1.23 seconds" and the test set's "Correctly Classified
// Instances  9876  98.76 %", from Weka's output.
bool readWeka(const std::string &output, double &trainSeconds, double &accuracy)
{
    const std::size_t time = output.find("Time taken to build model:");
    const std::size_t test = output.find("=== Error on test data ===");
    if (time == std::string::npos || test == std::string::npos)
        return false;
    const std::size_t correct = output.find("Correctly Classified Instances", test);
    int count = 0;
    return correct != std::string::npos &&
           std::sscanf(output.c_str() + time, "Time taken to build model: %lf", &trainSeconds) ==
               1 &&
           std::sscanf(output.c_str() + correct, "Correctly Classified Instances %d %lf", &count,
                       &accuracy) == 2;
}

struct Figures
{
    int rules = 0;
    int literals = 0;
    double accuracy = 0;
    std::vector<double> times;
    std::vector<double> processorTimes;
    std::vector<double> peaks;
    std::vector<double> learningOnly; // the run's time less the reading of the data file
};

// "Data file read in 1.23 s" and "time: 4.56 s" of KOVA's report: the time after the reading.
bool readLearningOnly(const std::string &report, double &seconds)
{
    const std::size_t read = report.find("Data file read in ");
    const std::size_t total = report.find(", time: ");
    double reading = 0;
    double whole = 0;
    if (read == std::string::npos || total == std::string::npos ||
        std::sscanf(report.c_str() + read, "Data file read in %lf", &reading) != 1 ||
        std::sscanf(report.c_str() + total, ", time: %lf", &whole) != 1)
        return false;
    seconds = whole - reading;
    return true;
}

bool learnAndTest(const Options &options, const std::string &port, const fs::path &work,
                  const std::string &stem, Figures &figures)
{
    for (int r = 0; r < options.runs; ++r) {
        Usage usage;
        const double started = now();
        if (run({options.kova, "server", port, "learn", stem}, work, &usage) != 0)
            return false;
        figures.times.push_back(secondsSince(started));
        figures.processorTimes.push_back(usage.processorSeconds);
        figures.peaks.push_back(usage.peakMegabytes);
        double learning = 0;
        if (readLearningOnly(readAll(work / (stem + ".out")), learning))
            figures.learningOnly.push_back(learning);
    }
    int correct = 0;
    int total = 0;
    if (run({options.kova, "server", port, "recognum", "test", stem}, work) != 0 ||
        !readAccuracy(readAll(work / "test.rec"), correct, total) || total == 0)
        return false;
    countRules(readAll(work / (stem + ".rul")), figures.rules, figures.literals);
    figures.accuracy = 100.0 * correct / total;
    return true;
}

void runWeka(const Options &options, const char *classifier, const fs::path &work,
             const std::string &stem)
{
    std::vector<double> trainTimes;
    std::vector<double> peaks;
    double accuracy = 0;
    for (int r = 0; r < options.runs; ++r) {
        Usage usage;
        const std::string output = (work / "weka.txt").string();
        const std::string command = "cd '" + work.string() + "' && exec java -cp '" + options.weka +
                                    "' " + classifier + " -t " + stem +
                                    ".arff -T test.arff -no-cv > " + output + " 2>&1";
        if (run({"/bin/sh", "-c", command}, work, &usage) != 0) {
            std::printf("%28s %s failed (see %s)\n", "", classifier, output.c_str());
            return;
        }
        double seconds = 0;
        if (!readWeka(readAll(output), seconds, accuracy)) {
            std::printf("%28s %s: no figures in %s\n", "", classifier, output.c_str());
            return;
        }
        trainTimes.push_back(seconds);
        peaks.push_back(usage.peakMegabytes);
    }
    std::printf("%28s %-28s %7.2f%%  training %s s, peak %s MB\n", "", classifier, accuracy,
                medianAndRange(trainTimes).c_str(), medianAndRange(peaks).c_str());
}

Options parse(int argc, char **argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--runs" && hasValue)
            options.runs = std::max(1, std::atoi(argv[++i]));
        else if (argument == "--seeds" && hasValue)
            options.seeds = std::max(1, std::atoi(argv[++i]));
        else if (argument == "--noise" && hasValue)
            options.noise = std::atof(argv[++i]);
        else if (argument == "--test" && hasValue)
            options.testObjects = std::max(1, std::atoi(argv[++i]));
        else if (argument == "--kova" && hasValue)
            options.kova = fs::absolute(argv[++i]).string();
        else if (argument == "--weka" && hasValue)
            options.weka = fs::absolute(argv[++i]).string();
        else if (argument == "--consistent")
            options.consistent = true;
        else if (argument == "--shape" && hasValue) {
            const std::string shape = argv[++i];
            options.complement = shape == "complement";
            options.help = options.help || (!options.complement && shape != "disjoint");
        } else if (argument == "--jrip")
            options.jrip = true;
        else if (argument == "--keep")
            options.keep = true;
        else if (argument == "--help" || argument == "-h")
            options.help = true;
        else
            options.sizes.push_back(std::max(1, std::atoi(argument.c_str())));
    }
    if (options.sizes.empty())
        options.sizes = {1000, 4000, 16000, 64000};
    return options;
}

} // namespace

int main(int argc, char **argv)
{
    const Options options = parse(argc, argv);
    if (options.help) {
        std::printf(
            "usage: tools_scaling [--runs N] [--seeds N] [--noise SHARE] [--test N] "
            "[--consistent]\n"
            "                     [--shape disjoint|complement] [--kova PATH] [--weka JAR] "
            "[--jrip] [--keep] [SIZE ...]\n"
            "Learns generated data of SIZE objects (1000 4000 16000 64000 unless given) with "
            "KOVA,\n"
            "N runs per generator seed, and recognises a clean test set of --test objects.\n"
            "  --runs N        learning runs per size and seed (3); times are medians and ranges\n"
            "  --seeds N       generator seeds (3)\n"
            "  --noise SHARE   share of training labels flipped (0.05)\n"
            "  --test N        clean test objects (10000)\n"
            "  --consistent    learn with consistent(1) instead of consistent(0)\n"
            "  --shape S       the known rules: disjoint regions (the default), or complement,\n"
            "                  where b holds only where a does not and c is neither\n"
            "  --kova PATH     the KOVA program (the one built beside this benchmark)\n"
            "  --weka JAR      also train Weka's J48 on the same files (as ARFF)\n"
            "  --jrip          with --weka, JRip as well\n"
            "  --keep          keep the generated files and KOVA's results, and say where\n");
        return 0;
    }
    const int port = startSink();
    char pattern[] = "/tmp/ondrel-scaling-XXXXXX";
    if (port < 0 || !::mkdtemp(pattern)) {
        std::cerr << "cannot listen on 127.0.0.1 or make a working directory" << std::endl;
        return 1;
    }
    const fs::path work = pattern;
    const std::string portText = std::to_string(port);
    std::printf("KOVA %s; %d attributes, 3 classes, %.0f %% class noise in training, "
                "consistent(%d), %d clean test objects, %d seeds, %d runs\n"
                "known rules: %s\n",
                options.kova.c_str(), attributes, options.noise * 100, options.consistent ? 1 : 0,
                options.testObjects, options.seeds, options.runs,
                KnownRules(options.complement, 1).text());
    std::printf("%8s %5s %6s %9s %8s  %-20s %-20s %-24s %s\n", "objects", "seed", "rules",
                "literals", "accuracy", "learning s", "processor s", "peak MB", "after reading s");
    int failures = 0;
    for (const int size : options.sizes) {
        std::vector<double> accuracies;
        for (int seed = 1; seed <= options.seeds; ++seed) {
            const std::string stem = "train" + std::to_string(size) + "s" + std::to_string(seed);
            const KnownRules known(options.complement, seed);
            const Rows test = generate(known, options.testObjects, 0, 1);
            if (!writeData(work / "test.dat", test, options.consistent) ||
                (!options.weka.empty() && !writeArff(work / "test.arff", known, test))) {
                std::cerr << "cannot write the test set" << std::endl;
                return 1;
            }
            const Rows rows = generate(known, size, options.noise,
                                       std::uint64_t(size) * 7919 + std::uint64_t(seed - 1));
            if (!writeData(work / (stem + ".dat"), rows, options.consistent) ||
                (!options.weka.empty() && !writeArff(work / (stem + ".arff"), known, rows))) {
                std::cerr << "cannot write " << stem << std::endl;
                return 1;
            }
            Figures figures;
            if (!learnAndTest(options, portText, work, stem, figures)) {
                std::printf("%8d %5d KOVA failed\n", size, seed);
                ++failures;
                continue;
            }
            accuracies.push_back(figures.accuracy);
            std::printf("%8d %5d %6d %9d %7.2f%%  %-20s %-20s %-24s %s\n", size, seed,
                        figures.rules, figures.literals, figures.accuracy,
                        medianAndRange(figures.times).c_str(),
                        medianAndRange(figures.processorTimes).c_str(),
                        medianAndRange(figures.peaks).c_str(),
                        medianAndRange(figures.learningOnly).c_str());
            std::fflush(stdout);
            if (!options.weka.empty()) {
                runWeka(options, "weka.classifiers.trees.J48", work, stem);
                if (options.jrip)
                    runWeka(options, "weka.classifiers.rules.JRip", work, stem);
                std::fflush(stdout);
            }
            if (!options.keep) {
                fs::remove(work / (stem + ".dat"));
                fs::remove(work / (stem + ".arff"));
            }
        }
        if (accuracies.empty())
            continue;
        const int atLeast99 = int(
            std::count_if(accuracies.begin(), accuracies.end(), [](double a) { return a >= 99; }));
        std::printf("%8d  accuracy over %zu seeds: %s %%, %d of them at 99 %% or more\n", size,
                    accuracies.size(), medianAndRange(accuracies).c_str(), atLeast99);
        std::fflush(stdout);
    }
    if (options.keep)
        std::printf("files kept in %s\n", work.c_str());
    else
        fs::remove_all(work);
    return failures ? 1 : 0;
}
