// What the tool benchmarks share: a listener that takes the tools' text, starting a tool and
// waiting for it, and reading the figures out of the files it writes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace toolbench {

// Accepts the tools' connections on 127.0.0.1 and drops their text; returns the port, or -1.
int startSink();

// What one run of a program took: processor time, user and system, and its peak resident
// memory.
struct Usage
{
    double processorSeconds = 0;
    double peakMegabytes = 0;
};

// Runs the program with the arguments in the directory; returns its exit code, -1 on failure.
int run(const std::vector<std::string> &arguments, const std::filesystem::path &directory,
        Usage *usage = nullptr);

std::string readAll(const std::filesystem::path &path);

// "Accuracy for d(X): 93.10 % (27 of 29 objects)": correct and total of the first such line.
bool readAccuracy(const std::string &report, int &correct, int &total);

// Adds the rules of a rule file and their conditions to the counts.
void countRules(const std::string &rules, int &ruleCount, int &literals);

double secondsSince(double started);
double now();
// The processor time, user and system, of the tools run so far: on a busy machine it grows
// far less than the time on the clock.
double childProcessorSeconds();

// The median and the range of a few measurements, as "1.23 (1.20-1.31)".
std::string medianAndRange(std::vector<double> values);

} // namespace toolbench
