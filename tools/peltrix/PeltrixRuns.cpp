#include "PeltrixRuns.h"

#include "AtomicFile.h"
#include "CommandLine.h"
#include "NotationReader.h"
#include "Partitioner.h"
#include "PeltrixTexts.h"
#include "ReportWriter.h"
#include "ToolError.h"
#include "ToolSession.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>

namespace peltrix {

using tools::ReportWriter;
using tools::ToolError;

namespace {

std::string fileName(const std::string &path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string number(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.4g", value);
    return text;
}

// Runs one report-writing step: on failure the report keeps what was written so far plus the
// error, and lacks its end marker.
int runReported(const std::string &reportPath, tools::ToolSession &session, ReportWriter &out,
                const std::function<void()> &work)
{
    try {
        work();
        tools::writeFileAtomically(reportPath, out.text());
        return 0;
    } catch (const ToolError &error) {
        session.error(error);
        out.report(error.describe());
    } catch (const std::exception &error) {
        const ToolError failure(std::string("the process failed: ") + error.what());
        session.error(failure);
        out.report(failure.describe());
    }
    try {
        tools::writeFileAtomically(reportPath, out.text());
    } catch (const ToolError &error) {
        session.error(error);
    }
    return 1;
}

struct ValueTally
{
    std::vector<std::string> order;
    std::map<std::string, int> counts;
    int stated = 0;
    int missing = 0;

    void add(const std::string &value)
    {
        if (counts[value]++ == 0)
            order.push_back(value);
        ++stated;
    }
    std::string list() const
    {
        std::string text;
        for (std::size_t i = 0; i < order.size(); ++i)
            text += (i ? ", " : "") + order[i] + " " + std::to_string(counts.at(order[i]));
        return text;
    }
};

void describeInto(const tools::DataFile &data, ReportWriter &out)
{
    out.both("Objects: " + std::to_string(data.objects.size()));
    std::map<std::string, ValueTally> tallies; // by descriptor name
    std::map<std::string, int> relationPairs;
    for (const tools::DataObject &object : data.objects) {
        for (const tools::Condition &fact : object.facts) {
            if (fact.literal.args.size() == 2)
                ++relationPairs[fact.literal.name];
            else
                tallies[fact.literal.name].add(fact.value);
        }
    }
    // Missing values of descriptors stated about the objects themselves.
    for (auto &[name, tally] : tallies) {
        int objectsWith = 0;
        for (const tools::DataObject &object : data.objects) {
            objectsWith += std::any_of(
                object.facts.begin(), object.facts.end(), [&](const tools::Condition &f) {
                    return f.literal.name == name && f.literal.args[0] == object.id;
                });
        }
        if (objectsWith > 0)
            tally.missing = int(data.objects.size()) - objectsWith;
    }
    if (!data.hasConceptList) {
        out.both("Concepts: no concept_list statement");
    } else {
        out.both("Concepts: " + std::to_string(data.concepts.size()));
        for (const tools::Condition &target : data.concepts) {
            const auto it = tallies.find(target.literal.name);
            const int count = it == tallies.end() || !it->second.counts.count(target.value)
                                  ? 0
                                  : it->second.counts.at(target.value);
            out.both("  " + target.text() + ": " + std::to_string(count) + " objects");
        }
        std::vector<std::string> shown;
        for (const tools::Condition &target : data.concepts) {
            const std::string &name = target.literal.name;
            if (std::find(shown.begin(), shown.end(), name) != shown.end())
                continue;
            shown.push_back(name);
            const auto it = tallies.find(name);
            out.both("  values of " + target.literal.text() + ": " +
                     (it == tallies.end() ? std::string("none") : it->second.list()) +
                     (it != tallies.end() && it->second.missing
                          ? "; no value in " + std::to_string(it->second.missing) + " objects"
                          : ""));
        }
    }
    out.both("Descriptors: " + std::to_string(data.descriptors.size()));
    for (const tools::Descriptor &descriptor : data.descriptors) {
        std::string types;
        for (std::size_t i = 0; i < descriptor.types.size(); ++i)
            types += (i ? "," : "") + descriptor.types[i];
        std::string line = "  " + descriptor.literal.text() + ", " +
                           tools::descriptorKindName(descriptor.kind) + ", " + types + ": ";
        const std::string &name = descriptor.literal.name;
        if (descriptor.kind == tools::DescriptorKind::Relation) {
            line += std::to_string(relationPairs[name]) + " pairs";
            out.both(line);
            continue;
        }
        const auto it = tallies.find(name);
        if (it == tallies.end()) {
            out.both(line + "no value in any object");
            continue;
        }
        const ValueTally &tally = it->second;
        line += std::to_string(tally.stated) + " values stated";
        if (tally.missing)
            line += ", missing in " + std::to_string(tally.missing) + " objects";
        if (descriptor.kind == tools::DescriptorKind::Numeric) {
            double low = INFINITY, high = -INFINITY, sum = 0;
            for (const auto &[value, count] : tally.counts) {
                const double x = std::strtod(value.c_str(), nullptr);
                low = std::min(low, x);
                high = std::max(high, x);
                sum += x * count;
            }
            line += "; " + std::to_string(tally.order.size()) + " distinct, from " + number(low) +
                    " to " + number(high) + ", mean " + number(sum / tally.stated);
        } else {
            line += "; " + std::to_string(tally.order.size()) + " values: " + tally.list();
        }
        out.both(line);
    }
    for (const auto &[name, tally] : tallies) {
        const bool declared = std::any_of(data.descriptors.begin(), data.descriptors.end(),
                                          [&](const auto &d) { return d.literal.name == name; });
        const bool isConcept = std::any_of(data.concepts.begin(), data.concepts.end(),
                                           [&](const auto &c) { return c.literal.name == name; });
        if (!declared && !isConcept)
            out.both("  " + name + " (not declared): " + std::to_string(tally.stated) +
                     " values stated; values: " + tally.list());
    }
    out.both("bk statements: " + std::to_string(data.background.size()));
    out.both("Starting assertions: " + std::to_string(data.starts.size()));
}

// The whole text of a data file holding the given objects.
std::string dataFileText(const tools::DataFile &data, const std::vector<std::size_t> &objects)
{
    std::string text;
    for (const std::string &line : data.headerLines)
        text += line + "\r\n";
    for (const std::string &line : data.lateBackgroundLines)
        text += line + "\r\n";
    for (std::size_t index : objects)
        text += data.objects[index].text + "\r\n";
    return text;
}

struct Pair
{
    std::string name; // "fold 3", "object 7", "split"
    std::string stem; // file name stem: DATA_fold3
    std::vector<std::size_t> testing;
};

// Writes every pair's training and testing files; none appears unless all could be written.
void writePairs(const tools::DataFile &data, const std::vector<Pair> &pairs, ReportWriter &out)
{
    std::vector<std::unique_ptr<tools::AtomicFile>> files;
    const std::size_t total = data.objects.size();
    for (const Pair &pair : pairs) {
        std::vector<char> isTest(total, 0);
        for (std::size_t index : pair.testing)
            isTest[index] = 1;
        std::vector<std::size_t> training;
        for (std::size_t i = 0; i < total; ++i) {
            if (!isTest[i])
                training.push_back(i);
        }
        auto trainingFile = std::make_unique<tools::AtomicFile>(pair.stem + "_train.dat");
        trainingFile->write(dataFileText(data, training));
        auto testingFile = std::make_unique<tools::AtomicFile>(pair.stem + "_test.dat");
        testingFile->write(dataFileText(data, pair.testing));
        out.both(pair.name + ": training " + fileName(trainingFile->path()) + " " +
                 std::to_string(training.size()) + " objects, testing " +
                 fileName(testingFile->path()) + " " + std::to_string(pair.testing.size()) +
                 " objects");
        files.push_back(std::move(trainingFile));
        files.push_back(std::move(testingFile));
    }
    for (auto &file : files)
        file->commit();
}

void reportStrata(const Strata &strata, ReportWriter &out)
{
    if (strata.descriptor.empty()) {
        out.both("Not stratified: the file has no concept list");
        return;
    }
    std::string line = "Stratified by " + strata.descriptor + ":";
    for (std::size_t i = 0; i < strata.values.size(); ++i)
        line += std::string(i ? ", " : " ") + strata.values[i] + " " +
                std::to_string(strata.groups[i].size());
    out.both(line);
}

int partition(const std::string &base, const std::string &method, tools::ToolSession &session,
              const std::function<std::vector<Pair>(const tools::DataFile &, const Strata &,
                                                    ReportWriter &)> &makePairs)
{
    ReportWriter out(session);
    out.both(versionText() + " partition process");
    out.both("Data file: " + base + ".dat");
    out.both("Method: " + method);
    return runReported(base + ".txt", session, out, [&] {
        const tools::DataFile data = tools::readDataFile(base + ".dat");
        out.both("Objects: " + std::to_string(data.objects.size()));
        const Strata strata = stratify(data);
        std::vector<Pair> pairs = makePairs(data, strata, out);
        out.both("Seed: " + std::to_string(partitionSeed));
        writePairs(data, pairs, out);
        out.both("End of partition process");
    });
}

} // namespace

int describeData(const std::string &base, tools::ToolSession &session)
{
    ReportWriter out(session);
    out.both(versionText() + " data information");
    out.both("Data file: " + base + ".dat");
    return runReported(base + ".nfo", session, out, [&] {
        describeInto(tools::readDataFile(base + ".dat"), out);
        out.both("End of data information");
    });
}

int partitionKFold(const std::string &base, const std::string &foldsText,
                   tools::ToolSession &session)
{
    const long folds = std::strtol(foldsText.c_str(), nullptr, 10);
    return partition(base, "stratified " + foldsText + "-fold cross-validation", session,
                     [&](const tools::DataFile &data, const Strata &strata, ReportWriter &out) {
                         const long objects = long(data.objects.size());
                         if (folds < 2 || folds > objects)
                             throw ToolError("the number of folds is " + foldsText +
                                                 "; it must lie from 2 to the number of objects (" +
                                                 std::to_string(objects) + ")",
                                             data.path);
                         reportStrata(strata, out);
                         std::vector<Pair> pairs;
                         const auto sets = kFoldTestSets(strata, int(folds));
                         for (std::size_t i = 0; i < sets.size(); ++i)
                             pairs.push_back({"Fold " + std::to_string(i + 1),
                                              base + "_fold" + std::to_string(i + 1), sets[i]});
                         return pairs;
                     });
}

int partitionLeaveOneOut(const std::string &base, tools::ToolSession &session)
{
    return partition(
        base, "leave-one-out", session,
        [&](const tools::DataFile &data, const Strata &, ReportWriter &) {
            if (data.objects.size() < 2)
                throw ToolError("leave-one-out needs at least 2 objects; the file holds " +
                                    std::to_string(data.objects.size()),
                                data.path);
            std::vector<Pair> pairs;
            for (std::size_t i = 0; i < data.objects.size(); ++i)
                pairs.push_back(
                    {"Object " + data.objects[i].id, base + "_loo" + std::to_string(i + 1), {i}});
            return pairs;
        });
}

int partitionSplit(const std::string &base, const std::string &rateText,
                   tools::ToolSession &session)
{
    const double rate = std::strtod(rateText.c_str(), nullptr);
    return partition(base, "stratified split, training rate " + rateText, session,
                     [&](const tools::DataFile &data, const Strata &strata, ReportWriter &out) {
                         if (!(rate >= 0 && rate <= 1))
                             throw ToolError("the training rate is " + rateText +
                                                 "; it must lie from 0 to 1",
                                             data.path);
                         reportStrata(strata, out);
                         const std::vector<std::size_t> training = splitTrainingSet(strata, rate);
                         std::vector<char> isTraining(data.objects.size(), 0);
                         for (std::size_t i : training)
                             isTraining[i] = 1;
                         std::vector<std::size_t> testing;
                         for (std::size_t i = 0; i < data.objects.size(); ++i) {
                             if (!isTraining[i])
                                 testing.push_back(i);
                         }
                         return std::vector<Pair>{{"Split", base + "_split", testing}};
                     });
}

} // namespace peltrix
