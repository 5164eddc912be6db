// Times splitting, reading and composing large data files, against one pass that only finds
// every line end of the same text, and checks that the cost grows linearly with the size.
#include "GeneratedDataFile.h"
#include "params/ParameterStatements.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

constexpr int repetitions = 7;
constexpr double maxGrowth = 4.5;
constexpr double maxLineEndMultiple = 10.0;

double bestMilliseconds(const std::function<void()> &work)
{
    double best = 1e300;
    for (int i = 0; i < repetitions; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

struct Figures
{
    qsizetype size = 0;
    qsizetype bkStatements = 0;
    double split = 0;
    double read = 0;
    double compose = 0;
    double lineEnds = 0;
    double total() const { return split + read + compose; }
};

Figures measure(int megabytes)
{
    const QByteArray text = generateDataFile(megabytes);
    Figures figures;
    figures.size = text.size();

    qsizetype lines = 0;
    figures.lineEnds = bestMilliseconds([&] {
        lines = 0;
        for (qsizetype at = text.indexOf('\n'); at >= 0; at = text.indexOf('\n', at + 1))
            ++lines;
    });

    DataFileParts parts;
    figures.split = bestMilliseconds([&] { parts = splitDataFile(text); });
    figures.bkStatements = parts.bkStatements.size();

    LearningParameters parameters;
    qsizetype concepts = 0;
    qsizetype descriptors = 0;
    figures.read = bestMilliseconds([&] {
        parameters = readLearningParameters(parts.parameterPart);
        concepts = readConcepts(parts.parameterPart).value_or(QList<QByteArray>()).size();
        descriptors = readDescriptorLines(parts.parameterPart).size();
    });

    QByteArray composed;
    figures.compose = bestMilliseconds([&] {
        composed =
            composeDataFile(parts.parameterPart, parameters, parts.bkStatements, parts.objectPart);
    });

    std::printf("%3d MB file: %lld bytes, %lld lines, %lld bk statements, %lld descriptor lines,"
                " %lld concepts, maxstar %s, composed %lld bytes\n",
                megabytes, qlonglong(figures.size), qlonglong(lines),
                qlonglong(figures.bkStatements), qlonglong(descriptors), qlonglong(concepts),
                parameters.maxstar.constData(), qlonglong(composed.size()));
    return figures;
}

bool check(const char *what, double value, double limit)
{
    const bool met = value <= limit;
    std::printf("  %-42s %6.2f  (target <= %.1f) %s\n", what, value, limit, met ? "ok" : "FAILED");
    return met;
}

} // namespace

int main()
{
#ifdef __GLIBC__
    // glibc keeps freed blocks below 32 MB for reuse but always maps larger ones afresh, so the
    // 20 MB runs would reuse warm memory while the 80 MB runs pay for new pages. A fixed mapping
    // threshold gives every large text new pages at both sizes, as a window that opens one
    // file does.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    const Figures small = measure(20);
    const Figures large = measure(80);

    std::printf("\nbest of %d runs, milliseconds:\n", repetitions);
    std::printf("  %-6s %9s %9s %9s %9s %11s\n", "size", "split", "read", "compose", "total",
                "line ends");
    for (const auto &[name, f] : {std::pair{"20 MB", small}, std::pair{"80 MB", large}})
        std::printf("  %-6s %9.2f %9.2f %9.2f %9.2f %11.2f\n", name, f.split, f.read, f.compose,
                    f.total(), f.lineEnds);

    std::printf("\nratios (the targets apply to the total of split, read and compose):\n");
    std::printf("  80 MB / 20 MB: split %.2f, read %.2f, compose %.2f\n", large.split / small.split,
                large.read / small.read, large.compose / small.compose);
    std::printf("  20 MB total / 20 MB line-end pass: %.2f\n", small.total() / small.lineEnds);
    bool met = true;
    met &= check("80 MB total / 20 MB total", large.total() / small.total(), maxGrowth);
    met &= check("80 MB total / 80 MB line-end pass", large.total() / large.lineEnds,
                 maxLineEndMultiple);
    return met ? 0 : 1;
}
