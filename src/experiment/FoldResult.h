#pragma once

#include "experiment/FoldReports.h"

#include <QString>

// What became of one fold: its figures when both of its KOVA runs succeeded, otherwise why
// not, in the words of the run and of the tool.
struct FoldResult
{
    // NotRun: the run failed before the fold could start, at the partition.
    enum class State { Waiting, Running, Done, Failed, Cancelled, NotRun };

    int fold = 0; // from 1
    State state = State::Waiting;
    QString failure;
    FoldReports::Recognition recognition;
    FoldReports::Rules rules;
    double seconds = 0; // learning and recognition together

    double accuracy() const
    {
        return recognition.objects > 0 ? 100.0 * recognition.correct / recognition.objects : 0;
    }
};
