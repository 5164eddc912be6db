#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <functional>

// How many tool runs may go on at once: at most a limit (the cores, or what the user asked),
// and never so many that the machine's available memory would fall below a reserve. Until a
// run has ended, what one takes is unknown, so only one runs, unless an estimate of what a run
// takes leaves room above the reserve for every run the limit allows: then they all start. From
// the first peak on, the largest peak seen stands for each run, those still running included. Pure
// bookkeeping: the caller starts the runs, says when one has started or ended, and asks again
// whenever a run ends (or on a timer while runs wait for memory that other programs hold).
//
//     RunSlots runSlots(4);
//     for (int n = runSlots.startable(); n > 0; --n) { startRun(); runSlots.runStarted(); }
//     ... // a run ended, its peak read from /proc/<pid>/status or getrusage
//     runSlots.runFinished(peakBytes);
class RunSlots
{
public:
    struct Memory
    {
        qint64 total = 0;     // bytes; 0 when the machine's figures cannot be read
        qint64 available = 0; // what can still be used without swapping
    };
    using MemoryReader = std::function<Memory()>;

    // A run is never started when it would take the available memory below this share of the
    // total.
    static constexpr int reservePercent = 10;

    explicit RunSlots(int limit = 1, MemoryReader reader = systemMemory);

    // MemTotal and MemAvailable of /proc/meminfo.
    static Memory systemMemory();
    static Memory parseMemInfo(const QByteArray &text);

    void setLimit(int limit);
    // What a run is expected to take at its peak, in bytes, before any peak is known; 0 for
    // no estimate.
    void setEstimate(qint64 bytes) { estimate = qMax(qint64(0), bytes); }
    int limit() const { return most; }
    int running() const { return runs; }
    bool peakKnown() const { return measured; }
    // The largest peak of the runs that have ended, in bytes; 0 before one has.
    qint64 peak() const { return largestPeak; }

    // How many more runs may start now. inUse is the memory the running runs hold at present
    // (their resident sizes), which the available figure no longer counts; what they may
    // still grow to reach the peak is kept free for them.
    int startable(qint64 inUse = 0) const;
    // The same with inUse read after the machine's figures: a tool that ends between the two
    // readings is then counted as neither held nor free, never as both.
    using InUseReader = std::function<qint64()>;
    int startable(const InUseReader &inUse) const;
    // Whether runs are held back by memory alone: fewer than the limit run, and no more fit.
    bool waitingForMemory(qint64 inUse = 0) const;
    bool waitingForMemory(const InUseReader &inUse) const;
    void runStarted();
    // A run's peak may be known before the run's slot is free (a fold's learning run ends
    // before its recognition run). A peak of 0 (not read) changes nothing.
    void notePeak(qint64 peakBytes);
    void runFinished(qint64 peakBytes = 0);

private:
    MemoryReader readMemory;
    int most = 1;
    int runs = 0;
    qint64 largestPeak = 0;
    qint64 estimate = 0;
    bool measured = false;
};
